// Help and About, as the engine's and the launcher's menus offer them.
#pragma once

#include <string>
#include <string_view>

#include "shared/fixed_width.h"
#include "velpanels/areas.h"

namespace velxfr::settings {

inline constexpr std::string_view kManualFileName = "ftpmanual.html";
inline constexpr std::string_view kNoApplicationText = "No Application was found to open the document!";

// Puts the version into FTPABOUT and shows it until its window is closed.
void show_about(gs::Panel& about);

enum class ManualOutcome { started, no_program };

// The argument the manual path gives the opener: up to its first NUL,
// without the blanks a record pads it with (a trailing blank would name
// another file).
[[nodiscard]] std::string_view manual_argument(FieldView manual_path) noexcept;
// Nothing but blanks before the first NUL: the guide shipped beside the
// program (installed_guide) is opened instead.
[[nodiscard]] inline bool manual_path_empty(FieldView manual_path) noexcept {
    return manual_argument(manual_path).empty();
}

// ftpmanual.html in the distribution folder, where the package and SETUPXF
// put the user guide.
[[nodiscard]] std::string installed_guide();

// "Ftp Manual for System" has something to open: a manual path, or the
// installed guide.
[[nodiscard]] bool manual_available(FieldView manual_path);

// Starts, without waiting, the desktop's program for ftpmanual.html (in
// `current_dir`, else the installed guide) with the configuration's manual
// path (manual_argument), or the installed guide when it is blank, as its
// one argument ("./-x" for a path "-x", so that it can never be taken for
// an option). No shell is involved. no_program when no opener is found, it
// cannot be started, or it ends with a failure within two seconds (xdg-open
// on a desktop without a browser): the caller shows kNoApplicationText.
[[nodiscard]] ManualOutcome open_manual(std::string_view current_dir, FieldView manual_path);

}  // namespace velxfr::settings
