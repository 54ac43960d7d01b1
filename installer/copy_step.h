// Which distribution files are installed and how: SETUPXF itself never, the
// settings and the history log only when the installation folder does not
// hold them yet, everything else over the old copy. A name is protected when
// its upper-cased form contains a protected name (so VELXFR.CFG.BAK is kept
// too); the file itself is installed under its own name, whole.
#pragma once

#include <string_view>

namespace velxfr::installer {

enum class CopyRule {
    skip,     // the installer itself
    keep,     // copied only when the target does not exist
    replace,  // copied over an existing target
};

[[nodiscard]] CopyRule copy_rule(std::string_view file_name);

}  // namespace velxfr::installer
