// The upload pass on a session of its own, logged on to velsim through the
// FTP library: what reached the server (SITE, STOR, DELE and the bytes, from
// velsim's command log and its data set folder) and what the pass reported.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/session.h"
#include "engine/startup.h"
#include "engine/transfer_report.h"
#include "engine/upload.h"
#include "shared/call_record.h"
#include "shared/config_record.h"
#include "support/temp_dir.h"
#include "support/velsim_server.h"
#include "tests/engine/engine_fixture.h"
#include "velftp.h"

namespace velxfr::engine {
namespace {

using test::has;
using test::log_of;
using test::TempDir;
using test::transfer_commands;
using test::VelsimServer;

// A test calls serve(), then entry() for what it wants sent, then run_upload_pass(*s), and reads
// the outcome from the call record, the summary and the server. The call record is shared: the
// session looks into the same bytes, so results written by the pass can be read straight from the
// array.
class UploadPass : public ::testing::Test {
protected:
    void SetUp() override {
        // 14:37 on 5 February: "#" becomes U0361437.
        ASSERT_EQ(::setenv("VELXFR_FAKE_NOW", "2025-02-05T14:37", 1), 0);
        // The provider id is in the record before the session is made on it. It replaces the "@"
        // in a server name template.
        set_text(field_span(call, callrec::kProviderId), "PR012345");
        s = std::make_unique<Session>(callrec::Span(call.data(), call.size()));
        // The default record goes in before load_working_settings() works on the session. entry()
        // overwrites single spec settings later, so it has to come after both.
        s->config = config::default_record();
        load_working_settings(*s);
        // Descriptions padded with NULs are used up to the first of them.
        for (int t = 1; t <= 6; ++t)
            set_text(s->types.fields().bytes(t), t == 1 ? "Case" : "Type " + std::to_string(t), '\0');
        // Matches the six descriptions set above. The summary names a file by the description of
        // its type, hence "Transferring Case file" for type 1 and "Transferring Type 3 file" for
        // type 3.
        s->file_type_count = 6;
        s->clear_summary();
    }
    void TearDown() override {
        // TearDown() also runs when SetUp() stopped at its first assertion, and s is still null
        // then. The server is a member and is destroyed later, so it is still up to take the
        // disconnect.
        if (s && s->handle > 0) (void)velftp_disconnect(s->handle);
        // Balances velftp_initialise() in serve(), once the handle is closed.
        velftp_release();
        ::unsetenv("VELXFR_FAKE_NOW");
    }

    // Starts velsim with one user and the given fault options, then connects and logs on through
    // the library directly. Of the session only the handle is set, so a test that looks at
    // connected or logged_on sets them itself.
    void serve(std::vector<std::string> faults = {}) {
        std::vector<std::string> args{"--user", "VELP001:SECRET1"};
        args.insert(args.end(), faults.begin(), faults.end());
        sim = std::make_unique<VelsimServer>(args);
        ASSERT_TRUE(sim->ok()) << sim->error();
        (void)velftp_initialise("", 0);
        // The fifth argument is the time-out in seconds.
        s->handle = velftp_connect("127.0.0.1", sim->port(), 0, 0, 30, 0, 0);
        ASSERT_EQ(velftp_log_on(s->handle, "VELP001", "SECRET1", 0), 0);
    }

    // Entry k sends `type`: dir/name with the record length and template.
    void entry(int k, int type, const std::string& name, const std::string& content, const std::string& recl,
               const std::string& name_template) {
        // The call record says which type entry k sends, while folder, name, record length and
        // template belong to the type. Two entries of one type would share the settings of the
        // later call, so the tests here give their entries different types.
        callrec::set_entry_type(call, k, static_cast<std::int16_t>(type));
        dir.write(name, content);
        set_text(s->spec_setting_span(config::spec_field(type, config::kUploadFolder)), dir.path().string(), '\0');
        set_text(s->spec_setting_span(config::spec_field(type, config::kUploadName)), name);
        set_text(s->spec_setting_span(config::spec_field(type, config::kRecordLength)), recl);
        // In a template "@" stands for the provider id and "#" for the time stamp. A quoted name
        // is taken as it is; an unquoted one ends up under the logged-on user.
        set_text(s->spec_setting_span(config::spec_field(type, config::kUploadServerName)), name_template);
    }

    std::string summary() const { return std::string(s->summary_text()); }
    // Reads the file velsim keeps for the data set under its root. The optional is empty when
    // there is none, which is how a test sees a deletion.
    std::optional<std::string> data_set(const std::string& name) const { return test::read_file(sim->root() / name); }

    TempDir dir{"send-upload"};
    // Declared before the session, which holds a view of these bytes: members are destroyed in
    // reverse order, so the view does not outlive the array.
    std::array<char, callrec::kSize> call{};
    std::unique_ptr<Session> s;
    std::unique_ptr<VelsimServer> sim;
};

TEST_F(UploadPass, TypesInOrderEachWithItsRecordFormat) {
    serve();
    const std::string text = "first record\r\nsecond record\r\n";
    const std::string binary = test::pattern_bytes(70'000);
    // Given as types 3 and 1: sent as 1, then 3.
    entry(1, 3, "PROV.DAT", binary, "0000", "PROV.@ IGNORED");
    // Record length 0450 gives RECFM=FB with that LRECL and type A. The 0000 of entry 1 gives
    // RECFM=U without LRECL and type I.
    entry(2, 1, "CASE.DAT", text, "0450", "'VELP.CASE.@.#'");
    run_upload_pass(*s);

    // Results stay with the entry's place in the call, not with the order of sending: entry 1 is
    // type 3 and went second. 1 means sent and -1 failed; the overall result is 0 when no entry
    // failed.
    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(callrec::entry_result(call, 2), 1);
    EXPECT_EQ(callrec::overall_result(call), 0);
    // A SITE goes before each STOR because it sets the allocation for the data set about to be
    // made, and the two differ here.
    EXPECT_EQ(transfer_commands(*sim), (std::vector<std::string>{"SITE", "STOR", "SITE", "STOR"}));
    const auto sites = log_of(*sim, "SITE");
    const auto stors = log_of(*sim, "STOR");
    ASSERT_EQ(sites.size(), 2u);
    ASSERT_EQ(stors.size(), 2u);
    EXPECT_TRUE(has(sites[0], "\"arg\": \"RECFM=FB LRECL=0450 BLOCKSIZE=0 PRIMARY=15 SECONDARY=25 TRACKS\""));
    // PR012345 fills the "@". In U0361437, 036 is the day of the year (31 + 5) and 1437 the time.
    EXPECT_TRUE(has(stors[0], "\"dataset\": \"VELP.CASE.PR012345.U0361437\"")) << stors[0];
    EXPECT_TRUE(has(stors[0], "\"type\": \"A\""));
    EXPECT_TRUE(has(sites[1], "\"arg\": \"RECFM=U BLOCKSIZE=26640 PRIMARY=15 SECONDARY=25 TRACKS\""));
    // The template had no quotes, so the name goes under VELP001, and the text after the blank is
    // dropped.
    EXPECT_TRUE(has(stors[1], "\"dataset\": \"VELP001.PROV.PR012345\"")) << stors[1];
    EXPECT_TRUE(has(stors[1], "\"type\": \"I\""));
    EXPECT_EQ(data_set("VELP.CASE.PR012345.U0361437"), text);
    EXPECT_EQ(data_set("VELP001.PROV.PR012345"), binary);

    const std::string sum = summary();
    // Sizes are in units of 1,024 bytes: 70,000 / 1,024 is 68.4 and shows as 68KiB, while the 29
    // bytes of text show as 1KiB and not as 0.
    const auto case_at = sum.find("Transferring Case file to VEL...\r\n  Transfer Successful -          1KiB to VEL (");
    const auto prov_at =
        sum.find("Transferring Type 3 file to VEL...\r\n  Transfer Successful -         68KiB to VEL (");
    EXPECT_NE(case_at, std::string::npos) << sum;
    EXPECT_NE(prov_at, std::string::npos) << sum;
    EXPECT_LT(case_at, prov_at);
    EXPECT_TRUE(sum.ends_with("KiB/sec)\r\n\r\n")) << sum;

    // What the status callback would read during the last transfer.
    EXPECT_EQ(s->status_record[0], '1');
    // The description takes the 30 bytes after the first: the 6 characters of "Type 3", then 24
    // NULs. It is type 3 because that went last.
    EXPECT_EQ(std::string(s->status_record.data() + 1, 30), "Type 3" + std::string(24, '\0'));
    EXPECT_EQ(status::keep_alive_count(s->status_record), 0);
}

TEST_F(UploadPass, TypeOverrideSendsByteForByteWithTheSameAllocation) {
    serve();
    // The pass takes this flag from the session's config at run time. Without it, record length
    // 0450 would go as type A, as in the test above.
    field_span(s->config, config::kUploadTypeOverride)[0] = '1';
    // The content mixes a lone LF with a CR LF, so a conversion of line ends would show in the
    // stored bytes.
    entry(1, 1, "CASE.DAT", "a\nb\r\n", "0450", "'VELP.CASE.@'");
    run_upload_pass(*s);
    const auto stors = log_of(*sim, "STOR");
    ASSERT_EQ(stors.size(), 1u);
    EXPECT_TRUE(has(stors[0], "\"type\": \"I\""));
    EXPECT_TRUE(has(log_of(*sim, "SITE").at(0), "\"arg\": \"RECFM=FB LRECL=0450 BLOCKSIZE=0"));
    EXPECT_EQ(data_set("VELP.CASE.PR012345"), "a\nb\r\n");
}

// The parameter is the keep-server-files setting. The DELE and the data set left on the server are
// what should differ between the two runs.
class FailedPut : public UploadPass, public ::testing::WithParamInterface<bool> {};

TEST_P(FailedPut, IsReportedAndItsRemainsDeletedUnlessKept) {
    const bool keep = GetParam();
    // The first STOR fails with a 451 after its data has been taken, so there is something on the
    // server to delete. The second STOR is served normally.
    serve({"--fail-stor", "1"});
    field_span(s->config, config::kKeepServerFiles)[0] = keep ? '1' : '0';
    const std::string content(5000, 'x');
    entry(1, 1, "CASE.DAT", content, "0450", "'VELP.CASE.@'");
    entry(2, 2, "SERV.DAT", "serv\r\n", "0450", "'VELP.SERV.@'");
    run_upload_pass(*s);

    // The pass goes on with the next type.
    EXPECT_EQ(callrec::entry_result(call, 1), -1);
    EXPECT_EQ(callrec::entry_result(call, 2), 1);
    EXPECT_EQ(callrec::overall_result(call), -1);
    const std::string local = (dir / "CASE.DAT").string();
    // Comparing from the start pins the order too: header, local path, code padded to nine digits,
    // the server's reply, a blank line, then the next type.
    EXPECT_TRUE(
        summary().starts_with("Transferring Case file to VEL...\r\n  Error transferring " + local +
                              "\r\nResult Code: 000000451\r\n"
                              "451 Transfer aborted due to file error: data set VELP.CASE.PR012345 not written.\r\n\r\n"
                              "Transferring Type 2 file to VEL...\r\n  Transfer Successful - "))
        << summary();
    if (keep) {
        EXPECT_EQ(transfer_commands(*sim), (std::vector<std::string>{"SITE", "STOR", "SITE", "STOR"}));
        EXPECT_EQ(data_set("VELP.CASE.PR012345"), content);
    } else {
        EXPECT_EQ(transfer_commands(*sim), (std::vector<std::string>{"SITE", "STOR", "DELE", "SITE", "STOR"}));
        // The name is sent in quotes. Without them it would be looked for under VELP001 and the
        // remains would stay.
        EXPECT_TRUE(has(log_of(*sim, "DELE").at(0), "\"arg\": \"'VELP.CASE.PR012345'\""));
        EXPECT_FALSE(data_set("VELP.CASE.PR012345").has_value());
    }
    // The clean-up after the first file must leave the second one alone, whatever the setting.
    EXPECT_EQ(data_set("VELP.SERV.PR012345"), "serv\r\n");
}

INSTANTIATE_TEST_SUITE_P(KeepServerFiles, FailedPut, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Kept" : "Deleted"; });

// The fault is velsim's --refuse argument, a command and its reply code. The commands are the full
// list expected at the server, and the reply is the summary text from after the local path to the
// blank line that ends the block.
struct Refusal {
    const char* name;
    const char* fault;
    std::vector<std::string> commands;
    const char* reply;
};

// gtest finds this by argument-dependent lookup and prints the name in place of the raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}
class RefusedBeforeData : public UploadPass, public ::testing::WithParamInterface<Refusal> {};

// A refusal before any data set exists leaves the server alone: the name
// may be an earlier submission still waiting for VEL.
TEST_P(RefusedBeforeData, FailsTheFileAndDeletesNothing) {
    const Refusal& c = GetParam();
    serve({"--refuse", c.fault});
    entry(1, 1, "CASE.DAT", "case\r\n", "0450", "'VELP.CASE.@'");
    // Written after serve(), which provides the root, and before the pass. It has the name the
    // template produces, so a DELE after the refusal would remove it and show below.
    ASSERT_TRUE(test::write_file(sim->root() / "VELP.CASE.PR012345", "an earlier submission"));
    run_upload_pass(*s);

    EXPECT_EQ(callrec::entry_result(call, 1), -1);
    EXPECT_EQ(callrec::overall_result(call), -1);
    // A refused SITE stops the file before STOR. A refused STOR is not followed by DELE, unlike
    // the 451 after the data in FailedPut.
    EXPECT_EQ(transfer_commands(*sim), c.commands);
    EXPECT_EQ(data_set("VELP.CASE.PR012345"), "an earlier submission");
    EXPECT_TRUE(has(summary(), "  Error transferring " + (dir / "CASE.DAT").string() + "\r\n" + c.reply)) << summary();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedBeforeData,
    ::testing::Values(
        Refusal{"Site", "SITE:550", {"SITE"}, "Result Code: 000000550\r\n550 SITE command refused.\r\n\r\n"},
        Refusal{"Stor", "STOR:553", {"SITE", "STOR"}, "Result Code: 000000553\r\n553 STOR command refused.\r\n\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// The reason of a refused put comes last in a long 451 reply; the summary must show it.
TEST_F(UploadPass, LongFailureReplyKeepsItsReasonInTheSummary) {
    // A summary that kept just the start of the reply would lose the reason and fail below.
    serve({"--fail-stor", "1", "--long-replies", "20"});
    entry(1, 1, "CASE.DAT", std::string(3000, 'c'), "0450", "'VELP.CASE.@'");
    run_upload_pass(*s);
    EXPECT_EQ(callrec::entry_result(call, 1), -1);
    EXPECT_TRUE(has(summary(), "451 Transfer aborted due to file error: data set VELP.CASE.PR012345 not written."))
        << summary();
}

TEST_F(UploadPass, SlowServerStillTakesTheWholeFile) {
    // The server takes data more slowly than it can be sent, so the upload has to wait for it.
    // Comparing the stored bytes shows whether waiting dropped or repeated a part.
    serve({"--read-rate", "16000"});
    const std::string content = test::pattern_bytes(40'000);
    entry(1, 1, "INCM.DAT", content, "0000", "'VELP.INCM.@'");
    run_upload_pass(*s);
    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(data_set("VELP.INCM.PR012345"), content);
    EXPECT_TRUE(has(summary(), "  Transfer Successful - ")) << summary();
}

TEST_F(UploadPass, LostConnectionFailsTheRestOfThePassAtOnce) {
    serve({"--hang-up-on", "STOR"});
    // serve() goes straight to the library, so the flags are set by hand. Otherwise the check that
    // logged_on is false could pass without the pass having cleared it.
    s->connected = s->logged_on = true;
    entry(1, 1, "CASE.DAT", "case\r\n", "0450", "'VELP.CASE.@'");
    entry(2, 2, "SERV.DAT", "serv\r\n", "0450", "'VELP.SERV.@'");
    entry(3, 3, "PROV.DAT", "prov\r\n", "0450", "'VELP.PROV.@'");
    run_upload_pass(*s);

    // Entry 1 loses its connection at STOR. Entries 2 and 3 are marked failed without being tried,
    // so none of them is left looking as if it still waited.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(callrec::entry_result(call, k), -1) << k;
    EXPECT_EQ(callrec::overall_result(call), -1);
    // There is no DELE for entry 1 and no SITE for entry 2: nothing more is sent once the
    // connection is gone.
    EXPECT_EQ(transfer_commands(*sim), (std::vector<std::string>{"SITE", "STOR"}));
    EXPECT_FALSE(s->logged_on);
    EXPECT_TRUE(s->connection_lost);
    EXPECT_EQ(s->main.fields().text(panels::kMainStatusField), "DisConnected");
    const std::string sum = summary();
    EXPECT_TRUE(sum.ends_with(std::string(kConnectionLostText))) << sum;
    EXPECT_EQ(sum.find("Transferring Type 2"), std::string::npos) << sum;
}

TEST_F(UploadPass, OnlyEntriesStillWaitingAreSent) {
    serve();
    entry(1, 1, "CASE.DAT", "case\r\n", "0450", "'VELP.CASE.@'");
    entry(2, 2, "SERV.DAT", "serv\r\n", "0450", "'VELP.SERV.@'");
    callrec::set_entry_result(call, 1, 1);  // sent by an earlier pass
    run_upload_pass(*s);
    // A result of 1 takes entry 1 out of the pass although its type and settings are complete.
    // Entry 2 has no result yet and is sent.
    const auto stors = log_of(*sim, "STOR");
    ASSERT_EQ(stors.size(), 1u);
    EXPECT_TRUE(has(stors[0], "VELP.SERV.PR012345"));
    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(callrec::entry_result(call, 2), 1);
}

}  // namespace
}  // namespace velxfr::engine
