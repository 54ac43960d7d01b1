// FTPABOUT, the About box the engine and the launcher show: the software
// version and how to reach VEL's support. It has no buttons; it stays until
// the user closes its window.
#pragma once

#include <cstdint>
#include <string_view>

#include "velpanels/definition.h"

namespace velxfr::panels {

inline constexpr int kAboutVersionField = 1;
inline constexpr std::string_view kSoftwareVersion = "2.60";

// The contact lines name VEL's support desk. The values below are the ones
// this build ships with; the agency replaces them with its own.
inline constexpr gs::Control kFtpAboutControls[] = {
    gs::label("Software Version:", 1, 1),
    gs::label_field(kAboutVersionField, 4, 1, 2),
    gs::label("e-mail address:", 2, 1),
    gs::label("ftp-support@vel.example", 2, 2),
    gs::label("Technical Assistance:", 3, 1),
    gs::label("(555) 010-0100", 3, 2),
    gs::label("FAX:", 4, 1),
    gs::label("(555) 010-0101", 4, 2),
    gs::label("Service Desk:", 5, 1),
    gs::label("(555) 010-0102", 5, 2),
    gs::label("{Call the number above if your Password has expired and needs to be reset.}", 6, 1).span(2),
};
inline constexpr gs::PanelDef kFtpAbout{"FTPABOUT", "About FTP Connectivity module", kFtpAboutControls};
static_assert(gs::check(kFtpAbout).empty());

}  // namespace velxfr::panels
