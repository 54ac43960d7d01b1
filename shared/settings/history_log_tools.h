// View Log and Clear Log of the Transaction History menu, which the engine's
// main panel and the launcher both offer: one set of steps, run over the
// window that shows them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "velpanels/gs.h"

namespace velxfr::settings {

// What the two tools need from the window that runs them.
struct HistoryLogWindow {
    std::string_view windows_dir;
    std::string_view history_log;
    // The log settings panel's "Disable Clear Transaction Log" box as it stands.
    bool clear_disabled = false;
    std::function<void(std::string_view message)> show_error;
    // A message box over the window; the reply.
    std::function<std::uint16_t(std::string_view text, std::string_view style, gs::DefaultReply default_reply)> ask;
};

// Shows the history log in NOTEPAD.EXE and waits until the user closes it;
// the window stays drawn, and takes no input, meanwhile. A viewer that cannot
// start or gives up is reported with the log's path.
void view_history_log(const HistoryLogWindow& window);

// Deletes the history log after the user agreed (No is the default), and
// starts an empty one. Refused when clearing is disabled; a log that cannot
// be deleted (read-only) is reported and kept.
void clear_history_log(const HistoryLogWindow& window);

}  // namespace velxfr::settings
