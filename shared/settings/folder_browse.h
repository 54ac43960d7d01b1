// The folder dialog of the settings panels: the panel runtime's folder
// browser, owned by the panel on screen. A chosen folder replaces the field
// (NUL-padded, as a browsed folder is stored); a path longer than the field
// is refused with a message on the panel rather than cut, since a cut path
// names another folder.
#pragma once

#include <string>
#include <string_view>

#include "velpanels/areas.h"

namespace velxfr::settings {

inline constexpr std::string_view kFolderTooLongText =
    "The selected folder's path is longer than 100 characters\r\nand cannot be used. Please select another folder.";
static_assert(kFolderTooLongText.size() <= gs::kMessageWidth);

enum class BrowseOutcome { chosen, cancelled, too_long };

// Shows the dialog over `panel` with `title`, starting at the field's folder.
BrowseOutcome browse_into(gs::Panel& panel, int field, std::string_view title);

// "Please select a " + the type's description + " Upload Folder..." (or
// " Download Folder...").
[[nodiscard]] std::string type_folder_title(std::string_view description, bool upload);

}  // namespace velxfr::settings
