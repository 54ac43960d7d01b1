/*
 * Checks how a server file name is built from a template, a provider ID and a timestamp qualifier.
 * The first test covers where template and ID end, at a blank, a NUL or their full width; the
 * second covers the two length limits, 40 characters read and 125 written.
 */
#include "shared/server_names.h"

#include <string>

#include <gtest/gtest.h>

#include "shared/clock_values.h"

namespace velxfr::servername {
namespace {

// Also cuts: a text longer than the width loses its tail.
std::string field(std::string text, std::size_t width, char pad) {
    text.resize(width, pad);
    return text;
}

TEST(SharedServerNames, ExpandsTheTemplate) {
    // 14:37 on 5 February: day 036 of the year.
    const std::string stamp = clock::make_values({2025, 2, 5, 14, 37}).qualifier;
    // The expected names below contain this stamp, so a wrong one ends the test here.
    ASSERT_EQ(stamp, "U0361437");
    const std::string nul_id = std::string("ABCDE") + std::string(3, '\0');
    struct Case {
        const char* what;
        std::string name_template;
        std::string provider_id;
        std::string expected;
    };
    // In the template with a blank, the "#" and the closing quote come after it and are lost.
    const Case cases[] = {
        {"quoted data set name", field("'VELP.CASE.@.#'", 40, ' '), "ABCD1234", "'VELP.CASE.ABCD1234.U0361437'"},
        {"NUL-padded template", field("VELP.@", 40, '\0'), "ABCD1234", "VELP.ABCD1234"},
        {"five-character ID padded with NULs", "X.@.Y", nul_id, "X.ABCDE.Y"},
        {"five-character ID padded with blanks", "X.@.Y", "ABCDE   ", "X.ABCDE.Y"},
        {"blank as the ID's third character", "X.@.Y", "AB CD123", "X.AB.Y"},
        {"blank in the template", field("'VELP.@ .#'", 40, ' '), "ABCD1234", "'VELP.ABCD1234"},
        {"no placeholders", "'VELP.DATA'", "ABCD1234", "'VELP.DATA'"},
        {"unset template", std::string(40, '\0'), "ABCD1234", ""},
        {"ID all NUL", "A.@.B", std::string(8, '\0'), "A..B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(expand(c.name_template, c.provider_id, stamp), c.expected);
    }
}

TEST(SharedServerNames, TemplateEndsAtFortyCharactersAndNameAtOneHundredTwentyFive) {
    // Only the template's 40 characters count, even in a longer view.
    const std::string long_view = std::string(40, 'A') + "TAIL";
    EXPECT_EQ(expand(long_view, "ID", "U0011200"), std::string(40, 'A'));

    // Each "@#" adds 16 characters: the eighth pair is cut after 13.
    std::string pairs;
    // Twenty pairs fill the 40 template characters exactly, so only the name's own limit can cut
    // the result.
    for (int i = 0; i < 20; ++i) pairs += "@#";
    const std::string name = expand(pairs, "ABCD1234", "U0011200");
    ASSERT_EQ(name.size(), kMaxLength);
    EXPECT_EQ(name.substr(0, 16), "ABCD1234U0011200");
    // Seven whole pairs take 7 * 16 = 112 characters, which leaves 125 - 112 = 13.
    EXPECT_EQ(name.substr(112), "ABCD1234U0011");
}

}  // namespace
}  // namespace velxfr::servername
