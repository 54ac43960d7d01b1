// The directories the system asks Windows for, with their Linux meanings:
//
//   current directory  the process's working directory
//   Windows directory  where NOTEPAD.EXE is found: $VELXFR_WINDOWS_DIR when
//                      set, else the folder of the running distribution (the
//                      folder of the module or program this code is linked
//                      into, where every deliverable lives)
//   system directory   where the system's shared libraries live:
//                      $VELXFR_SYSTEM_DIR when set, else the folder of the C
//                      library the process runs with (e.g. /lib/x86_64-linux-gnu)
//   temp folder        $TMPDIR when set and not empty, else /tmp
//   home directory     $HOME when set and not empty, else the user's entry
//                      in the password database
//
// None of them ends in a separator (except the root "/").
#pragma once

#include <cstddef>
#include <string>

#include "velos/status.h"

namespace velos {

inline constexpr const char* kWindowsDirEnv = "VELXFR_WINDOWS_DIR";
inline constexpr const char* kSystemDirEnv = "VELXFR_SYSTEM_DIR";

// Each returns an empty string when the directory cannot be determined.
std::string current_directory();
std::string windows_directory();
std::string system_directory();
std::string temp_directory();
std::string home_directory();

// The folder of the distribution itself (ignores $VELXFR_WINDOWS_DIR).
std::string distribution_directory();

// Fills a fixed-width field of width characters with a directory, NUL-padded,
// as the Windows calls fill a caller's buffer. A directory longer than the
// field is refused (the field is then all NULs), never cut.
Status directory_to_field(const std::string& directory, char* field, std::size_t width);

}  // namespace velos
