/*
 * Checks the wording of the summary lines, the count-table entries and the reset between groups.
 * Some tests set the counters of a PassState by hand; others count fixture records first. Those
 * that call summarise_group() work on a Group, which holds the summary text and call record it
 * writes to and reads both back.
 */
#include "verify/summary.h"

#include <gtest/gtest.h>

#include <string>

#include "verify/test_fixture.h"

namespace velxfr::fileaud {
namespace {

using test::records;

// `text` must have at least eight characters; just the first eight are used.
DateKey key(std::string_view text) {
    DateKey k{};
    std::copy_n(text.begin(), k.size(), k.begin());
    return k;
}

// Starts with an empty count table and a summary of NULs, so the first line lands at the start of
// the text. rec() points into `call`, which must not be resized while such a span is in use.
// text() returns the whole buffer when no NUL is left.
struct Group {
    std::string call = test::call_record('2', 1, "/x", "F", 0);
    std::string summary = std::string(kSummarySize, '\0');
    verifyrec::Span rec() { return verifyrec::Span(call.data(), verifyrec::kSize); }
    std::string text() const { return summary.substr(0, summary.find('\0')); }
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        // Table entries are numbered from 1, unlike the vector they go into.
        for (int i = 1; i <= verifyrec::entries_in_use(rec()); ++i)
            out.emplace_back(call.substr(verifyrec::count_entry_field(i).offset, countentry::kSize));
        return out;
    }
};

TEST(Summary, LineExamples) {
    PassState s;
    s.date_key = key("20100315");
    s.classes[0] = 12;
    EXPECT_EQ(group_lines(*layout_of(1), s), "  (    12 Demographic records submitted to VEL on 03/15/2010)\r\n");
    // The second class has no records and so adds no line.
    s.classes = {1500, 0};
    EXPECT_EQ(group_lines(*layout_of(2), s), "  ( 1,500 Service Reporting records submitted to VEL on 03/15/2010)\r\n");
    // Layout 3 has no classes: the line takes detail_count at width 7 and ignores the class
    // counters still set from above.
    s.detail_count = 1234;
    EXPECT_EQ(group_lines(*layout_of(3), s), "  (  1,234 data records submitted to VEL on 03/15/2010)\r\n");
}

TEST(Summary, CaseGroupAddsLinesAndEntriesInLabelOrderThenResets) {
    Group g;
    PassState s;
    s.date_key = key("20100315");
    const Layout& L = *layout_of(1);
    // B is counted before A, yet A must come first in the output. The four X records belong to no
    // class: they raise detail_count to 19 but show up in neither the lines nor the entries.
    for (const auto& r : records(1, "B *3\nA *12\nX *4")) s.count_detail(L, r);
    summarise_group(L, s, g.summary, g.rec());
    EXPECT_EQ(g.text(),
              "  (    12 Demographic records submitted to VEL on 03/15/2010)\r\n"
              "  (     3 Guardian records submitted to VEL on 03/15/2010)\r\n");
    EXPECT_EQ(g.entries(), (std::vector<std::string>{"03/15/2010A000012", "03/15/2010B000003"}));
    EXPECT_EQ(s.detail_count, 0u);
    EXPECT_EQ(s.classes, (std::array<std::uint64_t, kMaxClasses>{}));
}

TEST(Summary, CaseGroupOfOtherTagsAddsNothing) {
    Group g;
    PassState s;
    s.date_key = key("20100315");
    for (const auto& r : records(1, "X *2\nZ")) s.count_detail(*layout_of(1), r);
    summarise_group(*layout_of(1), s, g.summary, g.rec());
    EXPECT_EQ(g.text(), "");
    EXPECT_TRUE(g.entries().empty());
}

TEST(Summary, DataGroupReportsEvenZeroAndBlankDate) {
    Group g;
    PassState s;
    s.date_key = key("20100315");
    summarise_group(*layout_of(3), s, g.summary, g.rec());
    // The second group goes behind the first in the same text and table. Its date keeps the
    // slashes, so the columns of the entry do not shift.
    s.date_key = kBlankDate;
    summarise_group(*layout_of(5), s, g.summary, g.rec());
    EXPECT_EQ(g.text(),
              "  (      0 data records submitted to VEL on 03/15/2010)\r\n"
              "  (      0 data records submitted to VEL on   /  /    )\r\n");
    EXPECT_EQ(g.entries(), (std::vector<std::string>{"03/15/2010 000000", "  /  /     000000"}));
}

TEST(Summary, FullTableStillGetsLines) {
    Group g;
    PassState s;
    s.date_key = key("20100315");
    // Groups 0 to 51 are two more than the table takes, so its last entry holds 49. A line is 57
    // characters, and 52 of them make 2964, well within the 5000 of the summary.
    for (int i = 0; i < 52; ++i) {
        s.detail_count = static_cast<std::uint64_t>(i);
        summarise_group(*layout_of(4), s, g.summary, g.rec());
    }
    EXPECT_EQ(verifyrec::entries_in_use(g.rec()), 50);
    EXPECT_EQ(g.entries().back(), "03/15/2010 000049");
    EXPECT_NE(g.text().find("     51 data records"), std::string::npos);
}

// Counts beyond the pictures' digits widen the line rather than lose their
// high digits, so the line says what the count table and the CSV log say.
TEST(Summary, EditedCountsWidenRatherThanDropDigits) {
    // The values sit on both sides of each limit: 99999 is the last to fit width 6, 999999 the
    // last to fit width 7. 1000000 goes straight to nine characters, as width 8 still holds six
    // digits.
    const struct {
        std::uint64_t value;
        std::size_t width;
        std::string_view text;
    } cases[] = {
        {0, 6, "     0"},          {99999, 6, "99,999"},   {100000, 6, "100,000"},
        {1234567, 6, "1,234,567"}, {999999, 7, "999,999"}, {1000000, 7, "1,000,000"},
    };
    for (const auto& c : cases) EXPECT_EQ(edited_count(c.value, c.width), c.text) << c.value;

    PassState s;
    s.date_key = key("20100315");
    s.classes[0] = 100000;  // Demographic
    EXPECT_EQ(group_lines(*layout_of(1), s), "  (100,000 Demographic records submitted to VEL on 03/15/2010)\r\n");
    Group g;
    add_count_entries(*layout_of(1), s, g.rec());
    EXPECT_EQ(g.entries(), (std::vector<std::string>{"03/15/2010A100000"}));
}

TEST(Summary, LinesThatDoNotFitAreCutAtTheEndOfTheText) {
    Group g;
    // Leaves room for ten characters, of which the line's first ten fill all.
    std::fill(g.summary.begin(), g.summary.end() - 10, 'x');
    PassState s;
    s.date_key = key("20100315");
    summarise_group(*layout_of(3), s, g.summary, g.rec());
    EXPECT_EQ(g.summary.substr(kSummarySize - 10), "  (      0");  // no NUL left
    // A full text must not keep the group out of the count table.
    EXPECT_EQ(g.entries().size(), 1u);                             // the entry still goes in
}

}  // namespace
}  // namespace velxfr::fileaud
