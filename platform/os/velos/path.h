// Paths. The records hold a folder and a file name apart and join them with
// "\"; on Linux that join is the platform separator. Every such join in the
// system goes through join() so the rule lives in one place.
#ifndef VELOS_PATH_H
#define VELOS_PATH_H

#include <string>
#include <string_view>

namespace velos {

inline constexpr char kSeparator = '/';

// folder + separator + name. A folder that already ends in the separator gets
// no second one; an empty folder gives "/name", the root, as the Windows
// "\name" names the root of the current drive.
std::string join(std::string_view folder, std::string_view name);

// A fixed-width text field used "up to its first NUL" / "up to its first
// blank" (a NUL ends it too). The views point into the field.
std::string_view up_to_nul(std::string_view field);
std::string_view up_to_blank(std::string_view field);

// The path of a record's folder field (up to its first NUL) and file name
// field (up to its first blank).
std::string field_path(std::string_view folder_field, std::string_view name_field);

// Copies text into a fixed-width field of width bytes, padding with NULs.
// Returns false, and fills nothing, when text does not fit.
bool to_field(std::string_view text, char* field, std::size_t width);

}  // namespace velos

#endif
