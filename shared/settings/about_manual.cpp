#include "shared/settings/about_manual.h"

#include <chrono>
#include <vector>

#include "shared/panels/about_panel.h"
#include "shared/settings/working_settings.h"
#include "velos/directories.h"
#include "velos/file_ops.h"
#include "velos/path.h"
#include "velos/process.h"

namespace velxfr::settings {
namespace {

// How long the opener is watched for a failure before Help returns.
constexpr std::chrono::milliseconds kOpenerWatch{2000};

}  // namespace

void show_about(gs::Panel& about) {
    about.fields().set(panels::kAboutVersionField, panels::kSoftwareVersion);
    // The box has no buttons: closing its window is the one way out. A
    // runtime that reports the other close event ends it too, so the loop
    // can never spin.
    while (!gs::is_close_event(about.show())) {
    }
    about.close();
}

std::string_view manual_argument(FieldView manual_path) noexcept {
    return folder_text(manual_path);
}

std::string installed_guide() {
    return velos::join(velos::distribution_directory(), kManualFileName);
}

bool manual_available(FieldView manual_path) {
    return !manual_path_empty(manual_path) || velos::file_exists(installed_guide());
}

ManualOutcome open_manual(std::string_view current_dir, FieldView manual_path) {
    // A data folder holds no copy of the guide; its type is what the opener
    // is chosen by.
    std::string document = velos::join(current_dir, kManualFileName);
    if (!velos::file_exists(document)) document = installed_guide();
    std::string program;
    if (!velos::find_associated_program(document, program).ok()) return ManualOutcome::no_program;
    std::string manual(manual_argument(manual_path));
    if (manual.empty()) manual = installed_guide();
    // A relative path starting with "-" would reach the opener as an option.
    if (manual.starts_with('-')) manual.insert(0, "./");
    const std::vector<std::string> argv{program, manual};
    // xdg-open ends at once with a failure when no program on the desktop
    // opens the guide; one that opened it ends with 0 or runs on.
    int exit_code = 0;
    const bool started = velos::start_program(argv, kOpenerWatch, exit_code).ok() && exit_code == 0;
    return started ? ManualOutcome::started : ManualOutcome::no_program;
}

}  // namespace velxfr::settings
