// The receive transaction, started by Ok on the main panel while logged on:
// download passes until every waiting type is handled or the user declines
// to try the failed ones again; then the Done line, the transcript, the next
// transaction number, and Ok and Connect off for the rest of the call (one
// transaction per call).
#pragma once

#include <string_view>

#include "engine/session.h"

namespace velxfr::engine {

inline constexpr std::string_view kDownloadAgainQuestion =
    "Errors were encountered while downloading\r\nsome files...\r\n\r\n"
    "Do you wish to download these files again?";
inline constexpr std::string_view kReceiveDoneText = "\r\nDone!   Select \"Exit\" to begin update... \r\n\r\n";

void run_receive_transaction(Session& s);

}  // namespace velxfr::engine
