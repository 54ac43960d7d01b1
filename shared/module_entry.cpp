/*
 * Prints the stderr line for an exception stopped at a module's entry.
 */
#include "shared/module_entry.h"

#include <cstdio>

namespace velxfr {

void report_internal_error(std::string_view module, const std::exception* error) noexcept {
    const char* what = error != nullptr ? error->what() : nullptr;
    // The precision bounds the name, since a string_view need not end in a NUL.
    std::fprintf(stderr, "%.*s: the call ended on an internal error%s%s\n", static_cast<int>(module.size()),
                 module.data(), what != nullptr ? ": " : "", what != nullptr ? what : "");
}

}  // namespace velxfr
