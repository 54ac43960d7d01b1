#include "velos/clock.h"

#include <time.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace velos {
namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t days_from_civil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalTime from_seconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    LocalTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

std::int64_t to_seconds(const LocalTime& t) {
    return days_from_civil(t.year, t.month, t.day) * 86400 + std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 +
           t.second;
}

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The in-process fake clock of this module (tests only).
std::mutex fake_mutex;
bool fake_set = false;
std::int64_t fake_seconds = 0;

std::optional<std::int64_t> env_fake_seconds() {
    const char* text = std::getenv(kFakeNowEnv);
    if (text == nullptr || *text == '\0') return std::nullopt;
    const auto parsed = parse_local_time(text);
    if (!parsed) return std::nullopt;  // not a time: the real clock
    return to_seconds(*parsed);
}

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

}  // namespace

std::optional<LocalTime> parse_local_time(std::string_view text) {
    // YYYY-MM-DDTHH:MM with an optional :SS, digits exactly where shown.
    if (text.size() != 16 && text.size() != 19) return std::nullopt;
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

std::int64_t clock_seconds() {
    if (const auto fake = fake_now_seconds()) return *fake;
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
}

void pause_seconds(unsigned seconds) {
    {
        std::lock_guard lock(fake_mutex);
        if (fake_set) {
            fake_seconds += seconds;
            return;
        }
    }
    if (const auto fake = env_fake_seconds()) {
        // Moving the environment on keeps every module of the process, and any
        // child started later, on the same fake time.
        ::setenv(kFakeNowEnv, format(from_seconds(*fake + seconds)).c_str(), 1);
        return;
    }
    struct timespec left {
        static_cast<time_t>(seconds), 0
    };
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void set_fake_now(const LocalTime& time) {
    std::lock_guard lock(fake_mutex);
    fake_set = true;
    fake_seconds = to_seconds(time);
}

void clear_fake_now() {
    std::lock_guard lock(fake_mutex);
    fake_set = false;
}

}  // namespace velos
