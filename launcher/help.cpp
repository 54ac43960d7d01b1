#include <string>

#include "launcher/launcher.h"
#include "shared/panels/ftpabout.h"
#include "velos/path.h"
#include "velos/process.h"

namespace velxfr::launcher {

namespace {

inline constexpr std::string_view kManualDocument = "ftpmanual.html";
inline constexpr std::string_view kNoApplicationText = "No Application was found to open the document!";

}  // namespace

void open_manual(Launcher& l) {
    const std::string document = velos::join(l.current_dir, kManualDocument);
    std::string program;
    if (!velos::find_associated_program(document, program).ok()) {
        l.notice(kNoApplicationText, 1);
        return;
    }
    // A manual path of blanks names nothing: the document itself is opened.
    std::string manual = folder_text(field_view(l.config, config::kManualPath));
    if (manual.empty()) manual = document;
    if (!velos::start_program({program, manual}).ok()) l.notice(kNoApplicationText, 1);
}

void show_about(Launcher&) {
    gs::Panel about(panels::kFtpAbout);
    about.fields().set(panels::kAboutVersionField, panels::kSoftwareVersion);
    while (!gs::is_close_event(about.show())) {
    }
    about.close();
}

}  // namespace velxfr::launcher
