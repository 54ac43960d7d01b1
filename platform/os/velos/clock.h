// The local clock, which tests can set.
//
// now() is the local date and time, broken down. In a build with test hooks
// (VELXFR_TEST_HOOKS, never in the package) it is fake when
//  - set_fake_now() was called in this module (cleared by clear_fake_now()), or
//  - the environment holds VELXFR_FAKE_NOW=YYYY-MM-DDTHH:MM[:SS], read on every
//    call (so a test may set it in-process for modules it loads, or for a child
//    process).
// A fake clock stands still until pause_seconds() moves it on: pausing then
// advances it (rewriting VELXFR_FAKE_NOW when that is where it came from)
// instead of sleeping, so tests never wait. Without test hooks the clock is
// always the real one and VELXFR_FAKE_NOW is never read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velos {

inline constexpr const char* kFakeNowEnv = "VELXFR_FAKE_NOW";

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;   // 0 to 23
    int minute = 0;
    int second = 0;
    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

LocalTime now();

// Seconds on the same clock as now(), for measuring intervals (a monotonic
// clock when real; the fake time when fake).
std::int64_t clock_seconds();

// Waits seconds on the real clock; advances a fake clock instead.
void pause_seconds(unsigned seconds);

#if VELXFR_TEST_HOOKS
void set_fake_now(const LocalTime& time);
void clear_fake_now();
#endif

// "2024-12-31T23:59" or "2024-12-31T23:59:30"; nothing for anything else
// (including impossible dates such as 2023-02-29).
std::optional<LocalTime> parse_local_time(std::string_view text);

}  // namespace velos
