#include "velos/secret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace velos {
namespace {

TEST(Wipe, SpanBecomesZeros) {
    std::array<char, 8> field{'S', 'E', 'C', 'R', 'E', 'T', '1', ' '};
    wipe(field);
    EXPECT_TRUE(std::all_of(field.begin(), field.end(), [](char c) { return c == '\0'; }));
}

TEST(Wipe, StringLosesItsTextAndWhatItHeldBefore) {
    // A short text in a buffer that once held a longer one: the old tail
    // sits past the length, where a core would still show it.
    std::string text = "OLDPASS1/NEWPASS2/NEWPASS2";
    text.resize(8);
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    wipe(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), buffer) << "the same buffer, emptied in place";
    EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char c) { return c == '\0'; }));
}

TEST(NotDumpable, HoldsWhileAliveAndRestoresTheStateBefore) {
    ASSERT_TRUE(dumpable()) << "a test process starts dumpable";
    {
        const NotDumpable outer;
        EXPECT_FALSE(dumpable());
        {
            const NotDumpable inner;
            EXPECT_FALSE(dumpable());
        }
        EXPECT_FALSE(dumpable()) << "the inner holder gives back what it found";
    }
    EXPECT_TRUE(dumpable());
}

}  // namespace
}  // namespace velos
