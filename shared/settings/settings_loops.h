// The loops of the file settings panels, shared by the engine (File
// Settings, mode '8') and the launcher (Settings): FTPSPECS and, from its
// menu, FTPTYPES, FTPBACKP, FTPLOGP, FTPEMAIL and FTP-IP.
//
// The panels' field areas are the caller's working settings
// (working_settings.h): an edit holds for the rest of the run as soon as a
// panel returns. Only a Save copies fields into the record and rewrites
// VELXFR.CFG, through the same atomic rewrite as every other save. What may
// be edited is set beforehand by apply_lock (lock_state.h); the loops are the
// same for every lock.
//
//   velxfr::settings::Host host{record, "VELXFR.CFG", ftperror_panel};
//   host.log_folder_saved = [&] { rebuild_log_paths(); };
//   velxfr::settings::run_file_settings(panels, host);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shared/config_record.h"
#include "shared/settings/working_settings.h"
#include "velpanels/areas.h"

namespace velxfr::settings {

inline constexpr std::string_view kLogFolderInvalidText = "Logfile Folder is not Valid!";
inline constexpr std::string_view kBackupFolderTitle = "Please select a folderin which to save Result Backups...";
inline constexpr std::string_view kLogFolderTitle = "Please select the folder where the Logfile(s) will be saved...";

struct Host {
    config::Record& record;  // what VELXFR.CFG holds; changed only by a Save
    std::string config_file;
    gs::Panel& error;  // FTPERROR
    // Called after FTPLOGP's Save has written a new log folder into the
    // record and the file: the caller rebuilds its log paths from it.
    std::function<void()> log_folder_saved{};
    // The launcher keeps FTPLOGP open after "Logfile Folder is not Valid!";
    // the engine closes it as after any Save.
    bool log_error_keeps_panel = false;
};

// FTPSPECS until Save (after saving), Exit or a window close; the sub-panels
// run from its menu. FTPSPECS is closed when the loop ends.
void run_file_settings(const Panels& p, Host& h);

// The sub-panel loops, each until its Save, its Cancel or Exit, or a close.
void run_types(const Panels& p, Host& h);
void run_backup(const Panels& p, Host& h);
void run_logfile(const Panels& p, Host& h);
void run_email(const Panels& p, Host& h);
void run_connection(const Panels& p, Host& h);

// The Saves. save_logfile returns false when the folder was refused (the
// record's log folder is then zeroed in memory and nothing is written).
void save_specs(const Panels& p, Host& h);
void save_types(const Panels& p, Host& h);
void save_backup(const Panels& p, Host& h);
[[nodiscard]] bool save_logfile(const Panels& p, Host& h);
void save_email(const Panels& p, Host& h);
void save_connection(const Panels& p, Host& h);

}  // namespace velxfr::settings
