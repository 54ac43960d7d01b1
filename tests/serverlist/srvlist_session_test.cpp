// SRVLIST against velsim: the module loaded from the distribution folder by
// its program name, called with a logged-on handle in a folder holding
// VELXFR.CFG, its panels answered by the scripted back end. velsim lists and
// resolves names as z/OS does: a quoted pattern's names come back bare, and
// a bare name is taken behind the user's prefix.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/config_file.h"
#include "shared/config_record.h"
#include "support/env_guard.h"
#include "support/in_directory.h"
#include "support/temp_dir.h"
#include "support/velsim_server.h"
#include "velftp.h"
#include "velos/module.h"
#include "velpanels/script.h"

namespace velxfr::test {
namespace {

namespace sc = gs::script;
using SrvlistEntry = void(std::int32_t*);

// What press() takes for the two buttons of HSTVFYMP; the button of HSTDELMP is pressed by its
// label instead.
inline constexpr std::uint16_t kDelete = 1, kExit = 2;

// Each test gets its own server, folder and configuration record. The usual path is to seed files,
// run one scripted call, then check rows(), history() and the server's folder.
class ServerList : public ::testing::Test {
protected:
    // Fills the record in memory only. call_on writes it to disk, so a test can still change a
    // field before its call.
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.error();
        record = config::default_record();
        set_text(field_span(record, config::kProviderId), "ABCD1234");
        const char* names[] = {"Case", "Service", "Provider", "Income", "Voucher", "Results"};
        // The record's types count from 1 and the array from 0, hence names[t - 1].
        for (int t = 1; t <= 6; ++t) {
            set_text(field_span(record, config::description_field(t)), names[t - 1], '\0');
            // The quotes are part of the stored value: type 1 gets 'AGENCY.T1.@.#'. In the names
            // the tests expect back, the provider ID stands at the @ and the timestamp at the #,
            // as in AGENCY.T1.ABCD1234.U0050815.
            set_text(field_span(record, config::spec_field(t, config::kUploadServerName)),
                     "'AGENCY.T" + std::to_string(t) + ".@.#'");
        }
    }

    // A data set is a file of that name directly under the server's root, so tests can check a
    // deletion with a plain exists().
    void seed(const std::string& dsn) const { ASSERT_TRUE(write_file(sim.root() / dsn, "data\r\n")); }

    // One call of SRVLIST on a fresh logged-on connection, on day `now`.
    void call(std::vector<sc::Step> steps, const char* now = "2025-01-05T09:30") {
        call_on(sim, std::move(steps), now);
    }
    // Takes the server as a parameter so that a test can use one with other options; folder and
    // record stay the fixture's. Configuration, clock and current folder must be in place before
    // the module's entry runs, and the two guards hold until this function returns.
    void call_on(const VelsimServer& server, std::vector<sc::Step> steps, const char* now) {
        ASSERT_TRUE(config::rewrite_config(dir.file("VELXFR.CFG"), record).ok());
        EnvGuard clock("VELXFR_FAKE_NOW", now);
        InDirectory in(dir.path().string());
        ASSERT_TRUE(in.ok());
        (void)velftp_initialise("", 0);
        std::int32_t handle = velftp_connect("127.0.0.1", server.port(), 0, 0, 30, 0, 0);
        ASSERT_EQ(velftp_log_on(handle, "VELP001", "SECRET1", 0), 0);
        {
            // The scripted session has to exist before the module shows its first panel. The inner
            // block destroys the module first, then the session, and both are gone before the
            // connection is closed.
            sc::Session panels(std::move(steps));
            velos::Module module;
            ASSERT_TRUE(module.load_path(std::string(VELXFR_DIST_DIR) + "/SRVLIST.SO").ok());
            auto* entry = module.entry<SrvlistEntry>("SRVLIST");
            ASSERT_NE(entry, nullptr);
            // The module gets the address of the handle, not its value, as SrvlistEntry requires.
            entry(&handle);
            EXPECT_FALSE(panels.failed()) << panels.error() << "\n" << panels.transcript();
            // Steps left over mean that the module returned early, which panels.failed() alone
            // need not show.
            EXPECT_EQ(panels.steps_left(), 0u) << panels.transcript();
            // Kept in the fixture because the session ends with this block; rows() reads it
            // afterwards. Each call replaces the record of the one before.
            seen = panels.record();
        }
        (void)velftp_disconnect(handle);
        velftp_release();
    }

    // The rows of the n-th wait of HSTVFYMP.
    std::vector<std::string> rows(std::size_t nth = 0) const {
        // Points into seen, so it is valid only while seen is unchanged, which holds within this
        // const method.
        std::vector<const sc::Entry*> waits;
        for (const auto& e : seen)
            if (e.kind == sc::EntryKind::show && e.panel == "HSTVFYMP" && e.function == 0) waits.push_back(&e);
        std::vector<std::string> out;
        // nth counts from 0. Too few waits or a wait without a list give no rows, the same as an
        // empty list; the script's own steps are what prove that the panel was shown.
        if (nth >= waits.size() || waits[nth]->lists.empty()) return out;
        for (const auto& r : waits[nth]->lists.front().rows) out.push_back(r.text);
        return out;
    }
    // A log that was never written reads as "", so tests can compare with that to show that
    // nothing was logged.
    std::string history() const { return read_file(dir / "VELXFR-H.LOG").value_or(""); }

    VelsimServer sim{{"--user", "VELP001:SECRET1", "--zos-prefix"}};
    TempDir dir{"srvlist"};
    config::Record record{};
    std::vector<sc::Entry> seen;
};

// A blank date leaves its separators in place: "Case", "", "1000" begins as "Case |  | 1000 | ".
std::string row(const char* description, const char* date, const char* time, const std::string& name) {
    // Columns as the transcript shows them: trailing blanks cut.
    return std::string(description) + " | " + date + " | " + time + " | " + name;
}

TEST_F(ServerList, NoFilesGiveAnEmptyListAndDeleteWithoutASelectionIsRefused) {
    // The refusal leads back to the same panel, so the script needs a second HSTVFYMP step to
    // leave it.
    call({sc::panel("HSTVFYMP").expect(1, "000000000").press(kDelete),
          sc::message(gs::Reply::ok).with_style("30").with_text("A File has not been selected for deletion!"),
          sc::panel("HSTVFYMP").press(kExit)});
    EXPECT_TRUE(rows().empty());
}

TEST_F(ServerList, ListsTimestampedFilesWithTheYearRuleAndSkipsNamesWithoutU) {
    seed("AGENCY.T1.ABCD1234.U3601200");  // day 360 of last year, seen on day 5
    seed("AGENCY.T1.ABCD1234.U0050815");  // today
    seed("AGENCY.T2.ABCD1234.PLAIN");     // sent without a timestamp
    seed("AGENCY.T2.OTHER001.U0050815");  // another provider's
    seed("AGENCY.T6.ABCD1234.U0010000");  // type 6 through its place holder
    call({sc::panel("HSTVFYMP").press(kExit)});
    // The name holds U, three digits for the day of the year and four for the time. Day 360 lies
    // after today's day 5, so it falls in 2024, a leap year, where it is December 25. Within a
    // type the rows come in name order, not in the order seeded.
    EXPECT_EQ(rows(), (std::vector<std::string>{row("Case", "20250105", "0815", "AGENCY.T1.ABCD1234.U0050815"),
                                                row("Case", "20241225", "1200", "AGENCY.T1.ABCD1234.U3601200"),
                                                row("Results", "20250101", "0000", "AGENCY.T6.ABCD1234.U0010000")}));
}

TEST_F(ServerList, Day60OfALeapYearIsFebruary29AndImpossibleDaysAreBlank) {
    seed("AGENCY.T1.ABCD1234.U0601000");
    seed("AGENCY.T1.ABCD1234.U0001000");
    seed("AGENCY.T1.ABCD1234.U3671000");
    call({sc::panel("HSTVFYMP").press(kExit)}, "2024-06-01T10:00");
    // 31 days of January and 29 of February make day 60 February 29. Days 000 and 367 exist in no
    // year, so their dates are blank, but the files are still listed with their times.
    EXPECT_EQ(rows(), (std::vector<std::string>{row("Case", "", "1000", "AGENCY.T1.ABCD1234.U0001000"),
                                                row("Case", "20240229", "1000", "AGENCY.T1.ABCD1234.U0601000"),
                                                row("Case", "", "1000", "AGENCY.T1.ABCD1234.U3671000")}));
}

TEST_F(ServerList, OnlyTheFirstHundredFilesAreListed) {
    for (int i = 0; i < 101; ++i) {
        char name[40];
        // The counter fills the time digits, which makes all 101 names distinct while the days
        // cycle through 001 to 005. The digits need not form real times, as only the number of
        // rows is checked.
        std::snprintf(name, sizeof name, "AGENCY.T1.ABCD1234.U%03d%04d", 1 + i % 5, i);
        seed(name);
    }
    call({sc::panel("HSTVFYMP").press(kExit)}, "2025-03-01T10:00");
    EXPECT_EQ(rows().size(), 100u);
}

TEST_F(ServerList, ABlankTypeThreeDescriptionStopsTheWalk) {
    set_text(field_span(record, config::description_field(3)), "");
    seed("AGENCY.T2.ABCD1234.U0010000");
    seed("AGENCY.T4.ABCD1234.U0010000");
    call({sc::panel("HSTVFYMP").press(kExit)});
    // Type 4 still has its description and pattern, yet its file is missing: the blank description
    // ends the walk rather than skipping type 3 alone.
    EXPECT_EQ(rows(), (std::vector<std::string>{row("Service", "20250101", "0000", "AGENCY.T2.ABCD1234.U0010000")}));
}

TEST_F(ServerList, ADeletionRemovesTheDataSetLogsItAndRebuildsTheList) {
    seed("AGENCY.T1.ABCD1234.U3601200");
    seed("AGENCY.T2.ABCD1234.U0010000");
    // The first row is the type 1 file. Deleting takes the list, the HSTDELMP panel and a yes to
    // the question, after which the list is shown again.
    call({sc::panel("HSTVFYMP").select(1, 1).press(kDelete), sc::panel("HSTDELMP").press("&Ok"),
          sc::message(gs::Reply::yes).with_style("24").with_text("Are you sure you want to delete this file"),
          sc::panel("HSTVFYMP").press(kExit)});
    EXPECT_FALSE(std::filesystem::exists(sim.root() / "AGENCY.T1.ABCD1234.U3601200"));
    EXPECT_TRUE(std::filesystem::exists(sim.root() / "AGENCY.T2.ABCD1234.U0010000"));
    // rows(1) is the second showing of the list, built after the deletion.
    EXPECT_EQ(rows(1), (std::vector<std::string>{row("Service", "20250101", "0000", "AGENCY.T2.ABCD1234.U0010000")}));
    // The first line carries the time of the deletion, from the faked clock. The second carries
    // the file's own timestamp, so day 360 appears as 12/25/2024.
    EXPECT_EQ(history(),
              "Transaction: DELETION       Date: 01/05/2025  Time: 09:30\r\n"
              "  Case file submitted on 12/25/2024 at 12:00\r\n"
              "  deleted from FTP Server!\r\n\r\n\r\n");
}

TEST_F(ServerList, AFortyFourCharacterNameIsListedWholeAndDeleted) {
    // 44 characters, the most a data set name holds; 46 with its quotes.
    const std::string name = "AGENCY.T1.ABCD1234.U0021030.SECOND.PART.XYZ1";
    // Guards the literal above: a shorter name would pass the test without reaching the limit.
    ASSERT_EQ(name.size(), 44u);
    seed(name);
    call({sc::panel("HSTVFYMP").select(1, 1).press(kDelete), sc::panel("HSTDELMP").press("&Ok"),
          sc::message(gs::Reply::yes), sc::panel("HSTVFYMP").press(kExit)});
    // Only the seven digits after the U make the date and time: day 002 at 10:30. The qualifiers
    // behind them stay in the name.
    EXPECT_EQ(rows(0), (std::vector<std::string>{row("Case", "20250102", "1030", name)}));
    EXPECT_TRUE(rows(1).empty());
    EXPECT_FALSE(std::filesystem::exists(sim.root() / name));
}

TEST_F(ServerList, AnswerNoOrARefusedDeletionChangesNothing) {
    seed("AGENCY.T1.ABCD1234.U0010000");
    call({sc::panel("HSTVFYMP").select(1, 1).press(kDelete), sc::panel("HSTDELMP").press("&Ok"),
          sc::message(gs::Reply::no), sc::panel("HSTVFYMP").press(kExit)});
    EXPECT_TRUE(std::filesystem::exists(sim.root() / "AGENCY.T1.ABCD1234.U0010000"));

    // A second server that answers DELE with 550, so the user's yes goes through and the deletion
    // fails at the server.
    VelsimServer refusing{{"--user", "VELP001:SECRET1", "--zos-prefix", "--refuse", "DELE:550"}};
    ASSERT_TRUE(refusing.ok()) << refusing.error();
    // Written directly because seed() puts files under the fixture's own server.
    ASSERT_TRUE(write_file(refusing.root() / "AGENCY.T1.ABCD1234.U0010000", "data\r\n"));
    call_on(refusing,
            {sc::panel("HSTVFYMP").select(1, 1).press(kDelete), sc::panel("HSTDELMP").press("&Ok"),
             sc::message(gs::Reply::yes),
             sc::message(gs::Reply::ok).with_style("30").with_text("Error Deleting File from FTP Server!"),
             sc::panel("HSTVFYMP").press(kExit)},
            "2025-01-05T09:30");
    EXPECT_TRUE(std::filesystem::exists(refusing.root() / "AGENCY.T1.ABCD1234.U0010000"));
    // The file is still in the list shown after the error message.
    EXPECT_EQ(rows(1).size(), 1u);
    // Both calls ran in the same folder, so this covers the answer no as well as the refused
    // deletion.
    EXPECT_EQ(history(), "");
}

}  // namespace
}  // namespace velxfr::test
