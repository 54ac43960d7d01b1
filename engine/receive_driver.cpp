/*
 * Repeats download passes while some entries failed and the user agrees to try again, then closes
 * the run: final text, transcript, next transaction number, and Ok and Connect disabled.
 */
#include "engine/receive_driver.h"

#include "engine/download.h"
#include "engine/logon.h"
#include "engine/logs_tool.h"
#include "shared/result_codes.h"

namespace velxfr::engine {
namespace {

// Failed downloads and rejected files (still on the server) wait again.
void reset_failed_entries(Session& s) {
    for (int k = 1; k <= s.entries_in_use(); ++k) {
        const std::int16_t code = callrec::entry_result(s.call, k);
        if (code == result::kTransferError || code == result::kVerifyError)
            callrec::set_entry_result(s.call, k, result::kNotHandled);
    }
    // Otherwise the -1 of this pass could still be in force when the loop tests the next one.
    s.set_overall(result::kSuccess);
}

}  // namespace

void run_receive_transaction(Session& s) {
    for (;;) {
        run_download_pass(s);
        if (s.overall() != result::kSomeFailed) break;
        if (s.ask_on_main(kDownloadAgainQuestion, panels::kStyleQuestionYesNoCancel) != gs::kReplyYes) break;
        // Comes before the reset, so giving up the logon keeps the entries' failure codes.
        if (!ready_to_transfer_again(s)) break;
        reset_failed_entries(s);
    }
    s.append_summary(kReceiveDoneText);
    // Follows the closing text, which is part of the summary it writes to the log.
    append_transcript(s);
    advance_transaction_number(s);
    s.transfer_done = true;
    s.main.disable(panels::kMainOk);
    s.main.disable(panels::kMainConnect);
}

}  // namespace velxfr::engine
