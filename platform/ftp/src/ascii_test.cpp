/*
 * Feeds text through CrLfEncoder in blocks of several sizes and compares the joined output with
 * the expected line ends. One encoder serves all blocks of a text, since it must remember a CR
 * from one call to the next.
 */
#include "ascii.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velftp {
namespace {

std::string encode_in_blocks(const std::string& in, std::size_t block) {
    CrLfEncoder encoder;
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += block) {
        const std::size_t n = std::min(block, in.size() - i);
        std::vector<char> buf(2 * n);
        out.append(buf.data(), encoder.encode(in.data() + i, n, buf.data()));
    }
    return out;
}

TEST(CrLfEncoder, KeepsCrLfAndCompletesBareLf) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"A\r\nB\r\n", "A\r\nB\r\n"}, {"A\nB\n", "A\r\nB\r\n"},
        {"\n\n", "\r\n\r\n"},         {"A\rB", "A\rB"},  // a bare CR is data
        {"A\r\r\nB", "A\r\r\nB"},     {"", ""},
    };
    for (const Case& c : cases) {
        // Blocks of one byte put a CR and its LF in separate calls; 1000 takes each text here
        // whole.
        for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
            EXPECT_EQ(encode_in_blocks(c.in, block), c.out) << "block " << block;
        }
    }
}

TEST(CrLfEncoder, CrLfSplitAcrossBlocksStaysOne) {
    CrLfEncoder encoder;
    char out[8];
    EXPECT_EQ(encoder.encode("A\r", 2, out), 2u);
    EXPECT_EQ(encoder.encode("\nB", 2, out), 2u);
    // The second call writes from the start of out again.
    EXPECT_EQ(std::string(out, 2), "\nB");
}

}  // namespace
}  // namespace velftp
