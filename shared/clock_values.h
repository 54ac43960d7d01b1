// Clock values taken once when the engine starts, computed from a local
// date and time the caller reads (the engine reads the clock through the
// platform layer, so tests can set it).
#pragma once

#include <string>

namespace velxfr::clock {

struct LocalTime {
    int year = 0;    // e.g. 2026
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
    int hour = 0;    // 0 to 23
    int minute = 0;  // 0 to 59
};

// Sum of the lengths of the months before this one, plus 1 when the year is
// divisible by 4 and the month is after February, plus the day. There is no
// century rule: 2100 counts as a leap year. A month outside 1 to 12 is taken
// as the nearest of them.
[[nodiscard]] int day_of_year(const LocalTime& t) noexcept;

struct Values {
    std::string date;           // MM/DD/YYYY (10)
    std::string time;           // HH:MM (5, 24-hour clock)
    std::string backup_suffix;  // "_" MMDDYYYY "@" HHMM ".RSLT" (19)
    std::string qualifier;      // "U" + day of year (3) + HHMM (8); the "#" of server file names
    int day_of_year = 0;
};

// Every number is written with its fixed width; a value too large for it
// keeps its low digits, so the widths always hold.
[[nodiscard]] Values make_values(const LocalTime& t);

}  // namespace velxfr::clock
