// Explicit TLS: the server must prove who it is, TLS is never dropped
// silently, and uploads over TLS 1.3 arrive whole.
#include <gtest/gtest.h>

#include "ftp_servers.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace velxfr::test {
namespace {

using velxfr::test::pattern_bytes;
using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::TestCa;
using velxfr::test::VelsimServer;

// Drives the velftp calls against local servers and checks both what the client reports and what
// reached the other end. The refusal tests ask for a secure connection that must fail, try to log
// on all the same, and then search the simulator's log for a USER command with the helper here.
// The upload test goes the other way: it sends files over TLS, compares the stored bytes, and
// reads the library's trace once the library has been released.
bool saw_user_command(const VelsimServer& sim) {
    for (const std::string& line : sim.log_lines()) {
        if (line.find("\"cmd\": \"USER\"") != std::string::npos) return true;
    }
    return false;
}

TEST(Tls, CertificateThatDoesNotVerifyIsRefused) {
    const TestCa& ca = TestCa::get();
    ASSERT_TRUE(ca.ok());
    struct Case {
        const char* name;
        velxfr::test::CertAndKey cert;
        const char* host;
        const char* reply_holds;
    };
    // The last two rows share a certificate and differ in how the server is addressed, by number
    // and by name, so a mismatch is tried for both forms.
    const Case cases[] = {
        {"untrusted", ca.untrusted(), "127.0.0.1", "certificate"},
        {"other_host", ca.wrong_host(), "127.0.0.1", "certificate"},
        {"ip_not_named", ca.wrong_host(), "localhost", "certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The certificate is a start argument, so each row needs a simulator of its own. That also
        // keeps the log read at the end of the row to this row's connection.
        VelsimServer sim({"--user", "VELT001:SECRET1", "--tls", "--certfile", c.cert.cert, "--keyfile", c.cert.key});
        ASSERT_TRUE(sim.ok()) << sim.error();
        const velftp_handle h = velftp_connect(c.host, sim.port(), 0, 0, 5, VELFTP_OPTION_SECURE, 0);
        EXPECT_NE(velftp_is_connected(h), 1);
        EXPECT_EQ(velftp_last_result_code(h), VELFTP_ERROR_TLS);
        EXPECT_NE(last_reply(h).find(c.reply_holds), std::string::npos) << last_reply(h);
        // The logon is tried on purpose after the refusal: it must return -1, and the log check
        // below shows that no user name went out.
        EXPECT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), -1);
        velftp_disconnect(h);
        EXPECT_FALSE(saw_user_command(sim));
    }
}

TEST(Tls, HostNameIsCheckedToo) {
    FtpServer server(ServerSetup{ServerKind::Velsim, true});
    ASSERT_TRUE(server.ok()) << server.error();
    // The counterpart of the refused "localhost" row above: with a matching certificate the same
    // name must connect and log on.
    const velftp_handle h = velftp_connect("localhost", server.port(), 0, 0, 5, VELFTP_OPTION_SECURE, 0);
    EXPECT_EQ(velftp_is_connected(h), 1) << last_reply(h);
    EXPECT_EQ(velftp_log_on(h, server.user(), server.password(), 0), 0) << last_reply(h);
    velftp_disconnect(h);
}

TEST(Tls, ServerWithoutTlsIsRefusedNotUsedInTheClear) {
    TestCa::get();
    FtpServer velsim(ServerSetup{ServerKind::Velsim, false});
    FtpServer vsftpd(ServerSetup{ServerKind::Vsftpd, false});
    for (const FtpServer* server : {&velsim, &vsftpd}) {
        ASSERT_TRUE(server->ok()) << server->error();
        const velftp_handle h = velftp_connect("127.0.0.1", server->port(), 0, 0, 5, VELFTP_OPTION_SECURE, 0);
        EXPECT_NE(velftp_is_connected(h), 1);
        EXPECT_EQ(velftp_last_result_code(h), VELFTP_ERROR_TLS);
        EXPECT_TRUE(last_reply(h).starts_with("127.0.0.1 ")) << last_reply(h);
        EXPECT_NE(last_reply(h).find(" secure connection"), std::string::npos) << last_reply(h);
        // Only the first digit of the quoted answer is fixed, so the two servers may refuse with
        // different 5xx codes.
        EXPECT_NE(last_reply(h).find("it answered AUTH TLS with \"5"), std::string::npos) << last_reply(h);
        EXPECT_EQ(velftp_log_on(h, server->user(), server->password(), 0), -1);
        velftp_disconnect(h);
    }
    // Only the simulator's log is searched; for vsftpd the -1 from velftp_log_on has to do.
    EXPECT_FALSE(saw_user_command(*velsim.velsim()));
}

// vsftpd with require_ssl_reuse and strict_ssl_read_eof, over TLS 1.3: a
// client that closes a data connection before it has read the server's
// session tickets, or without close_notify, loses uploads.
TEST(Tls, ManyUploadsOverTls13AllArriveWhole) {
    TempDir local("velftp-local");
    const std::string trace = (local / "trace.log").string();
    // Set up before the client connects, so that the trace includes the start of the control
    // connection.
    const OwnTrace own(trace);
    ASSERT_TRUE(own.ok());
    FtpServer server(ServerSetup{ServerKind::Vsftpd, true});
    ASSERT_TRUE(server.ok()) << server.error();
    Client client;
    ASSERT_TRUE(client.open(server)) << client.reply();
    const std::size_t size = 1u << 20;
    for (unsigned i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const std::string content = pattern_bytes(size, i + 100);
        const auto source = local.write("up.bin", content);
        // Names run from U0 to U29, so a lost upload cannot be hidden by the file of an earlier
        // round.
        const std::string base = "U" + std::to_string(i);
        ASSERT_EQ(
            velftp_put_file(client.handle(), source.c_str(), server.server_name(base).c_str(), VELFTP_TYPE_BINARY, 0),
            0)
            << client.reply();
        EXPECT_EQ(read_file(server.stored_path(base)), content);
    }
    client.close();
    velftp_release();
    const auto text = read_file(trace);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("control TLS: TLSv1.3"), std::string::npos);
    // One such entry fails the test even if all 30 files arrived. The TLSv1.3 check before it
    // shows that the trace did record the session.
    EXPECT_EQ(text->find("not resumed"), std::string::npos);
}

}  // namespace
}  // namespace velxfr::test
