#include "engine/result_backup.h"

#include "velencode.h"
#include "velos/path.h"

namespace velxfr::engine {

std::string_view backup_base_name(std::string_view local_name) noexcept {
    return local_name.substr(0, local_name.find_first_of("._@"));
}

std::string backup_file_name(std::string_view local_name, const clock::Values& clock) {
    return std::string(backup_base_name(local_name)) + clock.backup_suffix;
}

std::string backup_folder(Session& s) {
    return std::string(settings::folder_text(s.backup.fields().bytes(panels::kBackupFolderField)));
}

bool backups_wanted(Session& s) noexcept {
    // The backup settings in force are FTPBACKP's fields. A folder emptied
    // there names no folder, and a backup must never land at the file
    // system root.
    return s.backup.fields().bytes(panels::kBackupFlagField)[0] == '1' && !backup_folder(s).empty();
}

void write_result_backup(Session& s, const std::string& local_path, std::string_view local_name) {
    const std::string target = velos::join(backup_folder(s), backup_file_name(local_name, s.clock));
    if (velencode_encode_file(local_path.c_str(), target.c_str()) != 0) return;
    s.append_summary(std::string(kBackupFailedText) + "\r\n\r\n");
    s.show_error(kBackupFailedText);
}

}  // namespace velxfr::engine
