// The send transaction, started by Ok on the main panel while logged on:
// check every file, abort when any check failed, otherwise send them and
// offer to send the failed ones again; then the transcript, the CSV lines,
// the next transaction number, and Ok and Connect off for the rest of the
// call (one transaction per call).
#pragma once

#include <string_view>

#include "engine/session.h"

namespace velxfr::engine {

inline constexpr std::string_view kAbortedText = "\r\nTransfer aborted due to Errors!\r\n\r\n";
inline constexpr std::string_view kRetransmitQuestion =
    "Errors were encountered during the Transfer\r\nof some files...\r\n\r\n"
    "Do you wish to re-transmit these files?";
inline constexpr std::string_view kCompletedText = "Transfer Completed Successfully... Click Exit!\r\n";
inline constexpr std::string_view kDoneText = "Done... Click Exit!\r\n";

void run_send_transaction(Session& s);

}  // namespace velxfr::engine
