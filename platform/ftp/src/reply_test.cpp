// The reply parser from tables of raw server bytes.
#include "reply.h"

#include <gtest/gtest.h>
#include <string>

namespace velftp {
namespace {

// The PrintTo friend makes GoogleTest show a row by its name instead of dumping its raw bytes. The
// fields code, text and consumed matter only in rows whose status is Complete; the others fill
// them with 0 and an empty string.
struct ReplyCase {
    friend void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string input;
    ParseStatus status;
    int code;
    std::string text;
    std::size_t consumed;
};

// The instantiation below registers this suite with the prefix Table/, which is why the plain
// TESTs further down can use the name ParseReply too.
class ParseReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ParseReply, ParsesWholeReply) {
    const ReplyCase& c = GetParam();
    const ParseResult r = parse_reply(c.input);
    EXPECT_EQ(r.status, c.status);
    // An Incomplete or Malformed result is checked by its status alone, so the parser is free in
    // what it leaves in reply and consumed.
    if (c.status == ParseStatus::Complete) {
        EXPECT_EQ(r.reply.code, c.code);
        EXPECT_EQ(r.reply.text, c.text);
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

// A named constant because its row needs it twice: as the input and, through size(), as the count
// of bytes consumed.
const std::string kErrnoReply =
    "530-PASS command failed : EDC5111I Permission denied. errno=111 rsncode=0x090C02AF\r\n"
    "530 PASS command failed\r\n";

// consumed counts the line ends that text leaves out: "220 Ready" is 9 bytes, and CR LF makes 11.
// In leaves_next_reply only the first 7 bytes are taken, so the 226 behind them stays for the next
// call. In multi_inner_digits the lines take 14, 8, 17 and 9 bytes, 48 together. The row names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseReply,
    ::testing::Values(ReplyCase{"single", "220 Ready\r\n", ParseStatus::Complete, 220, "220 Ready", 11},
                      ReplyCase{"bare_lf", "200 OK\n", ParseStatus::Complete, 200, "200 OK", 7},
                      ReplyCase{"code_only", "200\r\n", ParseStatus::Complete, 200, "200", 5},
                      ReplyCase{"leaves_next_reply", "200 A\r\n226 B\r\n", ParseStatus::Complete, 200, "200 A", 7},
                      ReplyCase{"multi_line_errno", kErrnoReply, ParseStatus::Complete, 530,
                                "530-PASS command failed : EDC5111I Permission denied. errno=111 "
                                "rsncode=0x090C02AF\r\n530 PASS command failed",
                                kErrnoReply.size()},
                      // Inner lines may start with digits, even another code and a blank.
                      ReplyCase{"multi_inner_digits", "211-Features\r\n 123 x\r\n200 not the end\r\n211 End\r\n",
                                ParseStatus::Complete, 211, "211-Features\r\n 123 x\r\n200 not the end\r\n211 End", 48},
                      ReplyCase{"multi_inner_hyphen", "250-a\r\n250-b\r\n250 c\r\n", ParseStatus::Complete, 250,
                                "250-a\r\n250-b\r\n250 c", 21},
                      ReplyCase{"no_line_end", "220 Ready", ParseStatus::Incomplete, 0, "", 0},
                      ReplyCase{"multi_unfinished", "230-Welcome\r\n230-more\r\n", ParseStatus::Incomplete, 0, "", 0},
                      ReplyCase{"multi_other_code_no_end", "230-a\r\n231 b\r\n", ParseStatus::Incomplete, 0, "", 0},
                      ReplyCase{"empty", "", ParseStatus::Incomplete, 0, "", 0},
                      ReplyCase{"not_a_code", "hello\r\n", ParseStatus::Malformed, 0, "", 0},
                      ReplyCase{"class_six", "600 x\r\n", ParseStatus::Malformed, 0, "", 0},
                      ReplyCase{"two_digits", "22 x\r\n", ParseStatus::Malformed, 0, "", 0},
                      ReplyCase{"bad_separator", "220x\r\n", ParseStatus::Malformed, 0, "", 0}),
    [](const ::testing::TestParamInfo<ReplyCase>& param_info) { return std::string(param_info.param.name); });

TEST(ParseReply, ClassFromFirstDigit) {
    // 451 / 100 is 4 in integer division, which is Transient.
    const ParseResult r = parse_reply("451 Local error\r\n");
    ASSERT_EQ(r.status, ParseStatus::Complete);
    EXPECT_TRUE(r.reply.is(ReplyClass::Transient));
    EXPECT_FALSE(r.reply.is(ReplyClass::Permanent));
}

TEST(ParseReply, OversizedReplyIsCutNotLost) {
    // The first line alone exceeds kMaxReplyText, while the 500 inner lines of 7 bytes each (3500)
    // would fit. The cut therefore has to shorten the first line too, not just drop lines from the
    // middle.
    std::string input = "550-" + std::string(20000, 'x') + "\r\n";
    for (int i = 0; i < 500; ++i) input += " line\r\n";
    input += "550 end\r\n";
    const ParseResult r = parse_reply(input);
    ASSERT_EQ(r.status, ParseStatus::Complete);
    EXPECT_EQ(r.reply.code, 550);
    // consumed covers the whole input, not the shortened text; otherwise the rest of this reply
    // would be parsed as the next one.
    EXPECT_EQ(r.consumed, input.size());
    EXPECT_LE(r.reply.text.size(), kMaxReplyText);
    EXPECT_TRUE(r.reply.text.ends_with(" line\r\n550 end")) << "the closing line survives";
}

// z/OS puts the errno line of a refusal last, after any number of others.
std::string lines_reply(int lines, std::size_t width) {
    // Each inner line adds width + 6 bytes: CR LF, "530-" and the filler. The filler letter
    // changes from line to line and starts over after 26.
    std::string text = "530-First line";
    for (int i = 0; i < lines; ++i) text += "\r\n530-" + std::string(width, static_cast<char>('a' + i % 26));
    return text + "\r\n530 PASS command failed : errno=163";
}

TEST(ShortenReply, KeepsFirstAndLastLines) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    // 14 bytes of first line, 20 inner lines of 46 and a closing line of 37 with its CR LF: 971
    // bytes, nearly twice the limit of 499 used below.
    const std::string twenty = lines_reply(20, 40);
    // The NUL row passes its length, 7, because a plain literal would end at the NUL.
    // two_lines_kept_whole is exactly 12 bytes, so the limit itself still fits. middle_dropped
    // comes to 24 of 25 bytes; the line of b's would need 16 more. A single line has no middle
    // line to drop, so it is cut inside: 8 bytes of its start, "..." and 9 of its end make 20.
    const Case cases[] = {
        {"fits", "230 In", 499, "230 In"},
        {"nul_is_blank", std::string("230 a\0b", 7), 499, "230 a b"},
        {"two_lines_kept_whole", "530-x\r\n530 y", 12, "530-x\r\n530 y"},
        {"middle_dropped", "530-a\r\n530-bbbbbbbbbb\r\n530-c\r\n530 d", 25, "530-a\r\n...\r\n530-c\r\n530 d"},
        {"one_long_line", "530 " + std::string(30, 'x') + "END", 20, "530 xxxx...xxxxxxEND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shorten_reply(c.text, c.limit), c.expected);
    }
    const std::string cut = shorten_reply(twenty, 499);
    EXPECT_LE(cut.size(), 499u);
    EXPECT_TRUE(cut.starts_with("530-First line\r\n...\r\n530-")) << cut;
    EXPECT_TRUE(cut.ends_with("\r\n530 PASS command failed : errno=163")) << cut;
    // The first line, "..." and the closing line take 56 bytes, and nine inner lines of 46 bring
    // that to 470. A tenth would pass 499, and with only eight the text would be 424 bytes and
    // fail here.
    EXPECT_GT(cut.size(), 499u - 50) << "as many last lines as fit";
}

TEST(ParseNumber, Bounds) {
    EXPECT_EQ(parse_number("0", 10), 0u);
    EXPECT_EQ(parse_number("65535", 65535, 5), 65535u);
    // Five digits are allowed, so only the value limit can refuse this one.
    EXPECT_EQ(parse_number("65536", 65535, 5), std::nullopt);
    EXPECT_EQ(parse_number("000001", 9, 5), std::nullopt);  // too many digits
    // 20 digits, one more than the default max_digits, and also above what 64 bits can hold.
    EXPECT_EQ(parse_number("99999999999999999999", UINT64_MAX), std::nullopt);
    EXPECT_EQ(parse_number("", 9), std::nullopt);
    EXPECT_EQ(parse_number("-1", 9), std::nullopt);
    // A trailing blank is refused, not skipped, so callers must cut out the digits exactly.
    EXPECT_EQ(parse_number("1 ", 9), std::nullopt);
}

// The delimiter is whatever character the server chose, here also "!". It must stand three times
// before the port and once after it, and the port must lie in 1 to 65535.
TEST(PassiveReply, EpsvPort) {
    EXPECT_EQ(parse_epsv_port("229 Entering Extended Passive Mode (|||6446|)"), 6446);
    EXPECT_EQ(parse_epsv_port("229 ok (!!!21!)"), 21);
    EXPECT_EQ(parse_epsv_port("229 (|||0|)"), std::nullopt);
    EXPECT_EQ(parse_epsv_port("229 (|||70000|)"), std::nullopt);
    EXPECT_EQ(parse_epsv_port("229 (||6446|)"), std::nullopt);
    EXPECT_EQ(parse_epsv_port("229 (|||6446"), std::nullopt);
    EXPECT_EQ(parse_epsv_port("229 no parenthesis"), std::nullopt);
}

// The port is p1 * 256 + p2: 4 and 1 give 1025, 255 and 255 give 65535. The parentheses may be
// absent, but six numbers must be there, none above 255, and port 0 is refused.
TEST(PassiveReply, PasvPortIgnoresAddress) {
    EXPECT_EQ(parse_pasv_port("227 Entering Passive Mode (10,1,2,3,4,1)"), 1025);
    EXPECT_EQ(parse_pasv_port("227 Entering Passive Mode 127,0,0,1,255,255"), 65535);
    EXPECT_EQ(parse_pasv_port("227 =127,0,0,1,0,21"), 21);
    EXPECT_EQ(parse_pasv_port("227 (127,0,0,1,256,1)"), std::nullopt);
    EXPECT_EQ(parse_pasv_port("227 (127,0,0,1,4)"), std::nullopt);
    EXPECT_EQ(parse_pasv_port("227 (1,2,3,4,0,0)"), std::nullopt);
}

TEST(AnnouncedSize, FromPreliminaryReply) {
    EXPECT_EQ(parse_announced_size("150 Opening BINARY mode data connection for x (1048576 bytes)."), 1048576u);
    // An earlier parenthesis without a byte count is passed over, and 0 is a real size, distinct
    // from no size at all.
    EXPECT_EQ(parse_announced_size("150 (in 2 parts) for x (0 bytes)"), 0u);
    EXPECT_EQ(parse_announced_size("150 Opening data connection."), std::nullopt);
    EXPECT_EQ(parse_announced_size("150 (bytes)"), std::nullopt);
    EXPECT_EQ(parse_announced_size("150 (99999999999999999999 bytes)"), std::nullopt);
}

TEST(ListedSize, OneFileInTheUnixOrDosForm) {
    // In the Unix rows the size is the number just before the month, with or without a group, and
    // a leading "total" line does not count as an entry. A size that is not plain digits (1e3) or
    // is too long gives nothing, not a partial number.
    const struct {
        const char* listing;
        std::optional<std::uint64_t> size;
    } cases[] = {
        {"-rw-r--r--   1 owner    group        1000 Jan 01 00:00 VELR.CASE.PR012345\r\n", 1000},
        {"-rw-r--r-- 1 ftp 1000 Dec 31  2024 RESULT FILE.TXT\n", 1000},  // no group; a year; a blank in the name
        {"total 8\r\n-rw-------   1 u g 450 Mar  3 10:30 X\r\n", 450},
        {"01-01-24  10:30AM                 1000 RESULT.TXT\r\n", 1000},
        {"01-01-2024  10:30AM       <DIR>          RESULTS\r\n", std::nullopt},
        {"drwxr-xr-x   2 owner group 4096 Jan 01 00:00 RESULTS\r\n", std::nullopt},
        // z/OS names no byte count.
        {"Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname\r\n"
         "VEL001 3390   2024/12/31  1    1  FB      450  6144  PS  'VELR.CASE.PR012345'\r\n",
         std::nullopt},
        {"-rw-r--r-- 1 o g 10 Jan 01 00:00 A\r\n-rw-r--r-- 1 o g 20 Jan 01 00:00 B\r\n", std::nullopt},
        {"-rw-r--r-- 1 o g 99999999999999999999 Jan 01 00:00 A\r\n", std::nullopt},
        {"-rw-r--r-- 1 o g 1e3 Jan 01 00:00 A\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_listed_size(c.listing), c.size) << c.listing;
}

}  // namespace
}  // namespace velftp
