// FTPABOUT, the About box of the engine's and the launcher's Help menu: the
// software version and where users get help. It has no buttons; the window's
// close button ends it.
#pragma once

#include <string_view>

#include "velpanels/definition.h"

namespace velxfr::panels {

inline constexpr int kAboutVersionField = 1;
inline constexpr std::string_view kSoftwareVersion = "2.60";

inline constexpr gs::Control kFtpAboutControls[] = {
    gs::label("Software Version:", 1, 1),
    gs::label_field(kAboutVersionField, 4, 1, 2),
    gs::label("e-mail address:", 2, 1),
    gs::label("the VEL support address in the user guide (Help, Ftp Manual for System)", 2, 2),
    gs::label("Technical Assistance:", 3, 1),
    gs::label("the VEL technical assistance number in the user guide", 3, 2),
    gs::label("FAX:", 4, 1),
    gs::label("the VEL fax number in the user guide", 4, 2),
    gs::label("Service Desk:", 5, 1),
    gs::label("the VEL service desk number in the user guide", 5, 2),
    gs::label("{Call the number above if your Password has expired and needs to be reset.}", 6, 1).span(2),
};
inline constexpr gs::PanelDef kFtpAbout{"FTPABOUT", "About FTP Connectivity module", kFtpAboutControls};
static_assert(gs::check(kFtpAbout).empty());

}  // namespace velxfr::panels
