#include "read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using velencode::ReadAhead;

// A source of `size` bytes counting up, read in pieces of at most `piece`;
// a read error after `fail_after` bytes when that is set.
struct CountingSource {
    std::size_t size;
    std::size_t piece;
    std::size_t fail_after = static_cast<std::size_t>(-1);
    std::size_t at = 0;
    ssize_t operator()(char* buffer, std::size_t n) {
        if (at >= fail_after) return -1;
        const std::size_t take = std::min({n, piece, size - at});
        for (std::size_t i = 0; i < take; ++i) buffer[i] = static_cast<char>((at + i) % 251);
        at += take;
        return static_cast<ssize_t>(take);
    }
};

std::string expected(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

TEST(ReadAhead, HandsOnEveryByteInOrderThenAnEmptyEnd) {
    // Read by the caller (small files) and by the thread (from a MiB on);
    // a file larger than announced is still read to its end.
    const struct {
        std::size_t size;
        std::uint64_t announced;
    } cases[] = {{0, 0}, {5, 5}, {std::size_t{7} << 20, std::size_t{7} << 20}, {300000, 100}};
    for (const auto& [size, announced] : cases) {
        SCOPED_TRACE(size);
        ReadAhead reader(CountingSource{size, 300000}, announced);
        std::string got;
        for (;;) {
            std::span<const char> stretch;
            ASSERT_TRUE(reader.next(stretch));
            if (stretch.empty()) break;
            got.append(stretch.data(), stretch.size());
        }
        EXPECT_TRUE(got == expected(size));
    }
}

TEST(ReadAhead, ReadErrorIsReportedAfterTheBytesBeforeIt) {
    ReadAhead reader(CountingSource{std::size_t{8} << 20, std::size_t{1} << 20, std::size_t{2} << 20}, 8u << 20);
    std::span<const char> stretch;
    EXPECT_TRUE(reader.next(stretch));
    EXPECT_TRUE(reader.next(stretch));
    EXPECT_FALSE(reader.next(stretch));
}

TEST(ReadAhead, LeftBeforeTheEndStopsItsThread) {
    // The reader is blocked on a full pipe; destroying it must not hang.
    ReadAhead reader(CountingSource{std::size_t{64} << 20, std::size_t{1} << 20}, 64u << 20);
    std::span<const char> stretch;
    EXPECT_TRUE(reader.next(stretch));
}

}  // namespace
