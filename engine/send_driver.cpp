#include "engine/send_driver.h"

#include <vector>

#include "engine/connection.h"
#include "engine/file_checks.h"
#include "engine/logs_tool.h"
#include "engine/transaction.h"
#include "engine/upload.h"
#include "shared/result_codes.h"

namespace velxfr::engine {
namespace {

// The result code of the entry that holds `type`; 0 when none does.
std::int16_t result_of_type(const Session& s, int type) {
    for (int k = 1; k <= s.entries_in_use(); ++k)
        if (callrec::entry_type(s.call, k) == type) return callrec::entry_result(s.call, k);
    return result::kNotHandled;
}

void send_checked_files(Session& s, const SendChecks& checks) {
    s.append_summary("\r\nTransferring " + size_text(checks.total_bytes) + " Bytes to VEL... \r\n\r\n");
    // Entries whose put failed wait again for the next pass.
    run_passes_with_retry(s, run_upload_pass, kRetransmitQuestion, {result::kTransferError});
    s.append_summary(s.overall() == result::kSuccess ? kCompletedText : kDoneText);
}

// A rewritten file stands in for the user's own only for this send: the
// working settings name the user's files again afterwards, so File Settings
// never shows, and a Save never stores, the rewritten file.
void restore_upload_files(Session& s, FieldView before) {
    for (int type = 1; type <= config::kMaxFileTypes; ++type)
        for (const Field part : {config::kUploadFolder, config::kUploadName}) {
            const Field f = settings::in_specs_block(config::spec_field(type, part));
            copy_field(field_span(s.specs.field_bytes(), f), field_view(before, f));
        }
}

void log_submissions(Session& s, const SubmissionList& list) {
    std::vector<logs::CsvRow> rows;
    rows.reserve(list.count);
    for (const SubmissionList::Entry& e : list.used()) {
        const int type = SubmissionList::type_of(e);
        rows.push_back(
            csv_row(s, logs::kTranTypeSend, type, result_of_type(s, type), SubmissionList::count_entry_of(e)));
    }
    if (!rows.empty()) append_csv_rows(s, rows);
}

}  // namespace

void run_send_transaction(Session& s) {
    const std::vector<char> before(s.specs.field_bytes().begin(), s.specs.field_bytes().end());
    SendChecks checks;
    check_files(s, checks);
    if (s.overall() != result::kSuccess) {
        // Nothing is sent, not even the files that passed.
        s.append_summary(kAbortedText);
    } else {
        send_checked_files(s, checks);
    }
    append_transcript(s);
    log_submissions(s, checks.submissions);
    restore_upload_files(s, before);
    end_transaction(s);
}

}  // namespace velxfr::engine
