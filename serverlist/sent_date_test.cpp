// Dates of listed files from their day numbers, with the year rule and the
// names that carry no usable timestamp.
#include <gtest/gtest.h>

#include <ostream>

#include "serverlist/sent_date.h"

namespace velxfr::srvlist {
namespace {

// One table row: day and today are days of the year, and year is the current year, not necessarily
// the one in the expected date.
struct DayCase {
    const char* name;
    int day, today, year;
    const char* date;  // "" = blank
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const DayCase& c, std::ostream* os) {
    *os << c.name;
}

class DateOfDay : public ::testing::TestWithParam<DayCase> {};

TEST_P(DateOfDay, GivesTheCalendarDate) {
    const DayCase& c = GetParam();
    // A missing date becomes the empty text, so blank and dated cases share one comparison.
    EXPECT_EQ(date_of_day(c.day, c.today, c.year).value_or(""), c.date);
}

// The last argument names each test after its case, so case names must be unique and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Days, DateOfDay,
                         ::testing::Values(DayCase{"FirstOfJanuary", 1, 40, 2025, "20250101"},
                                           DayCase{"Day360OfLastYearOnDay5", 360, 5, 2025, "20241225"},
                                           DayCase{"Day60OfALeapYear", 60, 100, 2024, "20240229"},
                                           DayCase{"Day60OfAPlainYear", 60, 100, 2025, "20250301"},
                                           DayCase{"Day366OfALeapYear", 366, 366, 2024, "20241231"},
                                           DayCase{"Day366OfAPlainYearIsBlank", 366, 366, 2025, ""},
                                           DayCase{"Day366OfLastYearWhenItWasPlainIsBlank", 366, 5, 2026, ""},
                                           DayCase{"Day0IsBlank", 0, 5, 2025, ""},
                                           DayCase{"Day999IsBlank", 999, 5, 2025, ""},
                                           DayCase{"TodayIsThisYear", 5, 5, 2025, "20250105"},
                                           DayCase{"Year2100CountsAsLeap", 60, 100, 2100, "21000229"}),
                         [](const ::testing::TestParamInfo<DayCase>& p) { return std::string(p.param.name); });

TEST(SentAt, ReadsTheFirstUTimestampOfTheName) {
    // Day 036 is not after today, 40, so the year stays 2025; less January's 31 days it is
    // February 5.
    const auto at = sent_at("'AGENCY.DATA.ABCD1234.U0361437'", 40, 2025);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->date, "20250205");
    EXPECT_EQ(at->time, "1437");
    EXPECT_FALSE(sent_at("'AGENCY.DATA.ABCD1234.D0361437'", 40, 2025));
    // Digits missing: listed with what can be read, never a wrong date.
    const auto broken = sent_at("'A.B.UXY.U03'", 40, 2025);
    // The first ".U" is the one before XY, so the day reads "XY." and the time "U03'"; neither is
    // all digits, yet a result exists.
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->date, "");
    EXPECT_EQ(broken->time, "");
    EXPECT_EQ(shown_date("20250205"), "02/05/2025");
    EXPECT_EQ(shown_time("1437"), "14:37");
    EXPECT_EQ(shown_date(""), "");
}

}  // namespace
}  // namespace velxfr::srvlist
