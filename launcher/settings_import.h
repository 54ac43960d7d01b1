// VEL's settings file reaching a user's data folder: the site file copied on
// a first start, and an import (Settings, Import Settings File..., or
// `velxfr --import PATH`) of a VELXFR.CFG or of a folder copied from a
// Windows installation.
//
// The record is checked before anything changes; its Windows paths are mapped
// into the data folder (windows_paths.h) and shown; an existing VELXFR.CFG is
// replaced only after a question and kept as
// VELXFR.CFG.before-import-YYYYMMDD-HHMMSS (UTC); the history log, the CSV
// log and the result backups beside the imported file are copied too, never
// over a newer file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "launcher/windows_paths.h"
#include "shared/config_record.h"

namespace velxfr::launcher {

inline constexpr std::string_view kSiteDirEnv = "VELXFR_SITE_DIR";
inline constexpr std::string_view kDefaultSiteDir = "/etc/velxfr";

// $VELXFR_SITE_DIR when set and not empty, else /etc/velxfr.
[[nodiscard]] std::string site_directory();

struct FileCopy {
    std::string from;
    std::string to;
};

struct ImportPlan {
    std::string source_config;  // the VELXFR.CFG read
    config::Record record{};    // as it will be saved, paths mapped
    PathMapping mapping;
    std::vector<FileCopy> copies;  // logs and backups found beside it
};

// Reads and checks the settings file at `path` (a file, or a folder holding
// VELXFR.CFG in any letter case) and plans its import into `data_folder`.
// False with a text for the user when it cannot be imported.
[[nodiscard]] bool plan_import(const std::string& path, const std::string& data_folder, ImportPlan& plan,
                               std::string& why);

// What the import will do, for the user to confirm.
[[nodiscard]] std::string describe_plan(const ImportPlan& plan);

struct ImportOutcome {
    bool saved = false;
    std::string kept_as;                // the old VELXFR.CFG's new name, if there was one
    std::vector<std::string> problems;  // what went wrong, one line each
    std::vector<std::string> skipped;   // files not copied because a newer one is here
};

// Keeps the old settings file aside (when `keep_old`), makes the mapped
// folders, saves the record to `config_file` and copies the logs and backups.
[[nodiscard]] ImportOutcome apply_import(const ImportPlan& plan, const std::string& config_file, bool keep_old = true);

// A settings file's name with ".before-import-" and the time (UTC).
[[nodiscard]] std::string before_import_name(const std::string& file);

}  // namespace velxfr::launcher
