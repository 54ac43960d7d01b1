// Result backups: every received result file that passed its checks is kept
// encoded in the result backup folder, under a name that carries the file's
// base name and the start of the run, so a result deleted from the server
// can still be restored later.
#pragma once

#include <string>
#include <string_view>

#include "engine/session.h"

namespace velxfr::engine {

inline constexpr std::string_view kBackupFailedText = "Error writing Backup Results file!";

// The received file's name up to its first ".", "_" or "@".
[[nodiscard]] std::string_view backup_base_name(std::string_view local_name) noexcept;

// Base name + the run's suffix ("_MMDDYYYY@HHMM.RSLT"): RESULTS.TXT in a run
// started on 19 December 2026 at 10:30 is RESULTS_12192026@1030.RSLT.
[[nodiscard]] std::string backup_file_name(std::string_view local_name, const clock::Values& clock);

// Whether the settings ask for a backup of each received file: the flag on
// and a folder named.
[[nodiscard]] bool backups_wanted(Session& s) noexcept;
// The backup folder in force (FTPBACKP's field up to its first NUL, without padding).
[[nodiscard]] std::string backup_folder(Session& s);

// Encodes the file at `local_path` into the backup folder. A failure is one
// line in the summary text and FTPERROR; the received file stays as it is.
// A second file with the same base name in one run replaces the first
// backup whole (the encoder writes beside it and renames).
void write_result_backup(Session& s, const std::string& local_path, std::string_view local_name);

}  // namespace velxfr::engine
