// The protocol against a scripted server: the replies no real server gives
// on request (oversized, odd, silent, cut off) and the exact commands sent.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <functional>

#include "ftp_servers.h"
#include "support/scripted_ftp_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace velxfr::test {
namespace {

using velxfr::test::ScriptedFtpServer;
using velxfr::test::ScriptStep;
using Lines = std::vector<std::string>;

// Drives the velftp C interface against a local server that plays a fixed script, so a test
// controls the reply bytes and can check the command lines that come back. A test lists the steps
// in the order the client must send them, connects, logs on, makes the call of interest, and reads
// its return value, the last result code and the last reply. What the server recorded is mostly
// looked at after the disconnect. The shared k-steps cover logon and transfer set-up, and the
// ScriptedTls fixture puts the same kind of script behind AUTH TLS. Time-outs run in real time, so
// tests that wait for one use 1 or 2 seconds.
velftp_handle connect_to(const ScriptedFtpServer& server, int timeout_seconds = 5) {
    return velftp_connect("127.0.0.1", server.port(), 0, 0, timeout_seconds, 0, 0);
}

// A step may give the whole command line, as here, or only its verb, as the {"PASS", ...} steps in
// the tests do.
const ScriptStep kUser{"USER VELT001", "331 Send password please.\r\n"};
const ScriptStep kPass{"PASS SECRET1", "230 VELT001 is logged on.\r\n"};
// Needed once in a script even for several ASCII transfers, since the client remembers the type it
// has set.
const ScriptStep kTypeA{"TYPE A", "200 Representation type is Ascii NonPrint\r\n"};
// The client asks for a new data port before each transfer, so a script repeats this step for each
// one.
const ScriptStep kEpsv = ScriptStep::passive("EPSV", "229 Entering Extended Passive Mode (|||%PORT%|)\r\n");

TEST(Protocol, LogonSendsUserAndPassAndReadsMultiLineReplies) {
    ScriptedFtpServer server("220-Welcome\r\n220-to the test\r\n220 Ready\r\n",
                             {kUser, {"PASS", "230-Hello\r\n230-there\r\n230 VELT001 is logged on.\r\n"}});
    ASSERT_TRUE(server.ok());
    const velftp_handle h = connect_to(server);
    ASSERT_EQ(velftp_is_connected(h), 1) << last_reply(h);
    // The greeting counts as a reply. Its inner line breaks stay and the final one is dropped.
    EXPECT_EQ(last_reply(h), "220-Welcome\r\n220-to the test\r\n220 Ready");
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0);
    EXPECT_EQ(velftp_last_result_code(h), 230);
    EXPECT_EQ(last_reply(h), "230-Hello\r\n230-there\r\n230 VELT001 is logged on.");
    velftp_disconnect(h);
    // QUIT is sent by velftp_disconnect, so the list is complete only after that call.
    EXPECT_EQ(server.received(), (Lines{"USER VELT001", "PASS SECRET1", "QUIT"}));
}

// The reply is parsed again only when a line may end it; a last line that is
// a bare code still ends it.
TEST(Protocol, MultiLineReplyEndingInABareCodeIsRead) {
    // The closing "220" has no blank or text after it; a reader that waits for "220 " would run
    // into the time-out.
    ScriptedFtpServer server("220-Welcome\r\n220\r\n", {kUser, {"PASS", "230-Hello\r\n230-there\r\n230 In\r\n"}});
    ASSERT_TRUE(server.ok());
    const velftp_handle h = connect_to(server);
    ASSERT_EQ(velftp_is_connected(h), 1) << last_reply(h);
    EXPECT_EQ(last_reply(h), "220-Welcome\r\n220");
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0);
    EXPECT_EQ(last_reply(h), "230-Hello\r\n230-there\r\n230 In");
    velftp_disconnect(h);
}

TEST(Protocol, OversizedReplyIsCutToTheCallersBuffer) {
    // A first line of more than 3000 characters and a short last line: far more than the caller's
    // buffer takes, with the line a user needs at the very end.
    const std::string big = "530-" + std::string(3000, 'x') + " errno=111\r\n530 PASS command failed\r\n";
    ScriptedFtpServer server("220 Ready\r\n", {kUser, {"PASS", big}});
    const velftp_handle h = connect_to(server);
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), -1);
    EXPECT_EQ(velftp_last_result_code(h), 530);
    char buffer[600];
    std::memset(buffer, '#', sizeof buffer);
    // The size passed is smaller than the real array, so the '#' bytes behind it show a write past
    // the limit.
    const int32_t n = velftp_last_reply_text(h, buffer, VELFTP_REPLY_BUFFER_SIZE);
    ASSERT_GT(n, 0);
    EXPECT_LE(n, VELFTP_REPLY_BUFFER_SIZE - 1);
    EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buffer));
    EXPECT_EQ(buffer[VELFTP_REPLY_BUFFER_SIZE], '#');  // not one byte beyond
    EXPECT_EQ(std::string(buffer, 4), "530-");
    // The cut is made in the middle: the start of the reply and its whole last line both survive.
    EXPECT_TRUE(std::string(buffer).ends_with("\r\n530 PASS command failed")) << buffer;
    // One byte has room for the terminator only, which gives an empty text and length 0, not an
    // error.
    char tiny[1] = {'#'};
    EXPECT_EQ(velftp_last_reply_text(h, tiny, 1), 0);
    EXPECT_EQ(tiny[0], '\0');
    EXPECT_EQ(velftp_is_connected(h), 1);  // a refusal is not a lost connection
    velftp_disconnect(h);
}

TEST(Protocol, BrokenRepliesEndTheSession) {
    struct Case {
        const char* name;
        std::string reply;  // to PASS
        int32_t code;
    };
    // An empty reply makes the server stay silent. The endless one sends about 1.1 million
    // characters with no line end; the client must give up on it as a protocol error and not
    // collect it without limit.
    const Case cases[] = {
        {"garbage", "Hello there\r\n", VELFTP_ERROR_PROTOCOL},
        {"silent", "", VELFTP_ERROR_TIMEOUT},
        {"endless_reply", "230-" + std::string(1100000, 'y'), VELFTP_ERROR_PROTOCOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer server("220 Ready\r\n", {kUser, {"PASS", c.reply}});
        // One second keeps the silent case short.
        const velftp_handle h = connect_to(server, 1);
        ASSERT_EQ(velftp_is_connected(h), 1);
        EXPECT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), -1);
        EXPECT_EQ(velftp_last_result_code(h), c.code) << last_reply(h);
        // After a broken reply, client and server no longer agree on which answer belongs to which
        // command, so the session must not be used again: even NOOP fails.
        EXPECT_NE(velftp_is_connected(h), 1);
        EXPECT_EQ(velftp_send_command(h, "NOOP", ""), -1);
        velftp_disconnect(h);
    }
}

TEST(Protocol, SilentOrRefusingServerIsNotConnected) {
    // An empty greeting: the connection is accepted, but nothing is ever said.
    ScriptedFtpServer silent("", {});
    velftp_handle h = connect_to(silent, 1);
    // A failed connect still returns a positive handle. It carries the result code and the text
    // that say why, and it has to be disconnected like any other.
    EXPECT_GT(h, 0);
    EXPECT_NE(velftp_is_connected(h), 1);
    EXPECT_EQ(velftp_last_result_code(h), VELFTP_ERROR_TIMEOUT);
    EXPECT_FALSE(last_reply(h).empty());
    velftp_disconnect(h);

    ScriptedFtpServer busy("421 Too many users\r\n", {});
    h = connect_to(busy, 1);
    EXPECT_NE(velftp_is_connected(h), 1);
    EXPECT_EQ(velftp_last_result_code(h), 421);
    // The code is the server's own, while the text is the library's, with the server's line quoted
    // in it.
    EXPECT_EQ(last_reply(h), "127.0.0.1 port " + std::to_string(busy.port()) +
                                 " did not accept the session: \"421 Too many users\". VEL's server may be busy or "
                                 "down (try again later).");
    velftp_disconnect(h);
}

TEST(Protocol, ServerClosingIsSeenByIsConnected) {
    ScriptedFtpServer server("220 Ready\r\n", {kUser, kPass, ScriptStep("NOOP", "421 Timeout\r\n").then_close()});
    const velftp_handle h = connect_to(server);
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0);
    // A reply that was read is returned as its code, even a 421; -1 is left for a command that got
    // no usable answer.
    EXPECT_EQ(velftp_send_command(h, "NOOP", ""), 421);
    // The close may take a moment to show; poll.
    for (int i = 0; i < 200 && velftp_is_connected(h) == 1; ++i) {
        ::usleep(10000);
    }
    EXPECT_EQ(velftp_is_connected(h), 0);
    EXPECT_EQ(velftp_send_command(h, "NOOP", ""), -1);
    velftp_disconnect(h);
}

TEST(Protocol, PassiveFallsBackToPasvAndUsesTheControlPeer) {
    // The PASV reply names 127.0.0.2, where nothing listens: the data
    // connection must still go to the control connection's peer.
    ScriptedFtpServer server(
        "220 Ready\r\n",
        {kUser,
         kPass,
         {"EPSV", "502 EPSV not implemented\r\n"},
         ScriptStep::passive("PASV", "227 Entering Passive Mode (127,0,0,2,%PASV%)\r\n"),
         ScriptStep::download("NLST 'VELT.DATA.*'", "150 List started OK\r\n", "'VELT.DATA.A'\r\n'VELT.DATA.B'\n\r\n",
                              "250 List completed successfully.\r\n"),
         ScriptStep::passive("PASV", "227 Entering Passive Mode (127,0,0,2,%PASV%)\r\n"),
         {"NLST 'VELT.NONE.*'", "550 No data sets found.\r\n"}});
    const velftp_handle h = connect_to(server);
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0);
    // The data ends in "'VELT.DATA.B'\n\r\n". A count of 2 means that a bare LF ends a name as
    // CRLF does, and that the empty line behind it is no entry.
    ASSERT_EQ(velftp_open_listing(h, "'VELT.DATA.*'", 1), 2) << last_reply(h);
    char name[50];
    // The listing starts before its first entry, so velftp_next_entry comes before each name, the
    // first included; it returns 0 as long as there is one.
    ASSERT_EQ(velftp_next_entry(h), 0);
    // The quotes belong to the name: 11 characters and 2 quotes make 13.
    EXPECT_EQ(velftp_entry_name(h, name, sizeof name), 13);
    EXPECT_STREQ(name, "'VELT.DATA.A'");
    // The name needs 14 bytes with its terminator, so 10 cannot hold it.
    char small[10];
    EXPECT_EQ(velftp_entry_name(h, small, sizeof small), -1);  // never a cut name
    ASSERT_EQ(velftp_next_entry(h), 0);
    // The comma operator makes the call first, which fills name, and then hands name to the
    // comparison.
    EXPECT_STREQ((velftp_entry_name(h, name, sizeof name), name), "'VELT.DATA.B'");
    EXPECT_NE(velftp_next_entry(h), 0);
    velftp_close_listing(h);
    // EPSV is not asked again, and "550 No data sets found." is no error.
    EXPECT_EQ(velftp_open_listing(h, "'VELT.NONE.*'", 1), 0) << last_reply(h);
    EXPECT_EQ(velftp_is_connected(h), 1);
    velftp_disconnect(h);
    // The script has a single EPSV and two PASV steps, so asking for EPSV again would show here.
    EXPECT_EQ(server.mismatches(), Lines{});
}

TEST(Protocol, TransferAcceptedTellsWhetherTheServerStartedTheStore) {
    velxfr::test::TempDir dir("velftp-proto");
    const auto file = dir.write("up.txt", "LINE1\r\n");
    ScriptedFtpServer server("220 Ready\r\n",
                             {kUser, kPass, kTypeA, kEpsv, {"STOR 'VELT.DATA.UP'", "550 Data set in use\r\n"}});
    const velftp_handle h = connect_to(server);
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0);
    // No transfer has been tried yet, which gives 0 like a refused one; an unknown handle gives
    // -1.
    EXPECT_EQ(velftp_transfer_accepted(h), 0);
    EXPECT_EQ(velftp_put_file(h, file.c_str(), "'VELT.DATA.UP'", VELFTP_TYPE_ASCII, 0), -1);
    EXPECT_EQ(velftp_last_result_code(h), 550);
    // The 550 came in place of a 150 or 125, so the store never began.
    EXPECT_EQ(velftp_transfer_accepted(h), 0);
    // Refused before STOR: nothing reaches the server either.
    EXPECT_EQ(velftp_put_file(h, dir.file("missing.txt").c_str(), "'VELT.DATA.UP'", VELFTP_TYPE_ASCII, 0), -1);
    EXPECT_EQ(velftp_transfer_accepted(h), 0);
    EXPECT_EQ(velftp_transfer_accepted(9999), -1);
    velftp_disconnect(h);
    EXPECT_EQ(server.mismatches(), Lines{});
}

TEST(Protocol, PutFailsWhenTheServerDoesNotConfirm) {
    velxfr::test::TempDir dir("velftp-proto");
    // One line ends in LF and the other in CRLF, to show what an ASCII upload makes of each.
    const auto file = dir.write("up.txt", "LINE1\nLINE2\r\n");
    // The two stores open with 150 and 125; either must be taken as the start of the transfer.
    ScriptedFtpServer server("220 Ready\r\n", {kUser, kPass, kTypeA, kEpsv,
                                               ScriptStep::upload("STOR 'VELT.DATA.UP'", "150 Storing data set\r\n",
                                                                  "426 Connection closed; transfer aborted.\r\n"),
                                               kEpsv,
                                               ScriptStep::upload("STOR 'VELT.DATA.UP'", "125 Storing data set\r\n",
                                                                  "250 Transfer completed successfully.\r\n")});
    const velftp_handle h = connect_to(server);
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0);
    // All the data was sent, but only the server's closing reply decides, and a 426 makes the
    // upload a failure.
    EXPECT_EQ(velftp_put_file(h, file.c_str(), "'VELT.DATA.UP'", VELFTP_TYPE_ASCII, 0), -1);
    EXPECT_EQ(velftp_last_result_code(h), 426);
    EXPECT_EQ(last_reply(h), "426 Connection closed; transfer aborted.");
    EXPECT_EQ(velftp_transfer_accepted(h), 1);  // a data set may exist now
    // The type is known now and not sent again.
    EXPECT_EQ(velftp_put_file(h, file.c_str(), "'VELT.DATA.UP'", VELFTP_TYPE_ASCII, 0), 0) << last_reply(h);
    // The server's record runs over both uploads, the failed one included, so the file appears
    // twice. The bare LF after LINE1 has become CRLF, and the existing CRLF was not doubled.
    EXPECT_EQ(server.data_received(), "LINE1\r\nLINE2\r\nLINE1\r\nLINE2\r\n");
    velftp_disconnect(h);
    EXPECT_EQ(server.mismatches(), Lines{});
}

// Notes the value of each progress event. user_data must point to a vector that lives as long as
// the callback can be called.
int32_t record_value(velftp_handle, int32_t event, int32_t value, void* user_data) {
    if (event == VELFTP_EVENT_TRANSFER_PROGRESS) static_cast<std::vector<int32_t>*>(user_data)->push_back(value);
    return 0;
}

TEST(Protocol, ServerHangingMidTransferTimesOutAndTheCallbackGoesOn) {
    velxfr::test::TempDir dir("velftp-proto");
    // More than the socket buffers hold, so that sending must wait.
    const auto file = dir.write("big.bin", velxfr::test::pattern_bytes(16u << 20));
    ScriptedFtpServer server("220 Ready\r\n",
                             {kUser, kPass, ScriptStep("TYPE I", "200 Representation type is Image\r\n"), kEpsv,
                              ScriptStep::hang_data("STOR 'VELT.BIG'", "150 Storing data set\r\n")});
    const velftp_handle h = connect_to(server, 2);
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0);
    std::vector<int32_t> progress;
    ASSERT_EQ(velftp_register_event_callback(h, VELFTP_EVENT_TRANSFER_PROGRESS, record_value, &progress), 0);
    EXPECT_EQ(velftp_put_file(h, file.c_str(), "'VELT.BIG'", VELFTP_TYPE_BINARY, 0), -1);
    EXPECT_EQ(velftp_last_result_code(h), VELFTP_ERROR_TIMEOUT) << last_reply(h);
    EXPECT_NE(velftp_is_connected(h), 1);
    // Called again while nothing moved, so a gauge stays alive and can send NOOP.
    ASSERT_GE(progress.size(), 2u);
    // Two equal values at the end mean that the callback ran again although no further byte had
    // gone out.
    EXPECT_EQ(progress[progress.size() - 1], progress[progress.size() - 2]);
    // 16 MiB is the full file; a smaller last value shows that the upload really stuck part way.
    EXPECT_LT(static_cast<std::size_t>(progress.back()), std::size_t{16} << 20);
    velftp_disconnect(h);
}

TEST(Protocol, LineBreaksInArgumentsAreRefusedAndNothingIsSent) {
    velxfr::test::TempDir dir("velftp-proto");
    const auto file = dir.write("up.bin", "x");
    const std::string target = (dir / "down.bin").string();
    ScriptedFtpServer server("220 Ready\r\n", {kUser, kPass, {"NOOP", "200 OK\r\n"}});
    const velftp_handle h = connect_to(server);
    // The break is tried in the user name and then in the password. Both refusals leave the
    // session usable, since the correct logon after them succeeds.
    ASSERT_EQ(velftp_log_on(h, "VELT001\r\nDELE 'X'", "SECRET1", 0), -1);
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1\nDELE 'X'", 0), -1);
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0);
    struct Call {
        const char* name;
        std::function<int32_t()> call;
    };
    // Covers CRLF, a lone LF and a lone CR, because a server may take any of them as the end of a
    // command line.
    const Call calls[] = {
        {"command parameter", [&] { return velftp_send_command(h, "SITE", "RECFM=FB\r\nDELE 'X'"); }},
        {"command word", [&] { return velftp_send_command(h, "SITE\nDELE", "'X'"); }},
        {"put name", [&] { return velftp_put_file(h, file.c_str(), "'A'\r\nDELE 'X'", 0, 0); }},
        {"get name", [&] { return velftp_get_file(h, target.c_str(), "'A'\nDELE 'X'", 0, 0); }},
        {"delete name", [&] { return velftp_delete_file(h, "'A'\rDELE 'X'"); }},
        {"listing pattern", [&] { return velftp_open_listing(h, "'A.*'\r\nDELE 'X'", 1); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(velftp_last_result_code(h), VELFTP_ERROR_ARGUMENT);
        EXPECT_NE(last_reply(h).find("line break"), std::string::npos) << last_reply(h);
    }
    // The 200 belongs to this NOOP, so the refused calls left no stray reply behind.
    EXPECT_EQ(velftp_send_command(h, "NOOP", ""), 200);
    velftp_disconnect(h);
    // The refused calls add nothing to this list, not even the harmless part in front of the line
    // break.
    EXPECT_EQ(server.received(), (Lines{"USER VELT001", "PASS SECRET1", "NOOP", "QUIT"}));
}

TEST(Protocol, UnknownHandlesAndBadArgumentsFailCleanly) {
    // Starts out non-empty, so the check below shows that a failed call still clears the caller's
    // buffer.
    char buf[8] = "x";
    EXPECT_EQ(velftp_is_connected(12345), 0);
    EXPECT_EQ(velftp_log_on(12345, "a", "b", 0), -1);
    EXPECT_EQ(velftp_last_reply_text(12345, buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(velftp_send_command(-1, "NOOP", ""), -1);
    EXPECT_EQ(velftp_transfer_status(12345, nullptr), -1);
    EXPECT_EQ(velftp_disconnect(12345), -1);

    // A null host also gives a handle that holds the error, so the checks below run on a session
    // that exists but never connected.
    const velftp_handle h = velftp_connect(nullptr, 21, 0, 0, 1, 0, 0);
    EXPECT_GT(h, 0);
    EXPECT_NE(velftp_is_connected(h), 1);
    EXPECT_EQ(velftp_last_result_code(h), VELFTP_ERROR_ARGUMENT);
    EXPECT_EQ(velftp_log_on(h, "a", "b", 0), -1);
    EXPECT_EQ(velftp_set_option(h, 999, 0), -1);
    EXPECT_EQ(velftp_set_option(h, VELFTP_SET_BUFFER_SIZE, 10), -1);
    EXPECT_EQ(velftp_transfer_type(h, 7), -1);
    EXPECT_EQ(velftp_register_event_callback(h, 1, nullptr, nullptr), -1);
    // Filled with ones to show that the call really overwrites them; without a transfer it
    // succeeds and reports zero bytes.
    velftp_transfer_stats stats{1, 1, 1, 1};
    EXPECT_EQ(velftp_transfer_status(h, &stats), 0);
    EXPECT_EQ(stats.transferred_bytes, 0u);
    EXPECT_EQ(velftp_disconnect(h), 0);
    // Once disconnected, the handle answers like an unknown one.
    EXPECT_EQ(velftp_is_connected(h), 0);
}

}  // namespace
}  // namespace velxfr::test

namespace velxfr::test {
namespace {

// Supplies the server certificate and key from the test CA, and the logon script that the TLS
// tests build on. SetUp stops a test early when the CA could not be made.
class ScriptedTls : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(velxfr::test::TestCa::get().ok()); }
    static std::vector<ScriptStep> logon_over_tls() {
        // The order is part of the check: the handshake follows the 234, so USER and PASS already
        // travel encrypted, and PBSZ has to come before PROT. PROT P then puts the data
        // connections under TLS as well.
        return {ScriptStep("AUTH TLS", "234 Proceed with negotiation.\r\n").then_tls(), kUser, kPass,
                ScriptStep("PBSZ 0", "200 PBSZ=0\r\n"), ScriptStep("PROT P", "200 Protection level set to P\r\n")};
    }
    static std::string cert() { return velxfr::test::TestCa::get().server().cert; }
    static std::string key() { return velxfr::test::TestCa::get().server().key; }
};

TEST_F(ScriptedTls, DownloadCutWithoutTlsCloseFailsEvenWhenTheServerSaysDone) {
    velxfr::test::TempDir dir("velftp-proto");
    const std::string target = (dir / "result.txt").string();
    // The cut run must come first. Both share one target, and a file left by the whole run would
    // make the check for a missing target fail.
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "whole");
        std::vector<ScriptStep> steps = logon_over_tls();
        steps.push_back(ScriptStep("TYPE A", "200 Representation type is Ascii NonPrint\r\n"));
        // "R1\r\nR2\r\n" is 8 bytes, so the announced size matches in both runs. With the 250
        // reply as well, only the missing TLS close can tell the cut download from the whole one.
        steps.push_back(ScriptStep("SIZE 'VELT.R'", "213 8\r\n"));
        steps.push_back(kEpsv);
        steps.push_back(ScriptStep::download("RETR 'VELT.R'", "150 Sending data set\r\n", "R1\r\nR2\r\n",
                                             "250 Transfer completed successfully.\r\n")
                            .over_tls(cut));
        ScriptedFtpServer server("220 Ready\r\n", steps, cert(), key());
        const velftp_handle h = velftp_connect("127.0.0.1", server.port(), 0, 0, 5, VELFTP_OPTION_SECURE, 0);
        ASSERT_EQ(velftp_is_connected(h), 1) << last_reply(h);
        ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0) << last_reply(h);
        ASSERT_EQ(velftp_transfer_type(h, VELFTP_TYPE_ASCII), 0);
        EXPECT_EQ(velftp_get_file(h, target.c_str(), "'VELT.R'", 0, 0), cut ? -1 : 0) << last_reply(h);
        if (cut) {
            EXPECT_NE(last_reply(h).find("without a TLS close"), std::string::npos) << last_reply(h);
        }
        EXPECT_EQ(std::filesystem::exists(target), !cut);
        // A failed download must not leave its partial data under another name either.
        EXPECT_EQ(other_files(dir.path(), {"result.txt"}), Lines{});
        velftp_disconnect(h);
        EXPECT_EQ(server.mismatches(), Lines{});
    }
}

TEST_F(ScriptedTls, RefusedProtectionFailsTheLogon) {
    ScriptedFtpServer server(
        "220 Ready\r\n",
        {ScriptStep("AUTH TLS", "234 Proceed with negotiation.\r\n").then_tls(), kUser, kPass,
         ScriptStep("PBSZ 0", "200 PBSZ=0\r\n"), ScriptStep("PROT P", "534 Protection level refused\r\n")},
        cert(), key());
    const velftp_handle h = velftp_connect("127.0.0.1", server.port(), 0, 0, 5, VELFTP_OPTION_SECURE, 0);
    // Connecting covers AUTH TLS and the handshake; PBSZ and PROT belong to the logon, so the
    // refusal shows up there.
    ASSERT_EQ(velftp_is_connected(h), 1) << last_reply(h);
    // Data in the clear was not what the user asked for.
    EXPECT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), -1);
    EXPECT_EQ(velftp_last_result_code(h), 534);
    // The session is ended, so a caller that overlooks the -1 cannot go on to transfer
    // unprotected.
    EXPECT_NE(velftp_is_connected(h), 1);
    velftp_disconnect(h);
}

TEST_F(ScriptedTls, BytesBeforeTheHandshakeAreRefused) {
    // A reply smuggled in behind 234 would be read as if it came over TLS.
    ScriptedFtpServer server("220 Ready\r\n",
                             {ScriptStep("AUTH TLS", "234 Proceed with negotiation.\r\n230 Logged on\r\n").then_tls()},
                             cert(), key());
    const velftp_handle h = velftp_connect("127.0.0.1", server.port(), 0, 0, 5, VELFTP_OPTION_SECURE, 0);
    // The 230 arrives together with the 234, ahead of any handshake, so the connect itself must
    // fail.
    EXPECT_NE(velftp_is_connected(h), 1);
    EXPECT_EQ(velftp_last_result_code(h), VELFTP_ERROR_PROTOCOL);
    velftp_disconnect(h);
}

}  // namespace
}  // namespace velxfr::test

namespace velxfr::test {
namespace {

TEST(Protocol, PutWaitsWhileASlowServerStillReads) {
    // About 2 s of reading at 128 KiB/s, most of it after the last byte left
    // for the kernel: a 1 s time-out must measure silence, not the whole wait.
    TempDir dir("velftp-slow");
    // 256 KiB at 128 KiB per second take the server about two seconds, twice the time-out used
    // below.
    const std::string content(256 * 1024, 's');
    dir.write("BIG", content);
    ScriptedFtpServer server("220 Ready\r\n",
                             {kUser,
                              kPass,
                              {"TYPE I", "200 Binary\r\n"},
                              ScriptStep::passive("EPSV", "229 Extended Passive Mode (|||%PORT%|)\r\n"),
                              ScriptStep::slow_upload("STOR", "150 Go\r\n", 128 * 1024, "226 Stored\r\n")});
    const velftp_handle h = connect_to(server, 1);
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0);
    EXPECT_EQ(velftp_put_file(h, dir.file("BIG").c_str(), "'VEL.BIG'", VELFTP_TYPE_BINARY, 0), 0) << last_reply(h);
    // A return of 0 is not enough: every byte must have arrived as well.
    EXPECT_EQ(server.data_received().size(), content.size());
    velftp_disconnect(h);
}

TEST(Protocol, ConnectFailuresSayWhy) {
    // The port is read before the server goes at the end of the lambda, which leaves a port number
    // that was just free and where nothing should be listening.
    const int closed_port = [] {
        ScriptedFtpServer gone("220 Ready\r\n", {});
        return gone.port();
    }();
    const velftp_handle refused = velftp_connect("127.0.0.1", closed_port, 0, 0, 2, 0, 0);
    EXPECT_EQ(velftp_is_connected(refused), 0);
    EXPECT_EQ(velftp_last_result_code(refused), VELFTP_ERROR_CONNECT);
    // A refused port and a silent server get different texts, because the user has to look for the
    // cause in different places.
    EXPECT_EQ(last_reply(refused), "127.0.0.1 answered, but nothing accepts connections on port " +
                                       std::to_string(closed_port) +
                                       ". VEL's server may be down (try again later), or the port under Connection "
                                       "Settings is wrong.");
    velftp_disconnect(refused);

    ScriptedFtpServer silent("", {});  // accepts, never greets
    const velftp_handle mute = velftp_connect("127.0.0.1", silent.port(), 0, 0, 1, 0, 0);
    EXPECT_EQ(velftp_last_result_code(mute), VELFTP_ERROR_TIMEOUT);
    // The "1 seconds" is the time-out passed to velftp_connect.
    EXPECT_EQ(last_reply(mute), "No answer from 127.0.0.1 port " + std::to_string(silent.port()) +
                                    " within 1 seconds. A firewall, proxy or VPN may block the connection.");
    EXPECT_EQ(velftp_is_connected(mute), 0);
    velftp_disconnect(mute);
}

TEST(Protocol, ReplyWithNulGivesTheLengthACallerSees) {
    // The length 11 has to be given, or the string would end at the NUL: 6 characters, the NUL,
    // "pe" and CRLF.
    ScriptedFtpServer server("220 Ready\r\n", {kUser, {"PASS", std::string("530 No\0pe\r\n", 11)}});
    const velftp_handle h = connect_to(server);
    EXPECT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), -1);
    char buf[VELFTP_REPLY_BUFFER_SIZE];
    const int32_t n = velftp_last_reply_text(h, buf, sizeof buf);
    // A length that counted past an embedded NUL would disagree with strlen. The NUL comes out as
    // a blank, so both give 9 for "530 No pe".
    EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buf));
    EXPECT_STREQ(buf, "530 No pe");
    velftp_disconnect(h);
}

}  // namespace
}  // namespace velxfr::test
