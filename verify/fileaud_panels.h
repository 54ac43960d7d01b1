// The panels FILEAUD shows besides TRANSDLG and the engine's FTPERROR: the
// provider identity panel.
#pragma once

#include "shared/panels/transdlg.h"
#include "velpanels/definition.h"

namespace velxfr::fileaud {

// TRANSDLG under the title FILEAUD gives it.
inline constexpr gs::PanelDef kVerifyProgress{"TRANSDLG", "File Verification", panels::kTransDlgControls};

inline constexpr int kIdProviderId = 1;      // 8
inline constexpr int kIdPrimaryEmail = 2;    // 40
inline constexpr int kIdSecondaryEmail = 3;  // 40
inline constexpr int kIdSave = 1;
inline constexpr int kIdCancel = 2;

inline constexpr gs::Control kFtpIdSetControls[] = {
    gs::label("The information below is required for submission of claims via FTP", 1, 1).span(2),
    gs::label("FTP Provider ID:", 2, 1),
    gs::text_field(kIdProviderId, 8, 2, 2),
    gs::label("Primary Email Address:", 3, 1),
    gs::text_field(kIdPrimaryEmail, 40, 3, 2),
    gs::label("Secondary Email Address:", 4, 1),
    gs::text_field(kIdSecondaryEmail, 40, 4, 2),
    gs::button("&Save", kIdSave, 5, 1),
    gs::button("&Cancel", kIdCancel, 5, 2),
};
inline constexpr gs::PanelDef kFtpIdSet{"FTPIDSET", "FTP Provider Identity", kFtpIdSetControls};
static_assert(gs::check(kFtpIdSet).empty());

}  // namespace velxfr::fileaud
