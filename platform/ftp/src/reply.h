// FTP reply parsing: pure functions over received bytes, so that every odd
// reply a server can send is tested from a table without a connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velftp {

// Reply text kept per reply; a longer one is shortened as shorten_reply does.
inline constexpr std::size_t kMaxReplyText = 8192;

enum class ReplyClass { Preliminary = 1, Completion = 2, Intermediate = 3, Transient = 4, Permanent = 5 };

struct Reply {
    int code = 0;
    std::string text;  // every line, CR LF between them, no final line end
    ReplyClass reply_class() const { return static_cast<ReplyClass>(code / 100); }
    bool is(ReplyClass c) const { return reply_class() == c; }
};

enum class ParseStatus { Incomplete, Complete, Malformed };

struct ParseResult {
    ParseStatus status = ParseStatus::Incomplete;
    Reply reply;               // when Complete
    std::size_t consumed = 0;  // bytes of input the reply took, line ends included
};

// Parses the first reply at the start of input. A reply is one line
// "ddd text" or several lines from "ddd-text" up to a line that starts with
// the same three digits and a blank. Lines end in LF, with or without CR.
ParseResult parse_reply(std::string_view input);

// text when it fits in limit bytes; otherwise its first line, a line "...",
// and as many of its last lines as fit, so the closing line (where z/OS puts
// the errno of a refusal) always survives. Lines are separated by CR LF. A
// NUL becomes a blank, so the length of the text is the length a C string
// shows.
std::string shorten_reply(std::string_view text, std::size_t limit);

// Decimal digits only, at most max_digits of them, value at most max.
std::optional<std::uint64_t> parse_number(std::string_view digits, std::uint64_t max, std::size_t max_digits = 19);

// The port of an EPSV reply: "229 ... (|||port|)".
std::optional<std::uint16_t> parse_epsv_port(std::string_view text);
// The port of a PASV reply: "227 ... (h1,h2,h3,h4,p1,p2)"; the address is
// not used, data connections always go to the control connection's peer.
std::optional<std::uint16_t> parse_pasv_port(std::string_view text);
// The size a server announces when it opens a download: "150 ... (N bytes)".
std::optional<std::uint64_t> parse_announced_size(std::string_view text);
// The size of the one file a LIST of its name shows, in the Unix form
// ("-rw-r--r-- 1 owner group 1000 Jan 01 00:00 NAME", group optional) or the
// DOS form ("01-01-24 10:30AM 1000 NAME"). Nothing for any other form (a
// z/OS data set line has no byte count), a folder, or more than one entry.
std::optional<std::uint64_t> parse_listed_size(std::string_view listing);

}  // namespace velftp
