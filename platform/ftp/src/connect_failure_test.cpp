/*
 * Checks the connect failure texts word for word, from tables that pair what a connect step found
 * with the code and text the user should get. One test runs the three functions that take a
 * Status; the other covers tls_refused() and one_line(). The rows stand alone and need no server.
 * A change of wording in the functions must be made here as well.
 */
#include "connect_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "socket.h"
#include "velftp_options.h"

namespace velftp {
namespace {

// The port differs from the default 21, so a text that ignored the target's port would fail.
const ConnectTarget kVel{"vel.example", 2121, 30};

TEST(ConnectFailure, EachCauseSaysWhatToCheck) {
    // The system's error words come from error_text() in the input and in the expected text alike,
    // so the rows do not depend on how the platform phrases them.
    const struct {
        const char* name;
        Status found;
        // The function under test, so that one loop serves three stages; tls_refused() takes a
        // Reply and does not fit this type.
        Status (*word)(const ConnectTarget&, const Status&);
        std::int32_t code;
        std::string text;
    } cases[] = {
        {"name", Status::fail(VELFTP_ERROR_HOST_NOT_FOUND, "Name or service not known"), tcp_connect_failure,
         VELFTP_ERROR_HOST_NOT_FOUND,
         "The server name vel.example could not be found. Check the host name under Connection Settings, and this "
         "PC's network."},
        {"refused", Status::fail(VELFTP_ERROR_CONNECT, error_text(ECONNREFUSED)), tcp_connect_failure,
         VELFTP_ERROR_CONNECT,
         "vel.example answered, but nothing accepts connections on port 2121. VEL's server may be down (try again "
         "later), or the port under Connection Settings is wrong."},
        {"connect_silent", Status::fail(VELFTP_ERROR_TIMEOUT, "Timed out"), tcp_connect_failure, VELFTP_ERROR_TIMEOUT,
         "No answer from vel.example port 2121 within 30 seconds. A firewall, proxy or VPN may block the connection."},
        {"unreachable", Status::fail(VELFTP_ERROR_CONNECT, error_text(ENETUNREACH)), tcp_connect_failure,
         VELFTP_ERROR_CONNECT,
         "Cannot connect to vel.example port 2121: " + error_text(ENETUNREACH) +
             ". Check this PC's network, and the host name under Connection Settings."},
        {"greeting_silent", Status::fail(VELFTP_ERROR_TIMEOUT, "Timed out"), greeting_failure, VELFTP_ERROR_TIMEOUT,
         "No answer from vel.example port 2121 within 30 seconds. A firewall, proxy or VPN may block the connection."},
        {"greeting_421", Status::fail(421, "421 Too many users\r\n421 try later"), greeting_failure, 421,
         "vel.example port 2121 did not accept the session: \"421 Too many users\". VEL's server may be busy or down "
         "(try again later)."},
        {"closed", Status::fail(VELFTP_ERROR_CONNECTION_LOST, "closed"), greeting_failure, VELFTP_ERROR_CONNECTION_LOST,
         "vel.example port 2121 closed the connection before it greeted. VEL's server may be busy or down (try "
         "again later), or the port under Connection Settings is wrong."},
        {"not_ftp", Status::fail(VELFTP_ERROR_PROTOCOL, "SSH-2.0"), greeting_failure, VELFTP_ERROR_PROTOCOL,
         "vel.example port 2121 does not answer as an FTP server does. The port under Connection Settings may be "
         "wrong."},
        {"handshake_closed",
         Status::fail(VELFTP_ERROR_TLS, "The server closed the connection during the TLS handshake"), tls_failure,
         VELFTP_ERROR_TLS,
         "The secure connection (SSL) to vel.example port 2121 failed: The server closed the connection during the "
         "TLS handshake. The SSL box under Connection Settings must match what VEL expects."},
        {"certificate_kept", Status::fail(VELFTP_ERROR_TLS, "The server certificate of vel.example has expired"),
         tls_failure, VELFTP_ERROR_TLS, "The server certificate of vel.example has expired"},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, since the checks below are the same lines for
        // each row.
        SCOPED_TRACE(c.name);
        const Status s = c.word(kVel, c.found);
        EXPECT_EQ(s.code(), c.code);
        EXPECT_EQ(s.text(), c.text);
    }
}

// The rows cover a command the server does not know, a refusal whose first line alone is quoted,
// and a text too long for one_line(). In the last, "530 " and 196 x make 200 bytes; the rest,
// escape sequence included, is cut.
TEST(ConnectFailure, TlsRefusalTellsNotOfferedFromRefusedAndQuotesOneSafeLine) {
    const struct {
        Reply reply;
        std::string text;
    } cases[] = {
        {{500, "500 Command \"AUTH\" not understood."},
         "vel.example does not offer secure connections (SSL): it answered AUTH TLS with \"500 Command \"AUTH\" not "
         "understood.\". The SSL box under Connection Settings must match what VEL expects."},
        {{534, "534-Policy\r\n534 No TLS here"},
         "vel.example refused a secure connection (SSL): it answered AUTH TLS with \"534-Policy\". The SSL box under "
         "Connection Settings must match what VEL expects."},
        {{530, "530 " + std::string(300, 'x') + "\x1b[2J"},
         "vel.example refused a secure connection (SSL): it answered AUTH TLS with \"530 " + std::string(196, 'x') +
             "...\". The SSL box under Connection Settings must match what VEL expects."},
    };
    for (const auto& c : cases) {
        const Status s = tls_refused(kVel, c.reply);
        EXPECT_EQ(s.code(), VELFTP_ERROR_TLS);
        EXPECT_EQ(s.text(), c.text);
    }
    // CR and LF give two blanks, ESC and DEL one each. The literal is split because in "\x1bc" the
    // c would be read as one more hex digit.
    EXPECT_EQ(one_line("a\r\nb\x1b"
                       "c\x7f"),
              "a  b c ");
    // The third byte is \xc3, the first half of a two-byte character, so it goes and 2 bytes
    // remain before the dots.
    EXPECT_EQ(one_line("ab\xc3\xa9z", 3), "ab...") << "a character is cut whole or not at all";
    // Both halves fit within 4 bytes, so only the z is cut.
    EXPECT_EQ(one_line("ab\xc3\xa9z", 4), "ab\xc3\xa9...");
}

}  // namespace
}  // namespace velftp
