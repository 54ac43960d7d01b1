/*
 * Exercises append and text on buffers of 8 to 20 characters, where an exact fit, a cut and a
 * missing NUL are easy to reach.
 */
#include "shared/summary_text.h"

#include <string>

#include <gtest/gtest.h>

namespace velxfr::summary {
namespace {

TEST(SharedSummaryText, AppendsAfterTheFirstNul) {
    // 13 + 6 characters fill 0 to 18, leaving exactly the NUL that keep_nul reserves.
    std::string t(20, '\0');
    EXPECT_EQ(append(t, "Transaction\r\n"), 13u);
    EXPECT_EQ(append(t, "  (Ok)"), 6u);
    EXPECT_EQ(std::string(text(t)), "Transaction\r\n  (Ok)");
    EXPECT_EQ(t[19], '\0');
}

TEST(SharedSummaryText, CutAtTheEnd) {
    struct Case {
        Ending ending;
        std::size_t appended;
        std::string result;
    };
    const Case cases[] = {
        {Ending::keep_nul, 5, std::string("abcd") + "12345" + '\0'},
        {Ending::may_fill, 6, std::string("abcd") + "123456"},
    };
    for (const auto& c : cases) {
        // Six positions are free after "abcd": keep_nul may use five, may_fill all six.
        std::string t = std::string("abcd") + std::string(6, '\0');
        EXPECT_EQ(append(t, "1234567890", c.ending), c.appended);
        EXPECT_EQ(t, c.result);
    }
    std::string full(8, 'x');  // no NUL: nothing is appended
    // may_fill reserves nothing, so only the missing NUL can explain the 0.
    EXPECT_EQ(append(full, "more", Ending::may_fill), 0u);
    EXPECT_EQ(full, std::string(8, 'x'));
    EXPECT_EQ(text(full).size(), 8u);
}

}  // namespace
}  // namespace velxfr::summary
