// XFRIMPRT: what an import of VEL's settings file will change, shown before
// anything is saved: the file, its server and transaction number, the
// Windows folders and where they now point, the logs and backups copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velpanels/definition.h"

namespace velxfr::launcher {

inline constexpr std::size_t kImportTextWidth = 2000;
inline constexpr int kImportTextField = 1;
inline constexpr std::uint16_t kImportGo = 1;
inline constexpr std::uint16_t kImportCancel = 2;

inline constexpr gs::Control kXfrImprtControls[] = {
    gs::text_view(kImportTextField, static_cast<int>(kImportTextWidth), 1, 1).span(2).tall(14).wrapped(),
    gs::button("&Import", kImportGo, 2, 1),
    gs::button("&Cancel", kImportCancel, 2, 2),
};
inline constexpr gs::PanelDef kXfrImprt{"XFRIMPRT", "Import Settings File", kXfrImprtControls};
static_assert(gs::check(kXfrImprt).empty());

inline constexpr std::string_view kImportTitle = "Please select the VELXFR.CFG to Import...";
inline constexpr std::string_view kReplaceQuestion =
    "Replace the current settings with the imported ones?\r\nVELXFR.CFG is kept as VELXFR.CFG.before-import-DATE-TIME.";
inline constexpr std::string_view kImportedText = "The settings file was imported.";

}  // namespace velxfr::launcher
