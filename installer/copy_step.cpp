/*
 * Sorts a file name by searching its upper-cased form for fixed parts; skip is tested first, so it
 * wins over keep when a name holds both.
 */
#include "installer/copy_step.h"

#include <string>

#include "velos/ascii.h"

namespace velxfr::installer {

CopyRule copy_rule(std::string_view file_name) {
    const std::string upper = velos::to_ascii_upper(file_name);
    const auto holds = [&upper](std::string_view name) { return upper.find(name) != std::string::npos; };
    if (holds("SETUPXF")) return CopyRule::skip;
    if (holds("VELXFR.CFG") || holds("VELXFR-H.LOG")) return CopyRule::keep;
    return CopyRule::replace;
}

}  // namespace velxfr::installer
