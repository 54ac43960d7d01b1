/*
 * Runs the folder dialog for a panel field and stores the path only if it fits; the other outcomes
 * leave the field as it was.
 */
#include "shared/settings/folder_browse.h"

#include "shared/panels/message_styles.h"

namespace velxfr::settings {

BrowseOutcome browse_into(gs::Panel& panel, int field, std::string_view title) {
    const gs::FieldArea fields = panel.fields();
    const gs::DialogResult result = gs::browse_folder(panel.window(), title, fields.text(field));
    if (result.status != gs::DialogStatus::chosen) return BrowseOutcome::cancelled;
    // A path exactly as long as the field is accepted and then stored without a closing NUL.
    if (result.path.size() > fields.width(field)) {
        panel.set_message(kFolderTooLongText, panels::kStyleWarningOk);
        return BrowseOutcome::too_long;
    }
    fields.set(field, result.path, '\0');
    return BrowseOutcome::chosen;
}

std::string type_folder_title(std::string_view description, bool upload) {
    std::string title = "Please select a ";
    title.append(description).append(upload ? " Upload Folder..." : " Download Folder...");
    return title;
}

}  // namespace velxfr::settings
