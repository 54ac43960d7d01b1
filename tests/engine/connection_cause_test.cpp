// A connection that fails tells the user why, under the system's own text,
// on FTPERROR and in the history log: whole engine calls against servers
// that fail in each way a user meets (velsim and vsftpd, plain and TLS).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/call_record.h"
#include "shared/logs.h"
#include "support/child_process.h"
#include "support/env_guard.h"
#include "support/test_ca.h"
#include "support/vsftpd_server.h"
#include "tests/engine/engine_fixture.h"

namespace velxfr::test {
namespace {

// What openssl itself says of a certificate file: "subject", "issuer",
// "notBefore", "notAfter" and "sha256 Fingerprint", as `openssl x509` prints them.
std::map<std::string, std::string> openssl_view(const std::string& cert) {
    ChildProcess openssl;
    std::map<std::string, std::string> fields;
    if (!openssl.start({"/usr/bin/openssl", "x509", "-in", cert, "-noout", "-subject", "-issuer", "-dates",
                        "-fingerprint", "-sha256"}))
        return fields;
    while (auto line = openssl.read_line(std::chrono::milliseconds(5000))) {
        const auto eq = line->find('=');
        if (eq != std::string::npos) fields[line->substr(0, eq)] = line->substr(eq + 1);
    }
    return fields;
}

// The lines that describe a refused certificate, built from openssl's view.
std::string certificate_lines(const std::string& cert) {
    auto f = openssl_view(cert);
    return "\r\nSubject: " + f["subject"] + "\r\nIssuer: " + f["issuer"] + "\r\nValid from " + f["notBefore"] + " to " +
           f["notAfter"] + "\r\nSHA-256 fingerprint: " + f["sha256 Fingerprint"] +
           "\r\nAsk VEL which certificate authority signs its server; the user guide tells how to trust it.";
}

// A listener on a port the configuration can hold that takes connections
// (the kernel completes them) but never says a word.
class SilentListener {
public:
    SilentListener() {
        for (int attempt = 0; attempt < 20 && port_ == 0; ++attempt) {
            const int port = unused_port();
            fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<std::uint16_t>(port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
                ::listen(fd_, 4) == 0) {
                port_ = port;
            } else if (fd_ >= 0) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~SilentListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class ConnectionCause : public EngineCall {
protected:
    // One send call to host:port; the panel must show the failure text and
    // then exactly `cause`, and the history log must keep both.
    void expect_cause(const std::string& host, int port, bool ssl, const std::string& cause) {
        std::filesystem::remove(dir / "VELXFR-H.LOG");
        config::Record cfg = config_for_port(port);
        set_text(field_span(cfg, config::kHostName), host);
        field_span(cfg, config::kSslFlag)[0] = ssl ? '1' : '0';
        write_config(cfg);
        CallRecord call = make_call("VELP001", '1');
        run(call, {error_panel(std::string(logs::kConnectionFailureText) + "\r\n\r\n" + cause)});
        EXPECT_EQ(callrec::overall_result(call), -99);
        EXPECT_EQ(history(), connection_failure_entry(cause));
    }
};

TEST_F(ConnectionCause, NameThatDoesNotResolve) {
    expect_cause("vel-server.invalid", 2121, false,
                 "The server name vel-server.invalid could not be found. Check the host name under Connection "
                 "Settings, and this PC's network.");
}

TEST_F(ConnectionCause, ClosedPort) {
    const int port = unused_port();
    expect_cause("127.0.0.1", port, false, refused_port_cause(port));
}

TEST_F(ConnectionCause, ListenerThatNeverAnswers) {
    const EnvGuard short_wait("VELXFR_TEST_CONNECT_TIMEOUT", "1");
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    expect_cause("127.0.0.1", silent.port(), false,
                 "No answer from 127.0.0.1 port " + std::to_string(silent.port()) +
                     " within 1 seconds. A firewall, proxy or VPN may block the connection.");
}

TEST_F(ConnectionCause, PlainServersWithSslOn) {
    TestCa::get();
    auto sim = start_velsim({"--user", "VELP001:SECRET1"});
    ASSERT_TRUE(sim);
    expect_cause("127.0.0.1", sim->port(), true,
                 "127.0.0.1 does not offer secure connections (SSL): it answered AUTH TLS with \"500 Command "
                 "\"AUTH\" not understood.\". The SSL box under Connection Settings must match what VEL expects.");

    VsftpdOptions plain;
    plain.port = unused_port();
    VsftpdServer vsftpd(plain);
    ASSERT_TRUE(vsftpd.ok()) << vsftpd.error();
    expect_cause("127.0.0.1", vsftpd.port(), true,
                 "127.0.0.1 refused a secure connection (SSL): it answered AUTH TLS with \"530 Please login with "
                 "USER and PASS.\". The SSL box under Connection Settings must match what VEL expects.");
}

TEST_F(ConnectionCause, CertificatesThatDoNotVerifyAreDescribedAndRefused) {
    const TestCa& ca = TestCa::get();
    ASSERT_TRUE(ca.ok());
    const struct {
        const char* name;
        CertAndKey cert;
        std::string reason;
    } cases[] = {
        {"untrusted", ca.untrusted(), "is not signed by a certificate authority this PC trusts"},
        {"expired", ca.expired(), "has expired"},
        {"wrong_name", ca.wrong_host(), "is issued for another name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim =
            start_velsim({"--user", "VELP001:SECRET1", "--tls", "--certfile", c.cert.cert, "--keyfile", c.cert.key});
        ASSERT_TRUE(sim);
        expect_cause("127.0.0.1", sim->port(), true,
                     "The server certificate of 127.0.0.1 " + c.reason + ", so the connection was refused." +
                         certificate_lines(c.cert.cert));
        EXPECT_TRUE(log_of(*sim, "USER").empty()) << "nothing is sent to a server that is not trusted";
    }
    // vsftpd's TLS stack, with a certificate of another name.
    VsftpdOptions secure;
    secure.tls = true;
    secure.cert = ca.wrong_host().cert;
    secure.key = ca.wrong_host().key;
    secure.port = unused_port();
    VsftpdServer vsftpd(secure);
    ASSERT_TRUE(vsftpd.ok()) << vsftpd.error();
    expect_cause("127.0.0.1", vsftpd.port(), true,
                 "The server certificate of 127.0.0.1 is issued for another name, so the connection was refused." +
                     certificate_lines(ca.wrong_host().cert));
}

// Settings that keep the engine from trying say which one to mend.
TEST_F(ConnectionCause, SettingsThatNameNoServer) {
    expect_cause("", 2121, false, std::string(kNoServerCause));
    expect_cause("127.0.0.1", 0, false, std::string(kBadPortCause));
}

}  // namespace
}  // namespace velxfr::test
