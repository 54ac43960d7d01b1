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

bool backups_wanted(const Session& s) noexcept {
    // A folder emptied on the backup settings is stored as NULs: that, too,
    // names no folder, and a backup must never land at the file system root.
    return config::flag_on(s.config, config::kBackupFlag) && !text_trimmed(s.setting(config::kBackupFolder)).empty();
}

void write_result_backup(Session& s, const std::string& local_path, std::string_view local_name) {
    const std::string target =
        velos::join(text_to_nul(s.setting(config::kBackupFolder)), backup_file_name(local_name, s.clock));
    if (velencode_encode_file(local_path.c_str(), target.c_str()) != 0) return;
    s.append_summary(std::string(kBackupFailedText) + "\r\n\r\n");
    s.show_error(kBackupFailedText);
}

}  // namespace velxfr::engine
