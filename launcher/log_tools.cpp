#include "launcher/launcher.h"
#include "shared/logs.h"
#include "shared/panels/message_styles.h"
#include "velos/file_ops.h"
#include "velos/process.h"
#include "velpanels/gs.h"

namespace velxfr::launcher {

void view_log(Launcher& l) {
    // Notepad gets the path as one argument, never through a shell. A viewer
    // that cannot start or gives up would leave the user looking at nothing.
    // CALLSCRN stays drawn, and takes no input, until the viewer returns.
    int exit_code = 0;
    gs::OutsideWait busy;
    const velos::Status started =
        velos::run_and_wait(velos::notepad_command(l.windows_dir, l.history_log), &exit_code, [&] { busy.tick(); });
    const std::string failure = logs::view_failure_text(l.history_log, started.ok(), started.text(), exit_code);
    if (!failure.empty()) l.show_error(failure);
}

void clear_log(Launcher& l) {
    if (l.logfile.fields().checked(panels::kDisableClearField)) {
        (void)l.ask(logs::kClearDisabledText, panels::kStyleWarningOk);  // its only reply is Ok
        return;
    }
    // Yes deletes the history: Enter alone keeps it.
    if (l.ask(logs::kClearQuestionText, panels::kStyleQuestionYesNo, gs::DefaultReply::no) != gs::kReplyYesOfYesNo)
        return;
    if (!velos::delete_file(l.history_log).ok()) {
        l.show_error(logs::kClearFailedText);
        return;
    }
    // A new, empty log: appending nothing creates it.
    (void)logs::append_bytes(l.history_log, {});  // a log that cannot be made is not reported
}

}  // namespace velxfr::launcher
