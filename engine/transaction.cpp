/*
 * Drives a transfer as repeated passes over the call record, where an entry's result code doubles
 * as its to-do mark. A pass finds its work by the not-handled code, and a retry puts the chosen
 * failure codes back to it, so entries with other codes are left alone.
 */
#include "engine/transaction.h"

#include <algorithm>

#include "engine/logon.h"
#include "engine/logs_tool.h"
#include "shared/result_codes.h"

namespace velxfr::engine {
namespace {

void reset_failed_entries(Session& s, std::initializer_list<std::int16_t> retried) {
    for (int k = 1; k <= s.entries_in_use(); ++k)
        if (std::ranges::find(retried, callrec::entry_result(s.call, k)) != retried.end())
            callrec::set_entry_result(s.call, k, result::kNotHandled);
    // Without this, the old failure would make the loop ask again even after a clean pass.
    s.set_overall(result::kSuccess);
}

}  // namespace

int waiting_entry(const Session& s, int type) {
    for (int k = 1; k <= s.entries_in_use(); ++k)
        if (callrec::entry_type(s.call, k) == type && callrec::entry_result(s.call, k) == result::kNotHandled) return k;
    return 0;
}

void run_passes_with_retry(Session& s, TransferPass pass, std::string_view question,
                           std::initializer_list<std::int16_t> retried) {
    for (;;) {
        pass(s);
        if (s.overall() != result::kSomeFailed) break;
        if (s.ask_on_main(question, panels::kStyleQuestionYesNoCancel) != gs::kReplyYes) break;
        if (!ready_to_transfer_again(s)) break;
        reset_failed_entries(s, retried);
    }
}

void end_transaction(Session& s) {
    advance_transaction_number(s);
    s.transfer_done = true;
    s.main.disable(panels::kMainOk);
    s.main.disable(panels::kMainConnect);
}

}  // namespace velxfr::engine
