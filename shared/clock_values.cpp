/*
 * Turns one local date and time into fixed-width strings; the day of the year is worked out first
 * because the qualifier is built from it.
 */
#include "shared/clock_values.h"

#include <algorithm>
#include <cstdint>

#include "shared/fixed_width.h"

namespace velxfr::clock {

namespace {

constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// A negative value becomes zero here, since the cast to unsigned would turn it into a huge number.
std::string two(int v) {
    return digits_text(static_cast<std::uint64_t>(std::max(v, 0)), 2);
}
std::string four(int v) {
    return digits_text(static_cast<std::uint64_t>(std::max(v, 0)), 4);
}

}  // namespace

int day_of_year(const LocalTime& t) noexcept {
    const int month = std::clamp(t.month, 1, 12);
    int days = 0;
    for (int m = 1; m < month; ++m) days += kMonthLengths[m - 1];
    // 1 March 2024 gives 31 + 28 + 1 + 1 = 61.
    if (t.year % 4 == 0 && month > 2) days += 1;
    return days + t.day;
}

Values make_values(const LocalTime& t) {
    Values v;
    v.date = two(t.month) + "/" + two(t.day) + "/" + four(t.year);
    v.time = two(t.hour) + ":" + two(t.minute);
    v.backup_suffix = "_" + two(t.month) + two(t.day) + four(t.year) + "@" + two(t.hour) + two(t.minute) + ".RSLT";
    v.day_of_year = day_of_year(t);
    v.qualifier =
        "U" + digits_text(static_cast<std::uint64_t>(std::max(v.day_of_year, 0)), 3) + two(t.hour) + two(t.minute);
    return v;
}

}  // namespace velxfr::clock
