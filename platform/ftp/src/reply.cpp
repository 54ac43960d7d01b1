#include "reply.h"

namespace velftp {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool starts_with_code(std::string_view line) {
    return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && is_digit(line[1]) && is_digit(line[2]);
}

int code_of(std::string_view line) {
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

void append_line(std::string& text, std::string_view line) {
    if (text.size() >= kMaxReplyText) return;
    if (!text.empty()) text += "\r\n";
    text.append(line.substr(0, kMaxReplyText - text.size()));
}

}  // namespace

ParseResult parse_reply(std::string_view input) {
    ParseResult result;
    std::size_t pos = 0;
    int code = 0;
    bool multi = false;
    std::string text;
    while (pos < input.size()) {
        const std::size_t lf = input.find('\n', pos);
        if (lf == std::string_view::npos) return result;  // Incomplete
        std::string_view line = input.substr(pos, lf - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = lf + 1;
        if (code == 0) {
            // The first line decides: a code and a blank ends it, a hyphen opens
            // a multi-line reply; a bare code is taken as a one-line reply.
            if (!starts_with_code(line) || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
                result.status = ParseStatus::Malformed;
                result.consumed = pos;
                return result;
            }
            code = code_of(line);
            multi = line.size() > 3 && line[3] == '-';
            append_line(text, line);
            if (!multi) break;
            continue;
        }
        append_line(text, line);
        if (starts_with_code(line) && code_of(line) == code && (line.size() == 3 || line[3] == ' ')) {
            multi = false;
            break;
        }
    }
    if (code == 0 || multi) return result;  // Incomplete
    result.status = ParseStatus::Complete;
    result.reply.code = code;
    result.reply.text = std::move(text);
    result.consumed = pos;
    return result;
}

std::optional<std::uint64_t> parse_number(std::string_view digits, std::uint64_t max, std::size_t max_digits) {
    if (digits.empty() || digits.size() > max_digits || max_digits > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

std::optional<std::uint16_t> parse_epsv_port(std::string_view text) {
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos || open + 5 > text.size()) return std::nullopt;
    const char d = text[open + 1];
    // RFC 2428 allows any printable delimiter except digits.
    if (d < 33 || d > 126 || is_digit(d) || text[open + 2] != d || text[open + 3] != d) {
        return std::nullopt;
    }
    const std::size_t start = open + 4;
    const std::size_t end = text.find(d, start);
    if (end == std::string_view::npos || end + 1 >= text.size() || text[end + 1] != ')') {
        return std::nullopt;
    }
    const auto port = parse_number(text.substr(start, end - start), 65535, 5);
    if (!port || *port == 0) return std::nullopt;
    return static_cast<std::uint16_t>(*port);
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): split with the transport rework
std::optional<std::uint16_t> parse_pasv_port(std::string_view text) {
    // Skip the reply code, then take the first run of six numbers with commas.
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (!is_digit(text[i])) continue;
        std::uint64_t parts[6] = {};
        std::size_t pos = i;
        bool good = true;
        for (int n = 0; n < 6 && good; ++n) {
            const std::size_t begin = pos;
            while (pos < text.size() && is_digit(text[pos]) && pos - begin < 4) ++pos;
            const auto value = parse_number(text.substr(begin, pos - begin), 255, 3);
            good = value.has_value();
            if (good) parts[n] = *value;
            if (good && n < 5) {
                good = pos < text.size() && text[pos] == ',';
                ++pos;
            }
        }
        if (good) {
            const std::uint64_t port = parts[4] * 256 + parts[5];
            if (port == 0) return std::nullopt;
            return static_cast<std::uint16_t>(port);
        }
        while (i < text.size() && is_digit(text[i])) ++i;  // not this run
    }
    return std::nullopt;
}

std::optional<std::uint64_t> parse_announced_size(std::string_view text) {
    std::size_t open = text.find('(');
    while (open != std::string_view::npos) {
        std::size_t end = open + 1;
        while (end < text.size() && is_digit(text[end])) ++end;
        if (text.substr(end).starts_with(" bytes)") || text.substr(end).starts_with(" Bytes)")) {
            if (auto n = parse_number(text.substr(open + 1, end - open - 1), UINT64_MAX / 2, 18)) {
                return n;
            }
        }
        open = text.find('(', open + 1);
    }
    return std::nullopt;
}

}  // namespace velftp
