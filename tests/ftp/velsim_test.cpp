// What the engine relies on from VEL's server, against the simulator:
// logon refusals and password change, SITE, and each injected fault.
#include <gtest/gtest.h>

#include <thread>

#include "ftp_servers.h"
#include "support/temp_dir.h"

namespace velxfr::test {
namespace {

using velxfr::test::pattern_bytes;
using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::write_file;

// Puts the simulator into a chosen state through its start arguments, then checks what the velftp
// calls return, what the reply text holds and whether the session survives. The logon tests
// connect without logging on, so that they can make their own attempts. Most of the later tests
// call start first, which takes the fault arguments and opens a complete session, and they run
// once plain and once over TLS. Several also search the simulator's log, to see the commands as
// the server received them.
ServerSetup velsim(bool tls) {
    return ServerSetup{ServerKind::Velsim, tls};
}

// One logon attempt: args are extra start arguments for the simulator, and reply_holds is a piece
// of text that the reply must contain, not the whole reply.
struct LogonCase {
    const char* name;
    std::vector<std::string> args;
    const char* user;
    const char* password;
    int32_t result;
    const char* reply_holds;
};

TEST(VelsimLogon, RefusalsCarryTheServersErrno) {
    // Five refusals and one logon that succeeds, which shows that the refusals do not come from
    // the setup. A password may have the form old/new/new; in the fifth row the old one is right
    // and the new one, AB, is refused.
    const LogonCase cases[] = {
        {"unknown_user", {}, "NOUSER1", "SECRET1", -1, "errno=143"},
        {"wrong_password", {}, "VELT001", "WRONG99", -1, "errno=111"},
        {"revoked", {"--revoked", "VELT001"}, "VELT001", "SECRET1", -1, "errno=163"},
        {"expired", {"--expired", "VELT001"}, "VELT001", "SECRET1", -1, "errno=168"},
        {"new_password_refused", {}, "VELT001", "SECRET1/AB/AB", -1, "errno=169"},
        {"right", {}, "VELT001", "SECRET1", 0, "230"},
    };
    for (const LogonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The user's state is set when the simulator starts, so each row gets a fresh one.
        FtpServer server(velsim(false), c.args);
        ASSERT_TRUE(server.ok()) << server.error();
        Client client;
        // connect stops short of the logon, unlike open, which leaves the attempt to the test.
        const velftp_handle h = client.connect(server);
        ASSERT_EQ(velftp_is_connected(h), 1);
        EXPECT_EQ(velftp_log_on(h, c.user, c.password, 0), c.result);
        EXPECT_NE(client.reply().find(c.reply_holds), std::string::npos) << client.reply();
        EXPECT_EQ(velftp_is_connected(h), 1);  // the user may try again
    }
}

TEST(VelsimLogon, PasswordChangeThroughTheLogon) {
    FtpServer server(velsim(false), {"--expired", "VELT001"});
    ASSERT_TRUE(server.ok()) << server.error();
    Client client;
    const velftp_handle h = client.connect(server);
    // The right password is refused because it has expired, and the reply says so by its errno.
    // The connection stays up for the retry.
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), -1);
    EXPECT_NE(client.reply().find("errno=168"), std::string::npos);
    // Retried on the same connection, as the engine does.
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1/NEWPW12/NEWPW12", 0), 0) << client.reply();
    client.close();

    // A second connection shows that the server kept the change: the old password is now refused
    // and the new one accepted, both on the same handle.
    Client again;
    const velftp_handle h2 = again.connect(server);
    EXPECT_EQ(velftp_log_on(h2, "VELT001", "SECRET1", 0), -1);
    EXPECT_EQ(velftp_log_on(h2, "VELT001", "NEWPW12", 0), 0) << again.reply();
}

TEST(VelsimLogon, PasswordsNeverReachTheTrace) {
    TempDir dir("velftp-trace");
    const std::string trace = (dir / "trace.log").string();
    // In place before the first connection, so that both logon attempts fall under this trace.
    const OwnTrace own(trace);
    ASSERT_TRUE(own.ok());
    {
        FtpServer server(velsim(true));
        ASSERT_TRUE(server.ok()) << server.error();
        Client client;
        const velftp_handle h = client.connect(server);
        EXPECT_EQ(velftp_log_on(h, "VELT001", "WRONG99", 0), -1);
        EXPECT_EQ(velftp_log_on(h, "VELT001", "SECRET1/NEWPW12/NEWPW12", 0), 0) << client.reply();
        // The reply text is a second way out for a password, so it is checked as well as the
        // trace.
        EXPECT_EQ(client.reply().find("SECRET1"), std::string::npos);
    }
    // The inner block has already destroyed the client and the server, so the trace is read after
    // the session and the library are finished with.
    velftp_release();
    const auto text = read_file(trace);
    ASSERT_TRUE(text.has_value());
    // These two entries prove that the logon was traced. Without them an empty trace would pass
    // the search for passwords below.
    EXPECT_NE(text->find("PASS ****"), std::string::npos);
    EXPECT_NE(text->find("step USER -> PASS"), std::string::npos);
    for (const char* secret : {"WRONG99", "SECRET1", "NEWPW12"}) {
        EXPECT_EQ(text->find(secret), std::string::npos) << secret;
    }
}

// The parameter chooses TLS. There is no SetUp, because each test has its own fault arguments and
// has to start the server itself; until then server_ is null.
class AgainstVelsim : public ::testing::TestWithParam<bool> {
protected:
    void start(std::vector<std::string> args = {}, int timeout_seconds = 30) {
        server_ = std::make_unique<FtpServer>(velsim(GetParam()), std::move(args));
        ASSERT_TRUE(server_->ok()) << server_->error();
        ASSERT_TRUE(client_.open(*server_, timeout_seconds)) << client_.reply();
    }
    velftp_handle h() const { return client_.handle(); }
    // Returns the matching log lines in log order. The fragment is compared as plain text, so its
    // quotes and spaces must be exactly those of the log.
    std::vector<std::string> log_with(const std::string& fragment) const {
        std::vector<std::string> found;
        for (const std::string& line : server_->velsim()->log_lines()) {
            if (line.find(fragment) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    std::unique_ptr<FtpServer> server_;
    Client client_;
    TempDir local_{"velftp-local"};
};

TEST_P(AgainstVelsim, SiteThenPutStoresWithThatRecordFormat) {
    start();
    const char* params = "RECFM=FB LRECL=0450 BLOCKSIZE=0 PRIMARY=15 SECONDARY=25 TRACKS";
    EXPECT_EQ(velftp_send_command(h(), "SITE", params), 200);
    EXPECT_NE(client_.reply().find("SITE command was accepted"), std::string::npos);
    // One record of exactly 450 characters, to fit the LRECL sent just before.
    const auto file = local_.write("case.dat", std::string(450, 'A') + "\r\n");
    ASSERT_EQ(velftp_put_file(h(), file.c_str(), "'VELT.DATA.CASE'", VELFTP_TYPE_ASCII, 0), 0);
    const auto site = log_with("\"cmd\": \"SITE\"");
    ASSERT_EQ(site.size(), 1u);
    // The parameters must reach the server unchanged, leading zero included. The STOR entry below
    // then shows the length as the number 450.
    EXPECT_NE(site[0].find(params), std::string::npos);
    const auto stor = log_with("\"cmd\": \"STOR\"");
    ASSERT_EQ(stor.size(), 1u);
    EXPECT_NE(stor[0].find("\"LRECL\": 450"), std::string::npos) << stor[0];
    EXPECT_NE(stor[0].find("\"type\": \"A\""), std::string::npos) << stor[0];
}

TEST_P(AgainstVelsim, DroppedDataConnectionFailsBothWays) {
    // The connection is cut after 100000 of the 300000 bytes, so both directions fail in the
    // middle of the data and not at its start.
    start({"--drop-data-after", "100000"});
    const std::string content = pattern_bytes(300000, 3);
    const auto source = local_.write("up.bin", content);
    EXPECT_EQ(velftp_put_file(h(), source.c_str(), "'VELT.DATA.UP'", VELFTP_TYPE_BINARY, 0), -1);
    EXPECT_NE(client_.reply().find("426"), std::string::npos) << client_.reply();

    // The upload above failed, so the file to fetch is put into the server's storage directly.
    ASSERT_TRUE(write_file(server_->stored_path("RESULT"), content));
    const auto target = local_ / "result.bin";
    ASSERT_TRUE(write_file(target, "old"));
    ASSERT_EQ(velftp_transfer_type(h(), VELFTP_TYPE_BINARY), 0);
    EXPECT_EQ(velftp_get_file(h(), target.c_str(), "'VELT.DATA.RESULT'", 0, 0), -1);
    EXPECT_NE(client_.reply().find("426"), std::string::npos) << client_.reply();
    // Part of the new content had a chance to arrive, yet the old copy must be untouched and no
    // partial file may lie beside it.
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(other_files(local_.path(), {"up.bin", "result.bin"}), std::vector<std::string>{});
    // The session goes on.
    EXPECT_EQ(velftp_send_command(h(), "NOOP", ""), 200);
}

TEST_P(AgainstVelsim, FailedStorIsReportedAndTheNextOneWorks) {
    start({"--fail-stor", "1"});
    const auto source = local_.write("up.txt", "REC\r\n");
    EXPECT_EQ(velftp_put_file(h(), source.c_str(), "'VELT.DATA.UP'", VELFTP_TYPE_ASCII, 0), -1);
    // The call itself returns only -1; the server's own reply code is read separately.
    EXPECT_EQ(velftp_last_result_code(h()), 451);
    EXPECT_EQ(velftp_put_file(h(), source.c_str(), "'VELT.DATA.UP'", VELFTP_TYPE_ASCII, 0), 0) << client_.reply();
}

TEST_P(AgainstVelsim, StalledServerTimesOutWithoutPartialFile) {
    // The server falls silent after RETR, so the 2 second limit decides how long this test waits,
    // instead of the default 30.
    start({"--stall-after-command", "RETR"}, 2);
    ASSERT_TRUE(write_file(server_->stored_path("RESULT"), "R1\r\n"));
    const auto target = local_ / "result.txt";
    EXPECT_EQ(velftp_get_file(h(), target.c_str(), "'VELT.DATA.RESULT'", 0, 0), -1);
    EXPECT_EQ(velftp_last_result_code(h()), VELFTP_ERROR_TIMEOUT);
    EXPECT_EQ(other_files(local_.path(), {}), std::vector<std::string>{});
    // A timeout ends the session, unlike a dropped data connection, after which NOOP is still
    // answered.
    EXPECT_EQ(velftp_is_connected(h()), 0);
}

TEST_P(AgainstVelsim, StallDuringLogonTimesOut) {
    // start cannot be used here: it opens a complete session and would itself run into the stall
    // at PASS. The server is built by hand and the client only connects, with a limit of 1 second.
    server_ =
        std::make_unique<FtpServer>(velsim(GetParam()), std::vector<std::string>{"--stall-after-command", "PASS"});
    ASSERT_TRUE(server_->ok()) << server_->error();
    const velftp_handle h = client_.connect(*server_, 1);
    ASSERT_EQ(velftp_is_connected(h), 1);
    EXPECT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), -1);
    EXPECT_EQ(velftp_last_result_code(h), VELFTP_ERROR_TIMEOUT);
}

// Sends one NOOP when the transfer starts and stores what the call returned in the int32_t behind
// user_data, which must outlive the transfer.
int32_t noop_on_start(velftp_handle handle, int32_t event, int32_t, void* user_data) {
    if (event == VELFTP_EVENT_TRANSFER_START) {
        *static_cast<int32_t*>(user_data) = velftp_send_command(handle, "NOOP", "");
    }
    return 0;
}

TEST_P(AgainstVelsim, NoopAnsweredAfterTheTransferIsReadInOrder) {
    start({"--defer-noop-during-transfer"});
    // 99 would remain if the callback never ran, so the 0 expected below also proves that it did.
    int32_t noop = 99;
    ASSERT_EQ(velftp_register_event_callback(h(), VELFTP_EVENT_TRANSFER_START, noop_on_start, &noop), 0);
    const auto source = local_.write("up.bin", pattern_bytes(1 << 20, 5));
    ASSERT_EQ(velftp_put_file(h(), source.c_str(), "'VELT.DATA.UP'", VELFTP_TYPE_BINARY, 0), 0) << client_.reply();
    EXPECT_EQ(noop, 0);
    EXPECT_EQ(velftp_last_result_code(h()), 250);  // the transfer's reply, not the NOOP's
    // If the late NOOP reply were still waiting, the delete would take it for its own answer. Its
    // success shows that the reply was read at the end of the transfer.
    EXPECT_EQ(velftp_delete_file(h(), "'VELT.DATA.UP'"), 0) << client_.reply();
    const auto deferred = log_with("\"deferred\": true");
    // Confirms that the simulator really held one NOOP back; otherwise the test would pass without
    // meeting the case.
    EXPECT_EQ(deferred.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Velsim, AgainstVelsim, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
                             // The names Plain and Tls stand in the test listing in place of false
                             // and true.
                             return std::string(param_info.param ? "Tls" : "Plain");
                         });

}  // namespace
}  // namespace velxfr::test
