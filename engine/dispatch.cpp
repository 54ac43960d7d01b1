/*
 * Chooses the work for one call by the mode in its record. Sending and both ways of receiving
 * share run_driver, which gets what differs between them from a Driver value. The other modes
 * bypass it: one opens the file settings, the other reports the transaction number. Outcomes are
 * left in the session's overall result, not returned.
 */
#include "engine/dispatch.h"

#include <algorithm>
#include <string>

#include "engine/logon.h"
#include "engine/main_panel.h"
#include "engine/receive_driver.h"
#include "engine/restore.h"
#include "engine/send_driver.h"
#include "engine/settings_panels_flow.h"
#include "shared/result_codes.h"
#include "shared/transaction_number.h"

namespace velxfr::engine {
namespace {

// "Transaction #: 000000123    Date: 12/19/2026  Time: 10:30", the line
// that opens every transcript.
std::string transaction_line(const Session& s) {
    std::string line = "Transaction #: ";
    line.append(text_to_nul(field_view(s.config, config::kTransactionNumber)));
    line.append("    Date: ").append(s.clock.date).append("  Time: ").append(s.clock.time);
    return line;
}

void send_header(Session& s) {
    s.append_summary(transaction_line(s) + "\r\nClick OK to begin File Verification and Transfer...\r\n\r\n");
}

void receive_header(Session& s) {
    s.append_summary(transaction_line(s) +
                     "\r\nAccessing VEL to check for Results...\r\nSelect OK to begin...\r\n\r\n");
}

constexpr Driver kSendDriver{panels::kTitleSend, send_header, run_send_transaction, nullptr};
constexpr Driver kReceiveDriver{panels::kTitleReceive, receive_header, run_receive_transaction, restore_result_backup};

void run_driver(Session& s, const Driver& driver) {
    prepare_main_panel(s, driver);
    if (!s.connected) {
        // Leaving here, before the reservation, means that a run without a connection uses up no
        // transaction number.
        s.set_overall(result::kNoConnection);
        return;
    }
    // Receiving everything differs from the plain receive only here: the caller's types are
    // overwritten before the logon, and the same driver then runs.
    if (s.mode() == callrec::kModeReceiveAll) fill_all_types(s.call, s.file_type_count);
    // This run's number, taken before anything shows or uses it; another
    // engine on the folder gets the next one.
    const bool reserved = s.config_readable && config::reserve_transaction_number(s.config_file, s.config);
    run_logon(s);
    run_main_panel(s, driver);
    // Only a number that this run reserved may go back, and only while transfer_done is unset; a
    // number a transfer has used stays taken.
    if (reserved && !s.transfer_done) config::return_transaction_number(s.config_file, s.config);
}

}  // namespace

void fill_all_types(callrec::Span record, int file_type_count) noexcept {
    // The clamp keeps k within the record's entries: a count of 9 fills six, a count of 0 or less
    // none. Entries beyond the count keep the caller's types.
    const int last = std::clamp(file_type_count, 0, callrec::kEntryCount);
    for (int k = 1; k <= last; ++k) callrec::set_entry_type(record, k, static_cast<std::int16_t>(k));
}

std::int32_t reported_transaction_number(const config::Record& record) noexcept {
    const auto number = config::transaction_number(record);
    // 0 stands for a record from which no number could be read.
    return number ? static_cast<std::int32_t>(*number) : 0;
}

void dispatch(Session& s) {
    switch (s.mode()) {
        case callrec::kModeSend:
            run_driver(s, kSendDriver);
            break;
        case callrec::kModeReceive:
        case callrec::kModeReceiveAll:
            run_driver(s, kReceiveDriver);
            break;
        case callrec::kModeSettings:
            run_file_settings(s);
            break;
        case callrec::kModeTransactionNumber:
            // In this mode the overall result is the number itself when connected, not a result
            // code.
            s.set_overall(s.connected ? reported_transaction_number(s.config) : result::kNoConnection);
            break;
        // A mode without a case leaves the overall result as it was; calls through run_bridge are
        // refused before they get this far.
        default:
            break;
    }
}

}  // namespace velxfr::engine
