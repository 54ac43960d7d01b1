/*
 * Views or clears the history log with the shared settings tools, handing them the launcher's
 * folders, log form fields and dialogs.
 */
#include "launcher/launcher.h"
#include "shared/panels/settings_panels.h"
#include "shared/settings/history_log_tools.h"
#include "velpanels/gs.h"

namespace velxfr::launcher {

namespace {

// The callbacks refer to the launcher itself, so the window must not outlive it; here it lives for
// one call.
settings::HistoryLogWindow history_log_window(Launcher& l) {
    return {l.windows_dir, l.history_log, l.logfile.fields().checked(panels::kDisableClearField),
            [&l](std::string_view message) { l.show_error(message); },
            [&l](std::string_view text, std::string_view style, gs::DefaultReply default_reply) {
                return l.ask(text, style, default_reply);
            }};
}

}  // namespace

void view_log(Launcher& l) {
    settings::view_history_log(history_log_window(l));
}

void clear_log(Launcher& l) {
    settings::clear_history_log(history_log_window(l));
}

}  // namespace velxfr::launcher
