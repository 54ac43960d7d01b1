#include "engine/download.h"

#include <array>
#include <vector>

#include "engine/connection.h"
#include "engine/file_checks.h"
#include "engine/logs_tool.h"
#include "engine/result_backup.h"
#include "engine/transaction.h"
#include "engine/transfer_report.h"
#include "shared/result_codes.h"
#include "shared/server_names.h"
#include "shared/verify_record.h"
#include "velos/file_ops.h"

namespace velxfr::engine {
namespace {

inline constexpr std::string_view kEngineFlags = "22";

struct ResultFile {
    int type = 0;
    int entry = 0;
    std::string local_name;
    std::string local_path;
    std::string server_name;
};

// The download PC file name up to its first blank (or NUL): empty when the
// settings name no file, which leaves the type out of the download.
std::string_view local_name_of(Session& s, int type) {
    // A field may end in blanks or in a NUL, so both are cut. Without a NUL, find gives npos and
    // substr keeps the whole name.
    const std::string_view name = text_to_blank(s.spec_setting(config::spec_field(type, config::kDownloadName)));
    return name.substr(0, name.find('\0'));
}

ResultFile result_file(Session& s, int type, int entry) {
    ResultFile f{type, entry, {}, {}, {}};
    f.local_name = local_name_of(s, type);
    f.local_path = settings::download_pc_path(s.specs, type);
    f.server_name = servername::expand(s.spec_setting(config::spec_field(type, config::kDownloadServerName)),
                                       field_view(s.call, callrec::kProviderId), s.clock.qualifier);
    return f;
}

void prepare_status_record(Session& s, FieldView description) {
    field_span(s.status_record, status::kDirection)[0] = status::kDirectionDownload;
    set_text(field_span(s.status_record, status::kDescription),
             std::string_view(description.data(), description.size()));
    // The count starts again at 0 for each file type.
    status::set_keep_alive_count(s.status_record, 0);
}

void fail_download(Session& s, const ResultFile& f) {
    const std::string reply = last_reply(s.handle);
    if (velftp_last_result_code(s.handle) == VELFTP_ERROR_SHORT_TRANSFER) {
        velftp_transfer_stats stats{};
        (void)velftp_transfer_status(s.handle, &stats);  // fails only on an unknown handle: the figures stay 0
        s.append_summary(short_result_text(stats.transferred_bytes, stats.expected_bytes));
    } else if (is_no_result_reply(reply)) {
        s.append_summary(kNoResultsText);
        callrec::set_entry_result(s.call, f.entry, result::kMissing);
        return;
    } else {
        s.append_summary(reply + "\r\n");
    }
    callrec::set_entry_result(s.call, f.entry, result::kTransferError);
    s.set_overall(result::kSomeFailed);
}

void fill_verify_record(Session& s, const ResultFile& f, std::uint64_t size, verifyrec::Span record) {
    // Clears whatever an earlier use left, so fields not set below hold zeros.
    std::fill(record.begin(), record.end(), '\0');
    field_span(record, verifyrec::kMode)[0] = verifyrec::kModeAfterDownload;
    // One character holds the type, so this works for one-digit types: type 3 is stored as '3'.
    field_span(record, verifyrec::kFileType)[0] = static_cast<char>('0' + f.type);
    // The module reads both up to their first NUL; a name stored with
    // blanks after it would name another file.
    set_text(field_span(record, verifyrec::kFolder),
             settings::folder_text(s.spec_setting(config::spec_field(f.type, config::kDownloadFolder))), '\0');
    set_text(field_span(record, verifyrec::kFileName), f.local_name, '\0');
    write_u64le(field_span(record, verifyrec::kFileSize), size);
    write_i32le(field_span(record, verifyrec::kFtpHandle), s.handle);
    set_text(field_span(record, verifyrec::kEngineFlags), kEngineFlags);
    // Preset to verified, so the module has to change this byte to reject the file.
    field_span(record, verifyrec::kResult)[0] = verifyrec::kResultVerified;
}

// True when the module found the file good; `reason` says why not, when the module tells.
bool verify_received(Session& s, const ResultFile& f, std::uint64_t size, verifyrec::Span record, std::string& reason) {
    fill_verify_record(s, f, size, record);
    const std::string problem = call_verification_module(s, record, reason);
    if (!problem.empty()) s.append_summary("     " + problem + "\r\n");
    return problem.empty() && record[verifyrec::kResult.offset] == verifyrec::kResultVerified;
}

// The verification error lines, with the module's reason under them (before
// the empty line that ends them).
std::string verify_error_text(std::string_view reason) {
    if (reason.empty()) return std::string(kVerifyErrorText);
    return std::string(kVerifyErrorText.substr(0, kVerifyErrorText.size() - 2)) + " " +
           verification_reason_line(reason) + "\r\n";
}

void delete_on_server(Session& s, const ResultFile& f) {
    // A failed delete is reported, but the entry keeps its result, because the file itself has
    // arrived.
    if (velftp_delete_file(s.handle, f.server_name.c_str()) != -1) return;
    s.append_summary(std::string(kDeleteFailedText) + "\r\n\r\n");
    s.show_error(kDeleteFailedText);
}

void log_counts(Session& s, const ResultFile& f, verifyrec::View record) {
    std::vector<logs::CsvRow> rows;
    // Read only now, after verification has settled it, so the rows of a rejected file carry
    // kVerifyError.
    const std::int16_t code = callrec::entry_result(s.call, f.entry);
    for (int i = 1; i <= verifyrec::entries_in_use(record); ++i) {
        const auto e = verifyrec::count_entry(record, i);
        rows.push_back(csv_row(s, logs::kTranTypeReceive, f.type, code, FieldView(e.data(), e.size())));
    }
    if (!rows.empty()) append_csv_rows(s, rows);
}

// The file is complete on disk (the library renames it into place only
// after the server's final reply); only now may the server copy go.
void handle_received(Session& s, const ResultFile& f) {
    std::uint64_t size = 0;
    (void)velos::file_size(f.local_path, size);  // just renamed into place; an unreadable size shows as 0
    velftp_transfer_stats stats{};
    (void)velftp_transfer_status(s.handle, &stats);  // fails only on an unknown handle: the figures stay 0
    s.append_summary(received_text(size, stats.bytes_per_second));
    callrec::set_entry_result(s.call, f.entry, result::kDone);

    const bool keep = config::flag_on(s.config, config::kKeepServerFiles);
    std::array<char, verifyrec::kSize> record{};
    bool rejected = false;
    if (s.spec_setting(config::kVerifyFiles)[0] == '1') {
        std::string reason;
        rejected = !verify_received(s, f, size, record, reason);
        if (rejected) {
            callrec::set_entry_result(s.call, f.entry, result::kVerifyError);
            s.set_overall(result::kSomeFailed);
            s.append_summary(verify_error_text(reason));
            (void)velos::delete_file(f.local_path);  // the entry's -2 stands whether or not the file goes
        } else if (!keep) {
            s.append_summary(kVerifiedOkText);
            delete_on_server(s, f);
        }
    } else if (!keep) {
        delete_on_server(s, f);
    }
    log_counts(s, f, record);
    if (!rejected && backups_wanted(s)) write_result_backup(s, f.local_path, f.local_name);
}

void receive_type(Session& s, int type, int entry) {
    const FieldView description = s.types.fields().bytes(type);
    s.append_summary("Checking for " + std::string(text_to_nul(description)) + " Results...\r\n");
    prepare_status_record(s, description);
    (void)s.main.refresh();  // a repaint: nothing to wait for

    // Result files are record files: text, so the records arrive as CR LF lines.
    // A refused TYPE A is sent again by the get, which fails on it.
    (void)velftp_transfer_type(s.handle, VELFTP_TYPE_ASCII);
    const ResultFile f = result_file(s, type, entry);
    if (f.local_path.empty()) {
        s.append_summary(kNoDownloadFolderText);
        callrec::set_entry_result(s.call, f.entry, result::kTransferError);
        s.set_overall(result::kSomeFailed);
    } else if (velftp_get_file(s.handle, f.local_path.c_str(), f.server_name.c_str(), 0, 0) == -1) {
        fail_download(s, f);
    } else {
        handle_received(s, f);
    }
    (void)s.main.refresh();  // a repaint: nothing to wait for
}

}  // namespace

// The words may stand anywhere in the reply, but upper and lower case count: "550 File not found"
// matches and "Not Found" does not.
bool is_no_result_reply(std::string_view reply) noexcept {
    return reply.find("not found") != std::string_view::npos;
}

std::string received_text(std::uint64_t bytes, std::uint64_t bytes_per_second) {
    return "  " + kib_text(bytes) + "KiB received from VEL (" + kib_text(bytes_per_second) + "KiB/sec)\r\n";
}

std::string short_result_text(std::uint64_t received, std::uint64_t announced) {
    return "Received " + std::to_string(received) + " of " + std::to_string(announced) +
           " bytes - the file stays on the server\r\n";
}

void run_download_pass(Session& s) {
    // The order follows the type numbers and not the entries: if entry 1 asks for type 3 and entry
    // 2 for type 1, entry 2 is served first.
    for (int type = 1; type <= config::kMaxFileTypes; ++type) {
        const int entry = waiting_entry(s, type);
        // A type without a local file name is passed over and its entry keeps kNotHandled, even
        // when the connection is lost.
        if (entry == 0 || local_name_of(s, type).empty()) continue;
        // Without the server the remaining types fail at once; the user has
        // been told once why.
        if (s.connection_lost) {
            callrec::set_entry_result(s.call, entry, result::kTransferError);
            s.set_overall(result::kSomeFailed);
            continue;
        }
        receive_type(s, type, entry);
        // False only says the loss was noted before.
        if (connection_lost(s.handle)) (void)note_connection_lost(s, kDownloadConnectionLostText);
    }
}

}  // namespace velxfr::engine
