// The clock of a build without test hooks: VELXFR_FAKE_NOW is never read,
// so a shipped module's dates and "#" qualifiers are always the real ones.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "velos/clock.h"

namespace {

TEST(ClockWithoutHooks, FakeNowInTheEnvironmentIsIgnored) {
    ASSERT_EQ(::setenv(velos::kFakeNowEnv, "2001-02-03T04:05", 1), 0);
    const time_t seconds = ::time(nullptr);
    struct tm real {};
    ::localtime_r(&seconds, &real);
    const velos::LocalTime t = velos::now();
    velos::pause_seconds(0);
    const char* left = std::getenv(velos::kFakeNowEnv);
    const std::string after = left != nullptr ? left : "";
    ::unsetenv(velos::kFakeNowEnv);

    EXPECT_EQ(t.year, real.tm_year + 1900);
    EXPECT_NE(t, (velos::LocalTime{2001, 2, 3, 4, 5, 0}));
    EXPECT_EQ(after, "2001-02-03T04:05") << "a pause must not move a fake clock that does not exist";
}

}  // namespace
