#include "engine/upload.h"

#include "engine/connection.h"
#include "engine/startup.h"
#include "engine/transfer_report.h"
#include "shared/result_codes.h"
#include "shared/server_names.h"

namespace velxfr::engine {
namespace {

inline constexpr std::string_view kUndefinedLength = "0000";

// The first entry that names `type` and has not been handled yet; 0 for none.
int waiting_entry(const Session& s, int type) {
    for (int k = 1; k <= s.entries_in_use(); ++k)
        if (callrec::entry_type(s.call, k) == type && callrec::entry_result(s.call, k) == result::kNotHandled) return k;
    return 0;
}

void prepare_status_record(Session& s, FieldView description) {
    set_text(field_span(s.status_record, status::kDescription),
             std::string_view(description.data(), description.size()));
    status::set_keep_alive_count(s.status_record, 0);
}

void send_file(Session& s, int type, int entry) {
    const FieldView description = s.types.fields().bytes(type);
    s.append_summary("Transferring " + std::string(text_to_nul(description)) + " file to VEL...\r\n");
    prepare_status_record(s, description);

    const UploadForm form = upload_form(s.spec_setting(config::spec_field(type, config::kRecordLength)),
                                        config::flag_on(s.config, config::kUploadTypeOverride));
    // The server's answer to SITE is not looked at: a refused allocation
    // shows in the put's own reply.
    (void)velftp_send_command(s.handle, "SITE", form.site_parameters.c_str());
    (void)velftp_transfer_type(s.handle, VELFTP_TYPE_ASCII);

    const std::string local = settings::upload_pc_path(s.specs, type);
    // "#" names the minute of the transfer, not the start of the call: the
    // clock is read again for each file, leaving the call's date and time alone.
    const std::string server = servername::expand(s.spec_setting(config::spec_field(type, config::kUploadServerName)),
                                                  field_view(s.call, callrec::kProviderId), clock_now().qualifier);
    const std::int32_t put = velftp_put_file(s.handle, local.c_str(), server.c_str(), form.transfer_type, 0);

    if (put == -1) {
        callrec::set_entry_result(s.call, entry, result::kTransferError);
        s.set_overall(result::kSomeFailed);
        s.append_summary(transfer_error_text(local, velftp_last_result_code(s.handle), last_reply(s.handle)));
        // What arrived of the file must not be taken for a submission. The
        // outcome is not looked at: a data set that never came is no harm.
        if (!config::flag_on(s.config, config::kKeepServerFiles)) (void)velftp_delete_file(s.handle, server.c_str());
        return;
    }

    velftp_transfer_stats stats{};
    (void)velftp_transfer_status(s.handle, &stats);
    callrec::set_entry_result(s.call, entry, result::kDone);
    if (stats.transferred_bytes == stats.expected_bytes) {
        s.append_summary(transfer_successful_text(stats.transferred_bytes, stats.bytes_per_second));
    } else {
        s.append_summary(bytes_not_equal_text(local, put, velftp_last_result_code(s.handle), last_reply(s.handle)));
    }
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

void run_upload_pass(Session& s) {
    field_span(s.status_record, status::kDirection)[0] = status::kDirectionUpload;
    for (int type = 1; type <= config::kMaxFileTypes; ++type)
        if (const int entry = waiting_entry(s, type); entry != 0) send_file(s, type, entry);
}

}  // namespace velxfr::engine
