// The free-space rule of a download.
#include "local_file.h"

#include <gtest/gtest.h>

namespace velftp {
namespace {

constexpr std::uint64_t kMiB = 1u << 20;
constexpr std::uint64_t kGiB = 1u << 30;

TEST(FreeSpaceReserve, KeepsOnePercentOr64MiB) {
    struct Case {
        const char* name;
        std::uint64_t avail, total, more;
        bool ok;
    };
    const Case cases[] = {
        {"plenty", 50 * kGiB, 100 * kGiB, 4 * kMiB, true},
        {"small_disk_keeps_64MiB", 68 * kMiB, kGiB, 4 * kMiB, true},
        {"small_disk_below_64MiB", 67 * kMiB, kGiB, 4 * kMiB, false},
        {"big_disk_keeps_1_percent", 10 * kGiB + 4 * kMiB, 1000 * kGiB, 4 * kMiB, true},
        {"big_disk_below_1_percent", 10 * kGiB + 3 * kMiB, 1000 * kGiB, 4 * kMiB, false},
        {"already_below", 10 * kMiB, kGiB, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(leaves_enough_space(c.avail, c.total, c.more), c.ok);
    }
}

}  // namespace
}  // namespace velftp
