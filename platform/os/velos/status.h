// The outcome of a platform operation: success, or the errno value that made
// it fail together with a short text naming what was attempted. Nothing in
// this layer throws; every entry returns one of these (or a value beside it).
#pragma once

#include <string>
#include <string_view>

namespace velos {

class [[nodiscard]] Status {
public:
    Status() = default;  // success

    // Failure with an errno value (never 0) and what was being done, e.g.
    // failure(ENOENT, "open /x/VELXFR.CFG").
    static Status failure(int error, std::string_view what);

    // Failure with a text of its own, e.g. the loader's reason.
    static Status failure_text(int error, std::string text);

    bool ok() const { return error_ == 0; }
    explicit operator bool() const { return ok(); }
    int error() const { return error_; }

    // "open /x/VELXFR.CFG: No such file or directory"; empty on success.
    const std::string& text() const { return text_; }

private:
    int error_ = 0;
    std::string text_;
};

}  // namespace velos
