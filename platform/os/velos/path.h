// Paths. The records hold a folder and a file name apart and join them with
// "\"; on Linux that join is the platform separator. Every such join in the
// system goes through join() so the rule lives in one place. Reading the
// record fields themselves (up to a NUL or a blank) is shared/fixed_width.h.
#pragma once

#include <string>
#include <string_view>

namespace velos {

inline constexpr char kSeparator = '/';

// folder + separator + name. A folder that already ends in the separator gets
// no second one; an empty folder gives "/name", the root, as the Windows
// "\name" names the root of the current drive.
std::string join(std::string_view folder, std::string_view name);

}  // namespace velos
