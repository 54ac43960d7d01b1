// SETUPXF's own panel FTPINMAP: the installation folder field, the "v"
// folder browser and Install / Exit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "velpanels/definition.h"

namespace velxfr::installer {

inline constexpr int kFolderField = 1;
// Also the length to which proposed_folder cuts the command tail, so a proposed tail fits the
// field.
inline constexpr std::size_t kFolderWidth = 100;

// Button numbers are separate from field numbers: kBrowse and kFolderField are both 1.
inline constexpr std::uint16_t kBrowse = 1;
inline constexpr std::uint16_t kInstall = 2;
inline constexpr std::uint16_t kExit = 3;

// Each control's last two arguments are its row and column: row 3 holds the label, field and
// browse button side by side.
inline constexpr gs::Control kFtpInMapControls[] = {
    gs::label("Install Third-party FTP Software", 1, 1).span(3),
    gs::label("If the folder chosen for installation contains a previous version of the software your Settings "
              "and Logfile will not be overwritten! \r\n\r\n"
              "You may enter the path for Installation in the field below or click the \"Down Arrow\" to choose an "
              "existing folder.",
              2, 1)
        .span(3)
        .tall(4),
    gs::label("Install Location:", 3, 1),
    gs::text_field(kFolderField, static_cast<int>(kFolderWidth), 3, 2),
    gs::button("v", kBrowse, 3, 3),
    gs::button("&Install", kInstall, 4, 2),
    gs::button("&Exit", kExit, 4, 3),
};
inline constexpr gs::PanelDef kFtpInMap{"FTPINMAP", "VELXFR Installation", kFtpInMapControls};
// Evaluated at compile time, so a panel definition for which gs::check returns a non-empty result
// stops the build.
static_assert(gs::check(kFtpInMap).empty());

}  // namespace velxfr::installer
