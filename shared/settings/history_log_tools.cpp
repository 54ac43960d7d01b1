#include "shared/settings/history_log_tools.h"

#include <string>

#include "shared/logs.h"
#include "shared/panels/message_styles.h"
#include "velos/file_ops.h"
#include "velos/process.h"

namespace velxfr::settings {

void view_history_log(const HistoryLogWindow& window) {
    // Notepad gets the path as one argument, never through a shell.
    int exit_code = 0;
    gs::OutsideWait busy;
    const velos::Status started = velos::run_and_wait(velos::notepad_command(window.windows_dir, window.history_log),
                                                      &exit_code, [&] { busy.tick(); });
    // A viewer that cannot start, or gives up (no editor, no desktop), would
    // otherwise leave the user looking at nothing.
    const std::string failure = logs::view_failure_text(window.history_log, started.ok(), started.text(), exit_code);
    if (!failure.empty()) window.show_error(failure);
}

void clear_history_log(const HistoryLogWindow& window) {
    if (window.clear_disabled) {
        (void)window.ask(logs::kClearDisabledText, panels::kStyleWarningOk,
                         gs::DefaultReply::first);  // its only reply is Ok
        return;
    }
    // Yes deletes the history: Enter alone keeps it.
    if (window.ask(logs::kClearQuestionText, panels::kStyleQuestionYesNo, gs::DefaultReply::no) != gs::kReplyYesOfYesNo)
        return;
    const std::string path(window.history_log);
    if (!velos::delete_file(path).ok()) {
        window.show_error(logs::kClearFailedText);
        return;
    }
    // A new, empty log: appending nothing creates it, and keeps one that
    // another program has started meanwhile.
    (void)logs::append_bytes(path, {});  // a log that cannot be made is not reported
}

}  // namespace velxfr::settings
