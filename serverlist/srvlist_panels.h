// SRVLIST's own panels: the list of submitted files still on the server
// (HSTVFYMP) and the warning before a deletion (HSTDELMP).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/fixed_width.h"
#include "velpanels/definition.h"

namespace velxfr::srvlist {

// A list row as the runtime keeps it after its 4-byte row header: type
// number, server file name, description, date sent, time sent, unused. The
// name holds a whole data set name (44 characters), so the two fields after
// it sit 4 bytes further on than a 40-character name would put them.
inline constexpr Field kRowType{0, 2};
inline constexpr Field kRowName{2, 44};
inline constexpr Field kRowDescription{46, 30};
inline constexpr Field kRowDate{76, 8};  // YYYYMMDD
inline constexpr Field kRowTime{84, 4};  // HHMM
inline constexpr std::size_t kRowWidth = 90;
static_assert(kRowTime.end() <= kRowWidth);
inline constexpr int kMaxRows = 100;

inline constexpr int kSelectionField = 1;
inline constexpr int kSelectionWidth = 9;
inline constexpr std::string_view kNoSelection = "000000000";
inline constexpr std::uint16_t kDeleteSelected = 1;
inline constexpr std::uint16_t kExit = 2;
inline constexpr std::uint16_t kWarningOk = 1;

inline constexpr gs::Column kListColumns[] = {
    {"FileType", static_cast<std::uint16_t>(kRowDescription.offset), static_cast<std::uint16_t>(kRowDescription.width)},
    {"Date Transferred", static_cast<std::uint16_t>(kRowDate.offset), static_cast<std::uint16_t>(kRowDate.width)},
    {"Time Transferred", static_cast<std::uint16_t>(kRowTime.offset), static_cast<std::uint16_t>(kRowTime.width)},
    // Which file a row is: two of one type sent in the same minute differ only here.
    {"FTP Server Filename", static_cast<std::uint16_t>(kRowName.offset), static_cast<std::uint16_t>(kRowName.width)},
};

inline constexpr gs::Control kHstVfympControls[] = {
    gs::label("Data Files which have been transferred to the VEL FTP Server but have not yet been processed...", 1, 1)
        .span(2),
    gs::list(kSelectionField, kSelectionWidth, kMaxRows, static_cast<int>(kRowWidth), 2, 1)
        .with_columns(kListColumns)
        .span(2)
        .tall(12),
    gs::button("Delete Selected File from FTP Server", kDeleteSelected, 3, 1),
    gs::button("&Exit", kExit, 3, 2),
};
inline constexpr gs::PanelDef kHstVfymp{"HSTVFYMP", "FTP Server View/Delete", kHstVfympControls};
static_assert(gs::check(kHstVfymp).empty());

inline constexpr gs::Control kHstDelmpControls[] = {
    gs::label("The Submitted Data Files shown in this List have NOT yet been processed by VEL. If you \"Delete\" a "
              "file it must be re-submitted if you wish it to be processed!",
              1, 1)
        .tall(3),
    gs::label("Please use extreme caution when deleting previously submitted files!", 2, 1),
    gs::button("&Ok", kWarningOk, 3, 1),
};
inline constexpr gs::PanelDef kHstDelmp{"HSTDELMP", "Warning....", kHstDelmpControls};
static_assert(gs::check(kHstDelmp).empty());

}  // namespace velxfr::srvlist
