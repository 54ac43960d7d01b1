// When a listed file was sent, read from its name: the upload timestamp
// ".U" + day of the year (3 digits) + hour and minute (4 digits).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velxfr::srvlist {

struct SentAt {
    // YYYYMMDD; empty when the day is 0, past the end of its year, or not
    // digits (a wrong date would be worse than none).
    std::string date;
    std::string time;  // HHMM; empty when not digits
};

// The calendar date of day `day` of the year a file was sent: this year, or
// the year before when the day lies after today's. Every year divisible by 4
// has a February 29. Nothing for a day of 0 or past that year's end.
[[nodiscard]] std::optional<std::string> date_of_day(int day, int today, int this_year);

// Nothing when the name holds no ".U": the file was not sent with a timestamp.
[[nodiscard]] std::optional<SentAt> sent_at(std::string_view name, int today, int this_year);

// "YYYYMMDD" -> "MM/DD/YYYY", "HHMM" -> "HH:MM"; empty stays empty.
[[nodiscard]] std::string shown_date(std::string_view yyyymmdd);
[[nodiscard]] std::string shown_time(std::string_view hhmm);

}  // namespace velxfr::srvlist
