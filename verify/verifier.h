// One FILEAUD call: start-up (configuration, folders, provider identity,
// submission marker), the pass for the file type, the final close.
#pragma once

#include <span>
#include <string>

#include "shared/verify_record.h"

namespace velxfr::fileaud {

struct Environment {
    // Where VELXFR.CFG is read and UPLOAD and DOWNLOAD are made.
    std::string current_directory;
};

// Runs one call on the engine's areas. `summary` is the engine's summary
// text (5000 characters) or empty when there is none to extend. Returns why
// the file failed (one line with its numbers), empty when it did not.
std::string verify_file(verifyrec::Span call, std::span<char> summary, const Environment& env);

}  // namespace velxfr::fileaud
