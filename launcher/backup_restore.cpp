/*
 * Restores a backed-up result file to a place the user picks. Control runs straight through:
 * backup flag, folder, choice of backup, choice of target, unpacking, with an early return
 * wherever a step fails or is cancelled. Flag and folder are read from the backup panel's fields
 * in the shared Launcher. An unusable folder clears the flag there and in the settings, so later
 * attempts stop at the first check until backups are turned on again.
 */
#include <array>
#include <string>

#include "launcher/launcher.h"
#include "velencode.h"
#include "velos/file_search.h"

namespace velxfr::launcher {

namespace {

inline constexpr std::string_view kBackupsOffText =
    "Result File Backups are turned OFF!\r\n\r\n(Click \"Settings\" and then \"Backup Settings\" on Menu Bar to "
    "select path)";
inline constexpr std::string_view kBackupFolderInvalidText =
    "Results Data Backup Folder Invalid... Backup has been turned OFF!\r\n\r\n(Click \"Settings\" and then "
    "\"Backup Settings\" on Menu Bar to select path)";
inline constexpr std::string_view kExtractedText = "Extracted file to selected location for Update...";
inline constexpr std::string_view kExtractFailedText = "The Backup File could not be extracted!";

inline constexpr std::array<gs::FileFilter, 1> kOpenFilters{{{"VEL FTP Backup Result Files", "*.RSLT"}}};
inline constexpr std::array<gs::FileFilter, 2> kSaveFilters{{{"All Files", "*.*"}, {"Result Files", "*.RSLT"}}};

// The backup folder as it stands, or empty when it cannot be used; an
// unusable one turns backups off for good.
std::string usable_backup_folder(Launcher& l) {
    const gs::FieldArea backup = l.backup.fields();
    const FieldView field = backup.bytes(panels::kBackupFolderField);
    const std::string folder(settings::folder_text(field));
    // A field of nothing but NUL bytes counts as no folder, and testing that first spares a disk
    // search for it.
    if (!is_all_nul(field) && velos::folder_searchable(folder)) return folder;
    // The flag is cleared in two places: the panel field, which restore_backup tests, and the
    // settings record, which has to change before save_config.
    backup.fill(panels::kBackupFlagField, '0');
    l.config[config::kBackupFlag.offset] = '0';
    l.save_config();
    l.show_error(kBackupFolderInvalidText);
    // Empty tells restore_backup to stop without a message of its own, as the error was shown
    // above.
    return {};
}

gs::DialogResult choose_backup(Launcher& l, const std::string& folder) {
    const std::string pattern = folder + "/*.RSLT";
    gs::FileDialogRequest request;
    request.owner = l.main.window();
    request.title = "Please select a Backup File to Restore...";
    request.filters = kOpenFilters;
    request.initial_name = pattern;
    request.initial_folder = folder;
    return gs::open_file(request);
}

gs::DialogResult choose_target(Launcher& l, const std::string& backup_file) {
    const std::string proposed = proposed_target_name(backup_file);
    gs::FileDialogRequest request;
    request.owner = l.main.window();
    request.title = "Please select where to Save File...";
    request.filters = kSaveFilters;
    request.selected_filter = 0;
    request.initial_name = proposed;
    return gs::save_file(request);
}

}  // namespace

// Cuts at the first '_', or at the first '.' when there is none, then adds .DAT: "/b/AB_01.RSLT"
// gives "/b/AB.DAT" and "AB.RSLT" gives "AB.DAT". With neither character, end stays npos and the
// whole text is kept.
std::string proposed_target_name(std::string_view backup_path) {
    std::size_t end = backup_path.find('_');
    if (end == std::string_view::npos) end = backup_path.find('.');
    return std::string(backup_path.substr(0, end)) + ".DAT";
}

void restore_backup(Launcher& l) {
    // Only the character '1' means on; any other byte counts as off.
    if (l.backup.fields().bytes(panels::kBackupFlagField)[0] != '1') {
        l.show_error(kBackupsOffText);
        return;
    }
    const std::string folder = usable_backup_folder(l);
    if (folder.empty()) return;
    const gs::DialogResult source = choose_backup(l, folder);
    if (source.status != gs::DialogStatus::chosen) return;
    const gs::DialogResult target = choose_target(l, source.path);
    if (target.status != gs::DialogStatus::chosen) return;
    // A damaged backup, or one the disk has no room for, leaves the target
    // as it was, and the user is told which.
    const std::int32_t outcome = velencode_restore_file(source.path.c_str(), target.path.c_str());
    if (outcome != VELENCODE_DONE) {
        std::string why = "\r\n\r\n\"" + source.path + "\"";
        // Outcomes other than these two add no line, so the message then names the backup alone.
        if (outcome == VELENCODE_NO_SPACE) why += "\r\n\r\nNot enough free disk space for \"" + target.path + "\".";
        if (outcome == VELENCODE_WRITE_FAILED) why += "\r\n\r\n\"" + target.path + "\" could not be written.";
        l.show_error(std::string(kExtractFailedText) + why);
        return;
    }
    l.notice(kExtractedText, 2);
}

}  // namespace velxfr::launcher
