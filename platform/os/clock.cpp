/*
 * Gives the local date and time, a running count of seconds, and a wait. With VELXFR_TEST_HOOKS,
 * now and clock_seconds first ask fake_now_seconds, where a time set inside the process beats one
 * from the environment, and pause_seconds moves that same fake time on and does not sleep. Fake
 * times are held as plain seconds of civil time, so adding a pause carries over midnight, months
 * and leap years by way of to_seconds and from_seconds. When no fake time is set, or the hooks are
 * not built in, the system's clocks and a real sleep are used.
 */
#include "velos/clock.h"

#include <time.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace velos {
namespace {

#if VELXFR_TEST_HOOKS
// Civil dates through std::chrono (proleptic Gregorian), not hand counts.
std::int64_t days_from_civil(int y, int m, int d) {
    using namespace std::chrono;
    const sys_days date{year{y} / month{static_cast<unsigned>(m)} / std::chrono::day{static_cast<unsigned>(d)}};
    return date.time_since_epoch().count();
}

// Counts the fields as they stand, with no time zone or daylight saving, so from_seconds gives
// back the same fields. For example 1970-01-02T00:01:05 is 1 * 86400 + 60 + 5 = 86465.
std::int64_t to_seconds(const LocalTime& t) {
    return days_from_civil(t.year, t.month, t.day) * 86400 + std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 +
           t.second;
}
#endif

LocalTime from_seconds(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds at{std::chrono::seconds{seconds}};
    // floor goes to the earlier day where a plain cast would go toward zero, so a time before 1970
    // also leaves 0 to 86399 seconds for the clock part: -1 gives 1969-12-31 and 23:59:59.
    const sys_days date = floor<days>(at);
    const year_month_day ymd{date};
    const hh_mm_ss<std::chrono::seconds> hms{at - date};
    LocalTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(hms.hours().count());
    t.minute = static_cast<int>(hms.minutes().count());
    t.second = static_cast<int>(hms.seconds().count());
    return t;
}

int days_in_month(int y, int m) {
    using namespace std::chrono;
    const year_month_day_last last{year{y} / month{static_cast<unsigned>(m)} / std::chrono::last};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

#if VELXFR_TEST_HOOKS
// The in-process fake clock of this module (tests only).
std::mutex fake_mutex;
// Guarded by fake_mutex together with fake_seconds, which means something only while this is true.
bool fake_set = false;
std::int64_t fake_seconds = 0;

// Reads the variable afresh at each call, so a value changed while the process runs counts from
// the next call on.
std::optional<std::int64_t> env_fake_seconds() {
    const char* text = std::getenv(kFakeNowEnv);
    if (text == nullptr || *text == '\0') return std::nullopt;
    const auto parsed = parse_local_time(text);
    if (!parsed) return std::nullopt;  // not a time: the real clock
    return to_seconds(*parsed);
}

// Must stay in the 19-character form that parse_local_time accepts, because the text goes back
// into the environment and is parsed again.
std::string format(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::optional<std::int64_t> fake_now_seconds() {
    {
        std::lock_guard lock(fake_mutex);
        if (fake_set) return fake_seconds;
    }
    return env_fake_seconds();
}
#else
// A shipped build has no fake clock: every date is the real one.
std::optional<std::int64_t> fake_now_seconds() {
    return std::nullopt;
}
#endif

}  // namespace

std::optional<LocalTime> parse_local_time(std::string_view text) {
    // YYYY-MM-DDTHH:MM with an optional :SS, digits exactly where shown.
    if (text.size() != 16 && text.size() != 19) return std::nullopt;
    // The digits are checked first because from_chars would take a minus sign, or stop at a later
    // non-digit and still report success. The length test above keeps each index inside the text.
    auto number = [&](std::size_t at, std::size_t width, int& out) {
        for (std::size_t i = at; i < at + width; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return std::from_chars(text.data() + at, text.data() + at + width, out).ec == std::errc();
    };
    LocalTime t;
    if (!number(0, 4, t.year) || text[4] != '-' || !number(5, 2, t.month) || text[7] != '-' || !number(8, 2, t.day) ||
        text[10] != 'T' || !number(11, 2, t.hour) || text[13] != ':' || !number(14, 2, t.minute))
        return std::nullopt;
    if (text.size() == 19 && (text[16] != ':' || !number(17, 2, t.second))) return std::nullopt;
    // The month is tested before days_in_month is called with it. Digits alone cannot make a
    // negative number, so hour, minute and second need just an upper limit.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

LocalTime now() {
    if (const auto fake = fake_now_seconds()) return from_seconds(*fake);
    const time_t seconds = ::time(nullptr);
    struct tm broken {};
    ::localtime_r(&seconds, &broken);
    LocalTime t;
    t.year = broken.tm_year + 1900;
    t.month = broken.tm_mon + 1;
    t.day = broken.tm_mday;
    t.hour = broken.tm_hour;
    t.minute = broken.tm_min;
    t.second = broken.tm_sec > 59 ? 59 : broken.tm_sec;  // a leap second reads as :59
    return t;
}

// Meant for differences, not dates: the real value is monotonic, so setting the system's time does
// not disturb it, and its starting point is not a calendar date. Under a fake clock it is the fake
// time in seconds, so a fake pause of 45 raises it by 45.
std::int64_t clock_seconds() {
    if (const auto fake = fake_now_seconds()) return *fake;
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
}

#if VELXFR_TEST_HOOKS
// True when the fake clock was moved on instead.
bool advance_fake_clock(unsigned seconds) {
    {
        std::lock_guard lock(fake_mutex);
        if (fake_set) {
            fake_seconds += seconds;
            return true;
        }
    }
    const auto fake = env_fake_seconds();
    if (!fake) return false;
    // Moving the environment on keeps every module of the process, and any
    // child started later, on the same fake time.
    ::setenv(kFakeNowEnv, format(from_seconds(*fake + seconds)).c_str(), 1);
    return true;
}
#endif

void pause_seconds(unsigned seconds) {
#if VELXFR_TEST_HOOKS
    if (advance_fake_clock(seconds)) return;
#endif
    struct timespec left {
        static_cast<time_t>(seconds), 0
    };
    // When a signal interrupts the sleep, nanosleep stores the time still to wait in left, so the
    // next round sleeps for the rest and not for the whole pause again.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

#if VELXFR_TEST_HOOKS
void set_fake_now(const LocalTime& time) {
    std::lock_guard lock(fake_mutex);
    fake_set = true;
    fake_seconds = to_seconds(time);
}

// Hands control back to the environment's fake time if there is one, and otherwise to the real
// clock.
void clear_fake_now() {
    std::lock_guard lock(fake_mutex);
    fake_set = false;
}

#endif

}  // namespace velos
