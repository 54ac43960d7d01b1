// SRVLIST against hostile or mainframe-shaped listings: one table, each case
// a scripted server, the rows the user sees, the DELE the server receives
// (if any), the history log's deletion entry, and how long it may take.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "shared/config_file.h"
#include "shared/config_record.h"
#include "support/env_guard.h"
#include "support/in_directory.h"
#include "support/scripted_ftp_server.h"
#include "support/temp_dir.h"
#include "velftp.h"
#include "velos/module.h"
#include "velpanels/script.h"

namespace velxfr::test {
namespace {

namespace sc = gs::script;
using SrvlistEntry = void(std::int32_t*);

// Runs the SRVLIST entry of the built module against a scripted FTP server and scripted panel
// input, once for each row of a case table. From a row, server_steps makes the server's replies
// and panel_steps the user's key presses; both branch on the same Deletion value, so they must
// change together. The test itself connects and logs on through velftp and hands the module that
// open handle. Afterwards it compares the rows shown, the DELE lines received, the history log and
// the elapsed time with the row.
constexpr int kTimeout = 2;  // seconds, the session's time-out
constexpr std::uint16_t kDelete = 1, kExit = 2;
// 44 characters, the longest data set name.
const std::string k44 = "AGENCY.T1.ABCD1234.U0021030.SECOND.PART.XYZ1";

// A stalled listing gets its 150 but no end of data, so only the client's own time-out can finish
// it.
enum class Listing { data, stall };
enum class Deletion { none, accepted, refused };

struct SrvlistFault {
    const char* name;
    Listing listing;
    std::string names;              // the NLST data
    std::vector<std::string> rows;  // the names HSTVFYMP shows, in order
    Deletion deletion;              // of row 1
    std::string dele;               // the DELE line the server must receive
    // Counted in units of kTimeout; the test adds one second of slack.
    double max_timeouts;
};

void PrintTo(const SrvlistFault& c, std::ostream* os) {
    *os << c.name;
}

// Server names may come bare or in quotes; rows holds them bare, and the DELE line has them quoted
// again. In the hostile case the first four lines must be dropped and only the fifth shown.
// "\x01U" is one control character followed by U, because a hex escape ends at the first character
// that is no hex digit.
std::vector<SrvlistFault> cases() {
    return {
        {"zos_lists_bare_names_delete_quotes_them",
         Listing::data,
         "AGENCY.T1.ABCD1234.U0011200\r\n",
         {"AGENCY.T1.ABCD1234.U0011200"},
         Deletion::accepted,
         "DELE 'AGENCY.T1.ABCD1234.U0011200'",
         1},
        {"quoted_44_character_name_whole",
         Listing::data,
         "'" + k44 + "'\r\n",
         {k44},
         Deletion::accepted,
         "DELE '" + k44 + "'",
         1},
        {"hostile_names_left_out",
         Listing::data,
         "'AGENCY.T1.ABCD1234.U0011200' DELE 'SYS1.X'\r\n"  // a quote inside
         "'" +
             k44 +
             "X'\r\n"                               // 45 characters
             "AGENCY.T1.ABCD1234.U001 1200\r\n"     // a blank
             "AGENCY.T1.ABCD1234.\x01U0011200\r\n"  // a control character
             "'AGENCY.T1.ABCD1234.U0021300'\r\n",
         {"AGENCY.T1.ABCD1234.U0021300"},
         Deletion::none,
         "",
         1},
        {"refused_delete_changes_nothing",
         Listing::data,
         "'AGENCY.T1.ABCD1234.U0011200'\r\n",
         {"AGENCY.T1.ABCD1234.U0011200"},
         Deletion::refused,
         "DELE 'AGENCY.T1.ABCD1234.U0011200'",
         1},
        {"listing_stalls", Listing::stall, "", {}, Deletion::none, "", 1.5},
    };
}

std::vector<ScriptStep> server_steps(const SrvlistFault& c) {
    const ScriptStep epsv = ScriptStep::passive("EPSV", "229 Extended Passive Mode (|||%PORT%|)\r\n");
    std::vector<ScriptStep> steps{{"USER", "331 Password\r\n"}, {"PASS", "230 In\r\n"}, epsv};
    if (c.listing == Listing::stall) {
        steps.push_back(ScriptStep::hang_data("NLST", "150 List started OK\r\n"));
        return steps;
    }
    // The pattern comes from the test's configuration: 'AGENCY.T1.@.#' with provider id ABCD1234
    // must reach the server as 'AGENCY.T1.ABCD1234.*'.
    steps.push_back(ScriptStep::download("NLST 'AGENCY.T1.ABCD1234.*'", "125 List started OK\r\n", c.names,
                                         "250 List completed\r\n"));
    // After a successful delete the module lists again, which takes a fresh EPSV; the 550 answer
    // makes that second list empty.
    if (c.deletion == Deletion::accepted) {
        steps.push_back({"DELE", "250 deleted.\r\n"});
        steps.push_back(epsv);
        steps.push_back({"NLST", "550 No data sets found.\r\n"});
    }
    // No second listing follows a refusal. The 600 filler characters send a long reply through the
    // error path.
    if (c.deletion == Deletion::refused)
        steps.push_back({"DELE", "550-DELE fails: data set is in use\r\n550 " + std::string(600, 'w') + "\r\n"});
    return steps;
}

std::vector<sc::Step> panel_steps(const SrvlistFault& c) {
    if (c.deletion == Deletion::none) return {sc::panel("HSTVFYMP").press(kExit)};
    // Deleting takes two confirmations: Ok on HSTDELMP, then yes to a message.
    std::vector<sc::Step> steps{sc::panel("HSTVFYMP").select(1, 1).press(kDelete), sc::panel("HSTDELMP").press("&Ok"),
                                sc::message(gs::Reply::yes)};
    if (c.deletion == Deletion::refused)
        steps.push_back(sc::message(gs::Reply::ok).with_style("30").with_text("Error Deleting File from FTP Server!"));
    steps.push_back(sc::panel("HSTVFYMP").press(kExit));
    return steps;
}

// The names in the rows of HSTVFYMP's first wait (the last column).
std::vector<std::string> shown_names(const std::vector<sc::Entry>& seen) {
    std::vector<std::string> names;
    for (const auto& e : seen) {
        if (e.kind != sc::EntryKind::show || e.panel != "HSTVFYMP" || e.function != 0) continue;
        // A row's name is the text after its last " | ", so each row must contain that separator.
        if (!e.lists.empty())
            for (const auto& r : e.lists.front().rows) names.push_back(r.text.substr(r.text.rfind(" | ") + 3));
        break;
    }
    return names;
}

class SrvlistFaultTable : public ::testing::TestWithParam<SrvlistFault> {};

TEST_P(SrvlistFaultTable, ShowsAndDeletesOnlyWholeDataSetNamesWithinItsBound) {
    const SrvlistFault& c = GetParam();
    ScriptedFtpServer server("220 Ready\r\n", server_steps(c));
    ASSERT_TRUE(server.ok());
    TempDir dir("srvlist-fault");
    config::Record record = config::default_record();
    set_text(field_span(record, config::kProviderId), "ABCD1234");
    set_text(field_span(record, config::description_field(1)), "Case", '\0');
    set_text(field_span(record, config::spec_field(1, config::kUploadServerName)), "'AGENCY.T1.@.#'");
    ASSERT_TRUE(config::rewrite_config(dir.file("VELXFR.CFG"), record).ok());
    EnvGuard clock("VELXFR_FAKE_NOW", "2025-01-05T09:30");
    // The configuration lies in dir and the history log is read from there, so dir must be the
    // working directory before the entry runs.
    InDirectory in(dir.path().string());
    ASSERT_TRUE(in.ok());

    (void)velftp_initialise("", 0);
    std::int32_t handle = velftp_connect("127.0.0.1", server.port(), 0, 0, kTimeout, 0, 0);
    ASSERT_EQ(velftp_log_on(handle, "VELT001", "SECRET1", 0), 0);
    std::vector<sc::Entry> seen;
    double took = 0;
    {
        sc::Session panels(panel_steps(c));
        velos::Module module;
        ASSERT_TRUE(module.load_path(std::string(VELXFR_DIST_DIR) + "/SRVLIST.SO").ok());
        auto* entry = module.entry<SrvlistEntry>("SRVLIST");
        ASSERT_NE(entry, nullptr);
        // Started after the logon and the module load, so only the entry's own work counts.
        const auto start = std::chrono::steady_clock::now();
        entry(&handle);
        took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(panels.failed()) << panels.error() << "\n" << panels.transcript();
        EXPECT_EQ(panels.steps_left(), 0u) << panels.transcript();
        seen = panels.record();
    }
    (void)velftp_disconnect(handle);
    velftp_release();

    EXPECT_EQ(server.mismatches(), std::vector<std::string>{});
    EXPECT_EQ(shown_names(seen), c.rows);
    std::vector<std::string> deletes;
    for (const std::string& line : server.received())
        if (line.rfind("DELE", 0) == 0) deletes.push_back(line);
    // Compares the whole list, so a second DELE or one for another name fails too.
    EXPECT_EQ(deletes, c.dele.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.dele});
    const std::string history = read_file(dir / "VELXFR-H.LOG").value_or("");
    // The entry must be there exactly when the server accepted the delete; a missing log counts as
    // no entry.
    EXPECT_EQ(history.find("deleted from FTP Server!") != std::string::npos, c.deletion == Deletion::accepted)
        << history;
    // For the stalled listing this is 1.5 * 2 + 1 = 4 seconds: one 2-second time-out fits, two in
    // a row do not.
    EXPECT_LT(took, c.max_timeouts * kTimeout + 1.0) << "seconds";
}

INSTANTIATE_TEST_SUITE_P(Cases, SrvlistFaultTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<SrvlistFault>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velxfr::test
