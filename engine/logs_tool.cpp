#include "engine/logs_tool.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "velos/file_ops.h"
#include "velos/process.h"

namespace velxfr::engine {
namespace {

inline constexpr char kStyleWarningOk[] = "30";
inline constexpr char kStyleQuestionYesNo[] = "24";

// Shows a message box over the main panel and returns the reply.
std::uint16_t ask_on_main(Session& s, std::string_view text, std::string_view style) {
    s.main.set_message(text, style);
    return s.main.refresh();
}

// A new, empty history log. One that someone made meanwhile is kept as it is.
void create_empty_log(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
}

}  // namespace

void view_log(Session& s) {
    int exit_code = 0;
    const velos::Status started =
        velos::run_and_wait(velos::notepad_command(s.windows_dir, s.history_log), &exit_code);
    if (!started.ok()) s.show_error(std::string(kViewFailedText) + "\r\n\r\n" + started.text());
}

void clear_log(Session& s) {
    // The check box of the log settings panel holds the setting in force.
    if (s.logfile.fields().checked(panels::kDisableClearField)) {
        (void)ask_on_main(s, kClearDisabledText, kStyleWarningOk);
        return;
    }
    if (ask_on_main(s, kClearQuestionText, kStyleQuestionYesNo) != gs::kReplyYesOfYesNo) return;
    if (!velos::delete_file(s.history_log).ok()) {
        s.show_error(kClearFailedText);
        return;
    }
    create_empty_log(s.history_log);
}

}  // namespace velxfr::engine
