#include "velos/status.h"

#include <cerrno>
#include <cstring>

namespace velos {

Status Status::failure(int error, std::string_view what) {
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not be in buffer.
    const char* reason = strerror_r(error, buffer, sizeof buffer);
    std::string text(what);
    text += ": ";
    text += reason;
    return failure_text(error, std::move(text));
}

Status Status::failure_text(int error, std::string text) {
    Status status;
    status.error_ = error != 0 ? error : EIO;  // a failure never reads as success
    status.text_ = std::move(text);
    return status;
}

}  // namespace velos
