// The gauge core with the statistics, the NOOP and the clock in the test's
// hands; TRANSDLG drawn by the scripted panel back end.
#include "statuscallback/gauge.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "shared/panels/transdlg.h"
#include "shared/status_record.h"
#include "velpanels/script.h"

namespace velxfr::gauge {
namespace {

using Record = std::array<char, status::kSize>;

Record make_record(char direction, std::string_view description, char show = '1', std::uint16_t count = 0) {
    Record r{};
    r[status::kDirection.offset] = direction;
    set_text(field_span(r, status::kDescription), description, '\0');
    r[status::kShowFlag.offset] = show;
    status::set_keep_alive_count(r, count);
    return r;
}

// The library's side of one transfer: what the next statistics call reports
// and which calls sent a NOOP.
struct FakeTransfer {
    Statistics stats;
    bool fails = false;
    int statistics_calls = 0;
    int calls = 0;
    std::vector<int> noop_calls;  // numbers of the calls (from 1) that sent one

    Actions actions() {
        return Actions{
            [this](Statistics& out) {
                ++statistics_calls;
                ++calls;
                if (fails) return false;
                out = stats;
                return true;
            },
            [this] { noop_calls.push_back(calls); },
            show_transdlg,
        };
    }
    void call_at(Record& r, std::uint32_t elapsed) {
        stats.elapsed_seconds = elapsed;
        on_transfer_event(r, actions());
    }
};

class Xfrgauge : public ::testing::Test {
protected:
    std::vector<const gs::script::Entry*> shows() const { return panels_.shows("TRANSDLG"); }
    const gs::script::Entry& last_show() const {
        const auto s = shows();
        EXPECT_FALSE(s.empty());
        return *s.back();
    }

    gs::script::Session panels_{{}};
    FakeTransfer transfer_;
};

TEST_F(Xfrgauge, GaugeShowsRoundedPercentOnTransDlg) {
    const struct {
        std::uint32_t transferred, total;
        const char* gauge;
    } cases[] = {
        {0, 0, "100"},  // an empty file is complete
        {1, 3, "033"},  // per-mille 333
        {2, 3, "067"},  // per-mille 666, half up
        {0, 500, "000"},
        {4, 1000, "000"},                   // per-mille 4 rounds down
        {5, 1000, "001"},                   // per-mille 5 rounds up
        {4294967295u, 4294967295u, "100"},  // needs the 64-bit product
        {1, 4294967295u, "000"},
        {900, 300, "100"},  // more than expected stays at 100
    };
    Record r = make_record('1', "Case");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.transferred) + " of " + std::to_string(c.total));
        transfer_.stats = {c.total, c.transferred, 0, 0};
        on_transfer_event(r, transfer_.actions());
        const auto& shown = last_show();
        EXPECT_EQ(shown.function, gs::kShowAndReturn);
        EXPECT_EQ(shown.field(panels::kTransDlgGauge), c.gauge);
    }
    EXPECT_EQ(shows().size(), std::size(cases));
    EXPECT_FALSE(panels_.failed()) << panels_.error();
}

TEST_F(Xfrgauge, KeepAliveEvery120SecondsRestartsWithTheNextFile) {
    Record r = make_record('1', "Case");
    // A 250-second transfer with a call every 10 seconds: calls 1 to 26 at 0..250 s.
    for (std::uint32_t t = 0; t <= 250; t += 10) transfer_.call_at(r, t);
    EXPECT_EQ(transfer_.noop_calls, (std::vector<int>{13, 25}));  // at 120 s and 240 s
    EXPECT_EQ(status::keep_alive_count(r), 2);

    // The engine clears the count before the next file; its clock starts again.
    status::set_keep_alive_count(r, 0);
    transfer_.noop_calls.clear();
    for (std::uint32_t t = 0; t <= 130; t += 10) transfer_.call_at(r, t);
    EXPECT_EQ(transfer_.noop_calls, (std::vector<int>{26 + 13}));
    EXPECT_EQ(status::keep_alive_count(r), 1);
}

TEST_F(Xfrgauge, LongGapSendsOneNoopPerCallUntilCaughtUp) {
    Record r = make_record('2', "Results");
    transfer_.call_at(r, 5);
    for (int i = 0; i < 7; ++i) transfer_.call_at(r, 610 + static_cast<std::uint32_t>(i));  // 5 due
    EXPECT_EQ(transfer_.noop_calls, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(status::keep_alive_count(r), 5);
    EXPECT_EQ(shows().size(), 8u);  // the panel is refreshed on every call all the same
}

TEST_F(Xfrgauge, LineOneFollowsDirectionAndDescription) {
    const struct {
        char direction;
        std::string_view description;
        const char* line1;
    } cases[] = {
        {'1', "Case File", "Transferring Case File file to VEL..."},
        {'2', "Case File", "Receiving Case File file from VEL..."},
        {'1', std::string_view("\0Case", 5), "Transferring  file to VEL..."},  // NUL first: two blanks
        {'2', std::string_view("\0", 1), "Receiving  file from VEL..."},
        {'3', "Case File", ""},
        {' ', "Case File", ""},
        {'1', "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",  // all 30 characters, no NUL
         "Transferring ABCDEFGHIJKLMNOPQRSTUVWXYZ0123 file to VEL..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line1);
        Record r = make_record(c.direction, c.description);
        on_transfer_event(r, transfer_.actions());
        EXPECT_EQ(last_show().field(panels::kTransDlgLine1), c.line1);
    }
}

TEST_F(Xfrgauge, LineTwoShowsBothCountsRightAlignedAndGrouped) {
    const struct {
        std::uint32_t transferred, total;
        const char* line2;
    } cases[] = {
        {0, 1234567, "            0 bytes of     1,234,567 bytes transferred..."},
        {999, 1000, "          999 bytes of         1,000 bytes transferred..."},
        {4294967295u, 4294967295u, "4,294,967,295 bytes of 4,294,967,295 bytes transferred..."},
    };
    Record r = make_record('1', "Case");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line2);
        transfer_.stats = {c.total, c.transferred, 0, 0};
        on_transfer_event(r, transfer_.actions());
        EXPECT_EQ(last_show().field(panels::kTransDlgLine2), c.line2);
    }
    EXPECT_EQ(bytes_line(0, 0).size(), 57u);  // fits the 75-character line
}

TEST_F(Xfrgauge, ShowFlagOtherThanOneStopsAfterTheStatistics) {
    for (const char flag : {'0', ' ', '\0', '2'}) {
        SCOPED_TRACE(static_cast<int>(flag));
        Record r = make_record('1', "Case", flag, 0);
        transfer_.statistics_calls = 0;
        transfer_.call_at(r, 500);  // four NOOPs would be due
        EXPECT_EQ(transfer_.statistics_calls, 1);
        EXPECT_EQ(status::keep_alive_count(r), 0);
    }
    EXPECT_TRUE(transfer_.noop_calls.empty());
    EXPECT_TRUE(panels_.record().empty());
}

TEST_F(Xfrgauge, StatisticsErrorReturnsAtOnce) {
    Record r = make_record('1', "Case");
    const Record before = r;
    transfer_.fails = true;
    transfer_.call_at(r, 500);
    EXPECT_EQ(r, before);
    EXPECT_TRUE(transfer_.noop_calls.empty());
    EXPECT_TRUE(panels_.record().empty());
}

}  // namespace
}  // namespace velxfr::gauge
