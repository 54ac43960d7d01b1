// The folders of a VELXFR.CFG made on Windows, mapped into this data folder.
//
// A path inside the old installation folder becomes the same relative path
// under the data folder (C:\VELXFR\UPLOAD -> <data folder>/UPLOAD). The old
// installation folder is the parent of a folder named UPLOAD or DOWNLOAD,
// the two FILEAUD makes in it, else C:\VELXFR, the installer's proposal. Any
// other Windows path (another drive or folder, a network share, "..", a
// result too long for its field) is left blank for the user to choose. A
// Windows manual path is left blank too: the guide beside XFRMENU is used.
// Every other field of the record stays as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/config_record.h"

namespace velxfr::launcher {

struct MappedPath {
    std::string what;     // "Case upload folder", "Log folder" ...
    std::string windows;  // as the record held it
    std::string mapped;   // the folder it now names; empty when left blank
};

struct PathMapping {
    std::string install_folder;          // the Windows folder taken as the old installation
    std::vector<MappedPath> mapped;      // now under the data folder
    std::vector<MappedPath> left_blank;  // for the user to choose under Settings
    bool manual_left_blank = false;
};

// A drive letter ("C:"), a network share ("\\server") or a backslash.
[[nodiscard]] bool is_windows_path(std::string_view path) noexcept;

// Rewrites the record's Windows paths as above; the folders the mapped paths
// name are not made here (make_mapped_folders).
[[nodiscard]] PathMapping map_windows_paths(config::Span record, const std::string& data_folder);

// Makes the folders of `mapping.mapped`; the ones that could not be made,
// each with its reason.
[[nodiscard]] std::vector<std::string> make_mapped_folders(const PathMapping& mapping);

// What the mapping did, for the user, CR LF lines.
[[nodiscard]] std::string describe_mapping(const PathMapping& mapping);

}  // namespace velxfr::launcher
