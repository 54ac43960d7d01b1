#include "reply.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace velftp {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool starts_with_code(std::string_view line) {
    return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && is_digit(line[1]) && is_digit(line[2]);
}

// Needs a line that passed starts_with_code. The result is then 100 to 599, which lets parse_reply
// use 0 for "no code yet".
int code_of(std::string_view line) {
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

void append_line(std::string& text, std::string_view line) {
    if (!text.empty()) text += "\r\n";
    text.append(line);
}

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kShortened = "...";

// The views point into text and must not outlive it. There is at least one line, even for empty
// text.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t end = text.find(kLineEnd);
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + kLineEnd.size());
    }
}

// The start and the end of a text with no line worth keeping whole.
std::string cut_middle(std::string_view text, std::size_t limit) {
    // With 3 bytes or fewer there is no room for text beside the dots.
    if (limit <= kShortened.size()) return std::string(text.substr(0, limit));
    const std::size_t keep = limit - kShortened.size();
    // A limit of 20 keeps 17 bytes, 8 from the start and 9 from the end. The text is longer than
    // limit here, so the two parts do not overlap.
    const std::size_t head = keep / 2;
    return std::string(text.substr(0, head)) + std::string(kShortened) +
           std::string(text.substr(text.size() - (keep - head)));
}

std::string shortened(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    const std::vector<std::string_view> lines = split_lines(text);
    // The fixed cost of "\r\n...\r\n", 7 bytes.
    const std::size_t marker = 2 * kLineEnd.size() + kShortened.size();
    // Also guarantees that the subtractions below do not go under zero.
    if (lines.size() < 2 || lines.back().size() + marker > limit) return cut_middle(text, limit);
    // A huge first line takes at most half, the rest is for the last lines.
    const std::size_t first_room = std::min((limit - marker) / 2, limit - marker - lines.back().size());
    const std::string_view first = lines.front().substr(0, first_room);
    std::size_t room = limit - marker - first.size();
    std::size_t from = lines.size();  // the kept tail is lines[from..]
    // Takes lines from the end while they fit, stopping before the first line. The last line's
    // separator is already in marker, so only earlier ones pay for their own. With limit 25 and
    // lines of 5, 14, 5 and 5 bytes, room starts at 13, falls to 8 and then 1, and the 14-byte
    // line is dropped.
    while (from > 1 && lines[from - 1].size() + (from == lines.size() ? 0 : kLineEnd.size()) <= room) {
        room -= lines[from - 1].size() + (from == lines.size() ? 0 : kLineEnd.size());
        --from;
    }
    std::string out(first);
    out += kLineEnd;
    out += kShortened;
    for (std::size_t i = from; i < lines.size(); ++i) {
        out += kLineEnd;
        out += lines[i];
    }
    return out;
}

}  // namespace

std::string shorten_reply(std::string_view text, std::size_t limit) {
    std::string out = shortened(text, limit);
    for (char& c : out) {
        if (c == '\0') c = ' ';
    }
    return out;
}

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
                // Covers the bad first line, which read_reply quotes in its error.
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
        // A line with another code, or with the same code and a hyphen, is still inside the reply.
        if (starts_with_code(line) && code_of(line) == code && (line.size() == 3 || line[3] == ' ')) {
            multi = false;
            break;
        }
    }
    // The input ended before any line, or right after an inner line of an open multi-line reply.
    if (code == 0 || multi) return result;  // Incomplete
    result.status = ParseStatus::Complete;
    result.reply.code = code;
    result.reply.text = shorten_reply(text, kMaxReplyText);
    // Counts raw input, not the shortened text, because read_reply erases this many bytes.
    result.consumed = pos;
    return result;
}

std::optional<std::uint64_t> parse_number(std::string_view digits, std::uint64_t max, std::size_t max_digits) {
    // Nineteen digits always fit in 64 bits, so the loop cannot overflow and max need be checked
    // only once, after it.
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
    // Requires four characters after the parenthesis, which makes the fixed indexes below valid.
    if (open == std::string_view::npos || open + 5 > text.size()) return std::nullopt;
    const char d = text[open + 1];
    // RFC 2428 allows any printable delimiter except digits.
    if (d < 33 || d > 126 || is_digit(d) || text[open + 2] != d || text[open + 3] != d) {
        return std::nullopt;
    }
    const std::size_t start = open + 4;
    // In "(|||6446|)" this finds the fourth bar, and the digits lie between start and end.
    const std::size_t end = text.find(d, start);
    if (end == std::string_view::npos || end + 1 >= text.size() || text[end + 1] != ')') {
        return std::nullopt;
    }
    const auto port = parse_number(text.substr(start, end - start), 65535, 5);
    if (!port || *port == 0) return std::nullopt;
    return static_cast<std::uint16_t>(*port);
}

namespace {

// The six numbers "h1,h2,h3,h4,p1,p2" that start at `pos`, each 0 to 255.
std::optional<std::array<std::uint64_t, 6>> pasv_numbers_at(std::string_view text, std::size_t pos) {
    std::array<std::uint64_t, 6> parts{};
    for (std::size_t n = 0; n < parts.size(); ++n) {
        const std::size_t begin = pos;
        while (pos < text.size() && is_digit(text[pos]) && pos - begin < 4) ++pos;
        // The scan above stops at four digits, enough for the limit of three to refuse "1234"
        // instead of splitting it.
        const auto value = parse_number(text.substr(begin, pos - begin), 255, 3);
        if (!value) return std::nullopt;
        parts[n] = *value;
        if (n + 1 == parts.size()) break;
        if (pos >= text.size() || text[pos] != ',') return std::nullopt;
        ++pos;
    }
    return parts;
}

}  // namespace

std::optional<std::uint16_t> parse_pasv_port(std::string_view text) {
    // Skip the reply code, then take the first run of six numbers with commas.
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (!is_digit(text[i])) continue;
        // After a failed try the rest of this digit run is skipped. Otherwise "1127,0,0,1,4,1"
        // would match from its second digit.
        if (const auto parts = pasv_numbers_at(text, i)) {
            const std::uint64_t port = (*parts)[4] * 256 + (*parts)[5];
            // Six valid numbers with port 0 end the search; later text is not tried.
            if (port == 0) return std::nullopt;
            return static_cast<std::uint16_t>(port);
        }
        while (i < text.size() && is_digit(text[i])) ++i;  // not this run
    }
    return std::nullopt;
}

std::optional<std::uint64_t> parse_announced_size(std::string_view text) {
    // Tries each opening parenthesis in turn, so "(in 2 parts)" before the size does no harm.
    std::size_t open = text.find('(');
    while (open != std::string_view::npos) {
        std::size_t end = open + 1;
        while (end < text.size() && is_digit(text[end])) ++end;
        if (text.substr(end).starts_with(" bytes)") || text.substr(end).starts_with(" Bytes)")) {
            // The limit of 18 digits decides here, since any such number is below UINT64_MAX / 2.
            if (auto n = parse_number(text.substr(open + 1, end - open - 1), UINT64_MAX / 2, 18)) {
                return n;
            }
        }
        open = text.find('(', open + 1);
    }
    return std::nullopt;
}

namespace {

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

bool is_month(std::string_view word) {
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::find(std::begin(kMonths), std::end(kMonths), word) != std::end(kMonths);
}

// "01-01-24" or "01-01-2024".
bool is_dos_date(std::string_view word) {
    if (word.size() != 8 && word.size() != 10) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if ((i == 2 || i == 5) ? word[i] != '-' : !is_digit(word[i])) return false;
    }
    return true;
}

std::optional<std::uint64_t> size_in_line(std::string_view line) {
    const std::vector<std::string_view> w = words_of(line);
    constexpr std::uint64_t kMax = UINT64_MAX / 4;
    if (w.size() >= 4 && is_dos_date(w[0])) return parse_number(w[2], kMax, 18);  // "<DIR>" gives nothing
    // Permissions, links, owner, [group,] size, month, day, time or year, name.
    if (w.size() < 8 || w[0].size() != 10 || w[0][0] != '-') return std::nullopt;
    for (std::size_t i = 4; i + 3 < w.size() && i <= 5; ++i) {
        if (is_month(w[i])) return parse_number(w[i - 1], kMax, 18);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> parse_listed_size(std::string_view listing) {
    std::optional<std::uint64_t> size;
    int entries = 0;
    while (!listing.empty()) {
        const std::size_t lf = listing.find('\n');
        std::string_view line = listing.substr(0, lf);
        listing.remove_prefix(lf == std::string_view::npos ? listing.size() : lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.starts_with("total ")) continue;
        if (++entries > 1) return std::nullopt;
        size = size_in_line(line);
    }
    return size;
}

}  // namespace velftp
