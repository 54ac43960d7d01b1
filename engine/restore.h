// View Result Backups: the user picks a backup, and the result file it
// holds is put back where a fresh download of its file type would go; the
// type is then recorded as restored (result 2) and is not downloaded in this
// call. A type received in this call is never overwritten.
#pragma once

#include <string>
#include <string_view>

#include "engine/session.h"

namespace velxfr::engine {

inline constexpr std::string_view kRestoreTitle = "Please select a Backup File to Restore...";
inline constexpr std::string_view kRestoreFilterText = "VEL FTP Backup Result Files";
inline constexpr std::string_view kRestoreFilterPattern = "*.RSLT";
inline constexpr std::string_view kRestoreAbortedText = "File already exists - Restore Aborted!";

// What a backup's path must hold to belong to a type: the download PC file
// name up to its first "."; a name without "." whole, with its trailing
// blanks.
[[nodiscard]] std::string_view restore_base_name(FieldView download_name) noexcept;

// The type (1 to 6) whose restore base name the path holds first; 0 for none.
[[nodiscard]] int restore_type_of(Session& s, std::string_view backup_path) noexcept;

// Restores the backup at `backup_path` (the file dialog's choice).
void restore_backup_file(Session& s, const std::string& backup_path);

// The menu item: the open-file dialog over the main panel, then the restore.
void restore_result_backup(Session& s);

}  // namespace velxfr::engine
