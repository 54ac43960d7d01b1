// The engine VELXFR bound by its program name for one call and released
// right after it, so that every Process starts the engine afresh.
#pragma once

#include <string>

#include "shared/call_record.h"

namespace velxfr::launcher {

// Loads VELXFR (next to this program, else in the current directory), calls
// it with the record and releases it. False, with a text for FTPERROR naming
// the module and where it was looked for, when it cannot be loaded or has no
// entry; the record is then untouched.
[[nodiscard]] bool call_velxfr(callrec::Span record, std::string& why);

}  // namespace velxfr::launcher
