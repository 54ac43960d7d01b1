/*
 * Tests the clock that programs read through velos::now(): the strict parsing of time texts, and
 * the two ways to fake the time in builds with test hooks. A fake set in the process takes
 * precedence over one in the environment, and pause_seconds moves either one on instead of
 * waiting. The fixture clears the in-process fake after each test, because it would otherwise
 * carry over into the next.
 */
#include "velos/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/env_guard.h"

namespace {

using velos::LocalTime;
using velxfr::test::EnvGuard;

// Leaves the in-process fake clock cleared whatever the test did.
class OsClock : public ::testing::Test {
protected:
    void TearDown() override {
#if VELXFR_TEST_HOOKS
        velos::clear_fake_now();
#endif
    }
};

TEST_F(OsClock, ParsesOnlyRealTimes) {
    // The leap-day rows cover both rules: 2023 is not divisible by 4, and 2100 is divisible by 100
    // but not by 400. The last rows have a wrong separator, a one-digit minute, a dangling colon
    // and a sign where a digit belongs, which a lenient number parser would let through.
    const struct {
        const char* text;
        std::optional<LocalTime> expected;
    } cases[] = {
        {"2024-12-31T23:59", LocalTime{2024, 12, 31, 23, 59, 0}},
        {"2026-12-19T10:30:15", LocalTime{2026, 12, 19, 10, 30, 15}},
        {"2024-02-29T00:00", LocalTime{2024, 2, 29, 0, 0, 0}},
        {"2023-02-29T00:00", std::nullopt},
        {"2100-02-29T00:00", std::nullopt},
        {"2024-13-01T00:00", std::nullopt},
        {"2024-12-31T24:00", std::nullopt},
        {"2024-12-31 23:59", std::nullopt},
        {"2024-12-31T23:5", std::nullopt},
        {"2024-12-31T23:59:", std::nullopt},
        {"+024-12-31T23:59", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(velos::parse_local_time(c.text), c.expected) << c.text;
}

#if VELXFR_TEST_HOOKS
TEST_F(OsClock, InProcessFakeStandsStillAndPauseMovesItOn) {
    EnvGuard no_env(velos::kFakeNowEnv, "2030-01-01T00:00");  // the in-process setting wins
    velos::set_fake_now({2024, 12, 31, 23, 59, 30});
    EXPECT_EQ(velos::now(), (LocalTime{2024, 12, 31, 23, 59, 30}));
    EXPECT_EQ(velos::now(), (LocalTime{2024, 12, 31, 23, 59, 30}));
    // Taken before the pause, because only the difference between two readings is checked.
    const auto before = velos::clock_seconds();
    velos::pause_seconds(45);  // over midnight and the new year, without waiting
    EXPECT_EQ(velos::now(), (LocalTime{2025, 1, 1, 0, 0, 15}));
    EXPECT_EQ(velos::clock_seconds() - before, 45);
    // 59 days are the 31 of January and the 28 of February 2025, so the date lands on 1 March.
    velos::pause_seconds(59 * 86400);
    EXPECT_EQ(velos::now(), (LocalTime{2025, 3, 1, 0, 0, 15}));
}

TEST_F(OsClock, EnvironmentFakeIsReadEachCallAndPauseRewritesIt) {
    EnvGuard env(velos::kFakeNowEnv, "2024-02-28T23:59");
    EXPECT_EQ(velos::now(), (LocalTime{2024, 2, 28, 23, 59, 0}));
    // Two minutes from 23:59 on 28 February 2024 lead into the leap day, at 00:01.
    velos::pause_seconds(120);
    EXPECT_EQ(velos::now(), (LocalTime{2024, 2, 29, 0, 1, 0}));
    EXPECT_STREQ(std::getenv(velos::kFakeNowEnv), "2024-02-29T00:01:00");  // children see it too

    ::setenv(velos::kFakeNowEnv, "2026-12-19T10:30", 1);
    EXPECT_EQ(velos::now(), (LocalTime{2026, 12, 19, 10, 30, 0}));
}

#endif  // the fake clock exists only with test hooks; clock_without_hooks_test covers the rest

// A text that does not parse is ignored and left as it stands, not replaced by a time.
TEST_F(OsClock, UnparsableEnvironmentMeansTheRealClock) {
    EnvGuard env(velos::kFakeNowEnv, "yesterday");
    const LocalTime t = velos::now();
    EXPECT_GE(t.year, 2024);
    EXPECT_STREQ(std::getenv(velos::kFakeNowEnv), "yesterday");
}

}  // namespace
