#include "engine/upload.h"

#include "engine/connection.h"
#include "engine/startup.h"
#include "engine/transaction.h"
#include "engine/transfer_report.h"
#include "shared/result_codes.h"
#include "shared/server_names.h"

namespace velxfr::engine {
namespace {

inline constexpr std::string_view kUndefinedLength = "0000";

void prepare_status_record(Session& s, FieldView description) {
    set_text(field_span(s.status_record, status::kDescription),
             std::string_view(description.data(), description.size()));
    status::set_keep_alive_count(s.status_record, 0);
}

void fail_entry(Session& s, int entry) {
    callrec::set_entry_result(s.call, entry, result::kTransferError);
    s.set_overall(result::kSomeFailed);
}

// The server refused the data set's allocation: the file would land in a
// data set of another record format, so it is not sent at all.
bool site_accepted(Session& s, int entry, const UploadForm& form, const std::string& local) {
    const std::int32_t reply = velftp_send_command(s.handle, "SITE", form.site_parameters.c_str());
    if (reply != -1 && reply < 400) return true;
    fail_entry(s, entry);
    s.append_summary(transfer_error_text(local, velftp_last_result_code(s.handle), last_reply(s.handle)));
    return false;
}

// What arrived of a failed put must not be taken for a submission. Only a
// put whose STOR the server accepted can have made the data set: any other
// name may be an earlier submission still waiting for VEL.
void remove_remains(Session& s, const std::string& server) {
    if (config::flag_on(s.config, config::kKeepServerFiles)) return;
    if (velftp_transfer_accepted(s.handle) != 1 || connection_lost(s.handle)) return;
    (void)velftp_delete_file(s.handle, server.c_str());  // the entry has failed either way
}

void report_put(Session& s, int entry, std::int32_t put, const std::string& local, const std::string& server) {
    velftp_transfer_stats stats{};
    if (put != -1) (void)velftp_transfer_status(s.handle, &stats);  // the figures stay 0 on failure
    switch (put_outcome(put, stats)) {
        case PutOutcome::sent:
            callrec::set_entry_result(s.call, entry, result::kDone);
            s.append_summary(transfer_successful_text(stats.transferred_bytes, stats.bytes_per_second));
            return;
        case PutOutcome::count_differs:
            s.append_summary(bytes_not_equal_text(local, put, velftp_last_result_code(s.handle), last_reply(s.handle)));
            break;
        case PutOutcome::failed:
            s.append_summary(transfer_error_text(local, velftp_last_result_code(s.handle), last_reply(s.handle)));
            break;
    }
    fail_entry(s, entry);
    remove_remains(s, server);
}

void send_file(Session& s, int type, int entry) {
    const FieldView description = s.types.fields().bytes(type);
    s.append_summary("Transferring " + std::string(text_to_nul(description)) + " file to VEL...\r\n");
    prepare_status_record(s, description);

    const UploadForm form = upload_form(s.spec_setting(config::spec_field(type, config::kRecordLength)),
                                        config::flag_on(s.config, config::kUploadTypeOverride));
    const std::string local = settings::upload_pc_path(s.specs, type);
    if (!site_accepted(s, entry, form, local)) return;
    // A refused TYPE A is sent again by the put, which fails on it.
    (void)velftp_transfer_type(s.handle, VELFTP_TYPE_ASCII);

    // "#" names the minute of the transfer, not the start of the call: the
    // clock is read again for each file, leaving the call's date and time alone.
    const std::string server = servername::expand(s.spec_setting(config::spec_field(type, config::kUploadServerName)),
                                                  field_view(s.call, callrec::kProviderId), clock_now().qualifier);
    const std::int32_t put = velftp_put_file(s.handle, local.c_str(), server.c_str(), form.transfer_type, 0);
    report_put(s, entry, put, local, server);
}

}  // namespace

UploadForm upload_form(FieldView record_length, bool override_type) {
    UploadForm form;
    const std::string recl(record_length.begin(), record_length.end());
    if (recl == kUndefinedLength) {
        form.transfer_type = VELFTP_TYPE_BINARY;
        form.site_parameters = "RECFM=U BLOCKSIZE=26640 PRIMARY=15 SECONDARY=25 TRACKS";
    } else {
        form.transfer_type = VELFTP_TYPE_ASCII;
        form.site_parameters = "RECFM=FB LRECL=" + recl + " BLOCKSIZE=0 PRIMARY=15 SECONDARY=25 TRACKS";
    }
    if (override_type) form.transfer_type = VELFTP_TYPE_BINARY;
    return form;
}

PutOutcome put_outcome(std::int32_t put, const velftp_transfer_stats& stats) noexcept {
    if (put == -1) return PutOutcome::failed;
    return stats.transferred_bytes == stats.expected_bytes ? PutOutcome::sent : PutOutcome::count_differs;
}

void run_upload_pass(Session& s) {
    field_span(s.status_record, status::kDirection)[0] = status::kDirectionUpload;
    for (int type = 1; type <= config::kMaxFileTypes; ++type) {
        const int entry = waiting_entry(s, type);
        if (entry == 0) continue;
        // Without the server the remaining files fail at once; the user has
        // been told once why.
        if (s.connection_lost) {
            fail_entry(s, entry);
            continue;
        }
        send_file(s, type, entry);
        if (connection_lost(s.handle)) (void)note_connection_lost(s);  // false: noted before
    }
}

}  // namespace velxfr::engine
