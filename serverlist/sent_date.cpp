/*
 * Works out when a file was sent from the digits in its name, and puts the result into display
 * form. sent_at cuts out the day and time, checks them, and hands the day number to date_of_day;
 * the two shown functions format what comes back. A part that cannot be read travels on as an
 * empty string.
 */
#include "serverlist/sent_date.h"

#include <array>
#include <cstdint>

#include "shared/fixed_width.h"

namespace velxfr::srvlist {
namespace {

constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool digits(std::string_view s) {
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

int number(std::string_view s) {
    int n = 0;
    for (const char c : s) n = n * 10 + (c - '0');
    return n;
}

}  // namespace

std::optional<std::string> date_of_day(int day, int today, int this_year) {
    // Day 360 seen on day 5 of 2025 is taken as 2024's, and the leap test below must use that
    // chosen year.
    const int year = day > today ? this_year - 1 : this_year;
    const bool leap = year % 4 == 0;
    int before = 0;
    for (int month = 1; month <= 12; ++month) {
        const int length = kMonthDays[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0);
        if (day >= 1 && day <= before + length) {
            return digits_text(static_cast<std::uint64_t>(year % 10000), 4) +
                   digits_text(static_cast<std::uint64_t>(month), 2) +
                   digits_text(static_cast<std::uint64_t>(day - before), 2);
        }
        before += length;
    }
    return std::nullopt;
}

std::optional<SentAt> sent_at(std::string_view name, int today, int this_year) {
    const std::size_t mark = name.find(".U");
    if (mark == std::string_view::npos) return std::nullopt;
    const std::string_view day = name.substr(mark + 2, 3);
    // substr throws when its start lies past the end, which mark + 5 can do in a short name; mark
    // + 2 cannot, since ".U" was found.
    const std::string_view time = name.substr(std::min(name.size(), mark + 5), 4);
    SentAt at;
    if (day.size() == 3 && digits(day)) at.date = date_of_day(number(day), today, this_year).value_or("");
    if (time.size() == 4 && digits(time)) at.time = std::string(time);
    return at;
}

std::string shown_date(std::string_view yyyymmdd) {
    if (yyyymmdd.size() != 8) return {};
    return std::string(yyyymmdd.substr(4, 2)) + "/" + std::string(yyyymmdd.substr(6, 2)) + "/" +
           std::string(yyyymmdd.substr(0, 4));
}

std::string shown_time(std::string_view hhmm) {
    if (hhmm.size() != 4) return {};
    return std::string(hhmm.substr(0, 2)) + ":" + std::string(hhmm.substr(2, 2));
}

}  // namespace velxfr::srvlist
