// The two log tools of the main panel's Transaction History menu.
#pragma once

#include "engine/session.h"

namespace velxfr::engine {

inline constexpr std::string_view kClearDisabledText =
    "Clear Transaction Log functionality\r\nhas been disabled!";
inline constexpr std::string_view kClearQuestionText =
    "Are you sure you want to delete the \r\nTransaction Logfile?";
inline constexpr std::string_view kClearFailedText =
    "An Error occured clearing the FTP Logfile!\r\n\r\n"
    "File may be Read-Only or User has insufficient rights!";
inline constexpr std::string_view kViewFailedText = "The Transaction Logfile cannot be shown!";

// Shows the history log in NOTEPAD.EXE from the Windows directory and waits
// until the user closes it.
void view_log(Session& s);

// Deletes the history log after the user agreed, and starts an empty one.
// Refused when the disable-clear setting is on; a log that cannot be
// deleted (read-only) is reported and kept.
void clear_log(Session& s);

}  // namespace velxfr::engine
