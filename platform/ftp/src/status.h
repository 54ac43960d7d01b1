// The library's inner result type: success, or a result code (a server reply
// code or one of the VELFTP_ERROR_* codes) with a text for the caller.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace velftp {

class [[nodiscard]] Status {
public:
    static Status success() { return Status(); }
    static Status fail(std::int32_t code, std::string text) {
        Status s;
        s.failed_ = true;
        s.code_ = code;
        s.text_ = std::move(text);
        return s;
    }

    explicit operator bool() const { return !failed_; }
    std::int32_t code() const { return code_; }
    const std::string& text() const { return text_; }

private:
    Status() = default;
    bool failed_ = false;
    std::int32_t code_ = 0;
    std::string text_;
};

}  // namespace velftp
