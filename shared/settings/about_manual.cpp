#include "shared/settings/about_manual.h"

#include <vector>

#include "shared/panels/about_panel.h"
#include "velos/path.h"
#include "velos/process.h"

namespace velxfr::settings {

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
    std::string_view text = text_to_nul(manual_path);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

ManualOutcome open_manual(std::string_view current_dir, FieldView manual_path) {
    std::string program;
    if (!velos::find_associated_program(velos::join(current_dir, kManualFileName), program).ok())
        return ManualOutcome::no_program;
    std::string manual(manual_argument(manual_path));
    // A relative path starting with "-" would reach the opener as an option.
    if (manual.starts_with('-')) manual.insert(0, "./");
    const std::vector<std::string> argv{program, manual};
    return velos::start_program(argv).ok() ? ManualOutcome::started : ManualOutcome::no_program;
}

}  // namespace velxfr::settings
