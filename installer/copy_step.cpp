/*
 * Sorts a file name into a copy rule by substring search on an ASCII upper-cased copy.
 */
#include "installer/copy_step.h"

#include <string>

namespace velxfr::installer {

CopyRule copy_rule(std::string_view file_name) {
    std::string upper(file_name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto holds = [&upper](std::string_view name) { return upper.find(name) != std::string::npos; };
    // Tested first, so a name holding both SETUPXF and VELXFR.CFG is skipped.
    if (holds("SETUPXF")) return CopyRule::skip;
    if (holds("VELXFR.CFG") || holds("VELXFR-H.LOG")) return CopyRule::keep;
    return CopyRule::replace;
}

}  // namespace velxfr::installer
