// Why a connect failed, in the words a user at the PC can act on: each text
// names the server (and port) and says what to check. Pure functions over
// what the connect steps found, so every cause is tested from a table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reply.h"
#include "status.h"

namespace velftp {

inline constexpr std::string_view kSslBoxAdvice = "The SSL box under Connection Settings must match what VEL expects.";
inline constexpr std::string_view kTrustAdvice =
    "Ask VEL which certificate authority signs its server; the user guide tells how to trust it.";
// How every certificate refusal begins, so that the connect keeps it whole.
inline constexpr std::string_view kCertificateRefused = "The server certificate of ";

struct ConnectTarget {
    std::string host;
    std::uint16_t port = 21;
    long timeout_seconds = 30;
};

// The TCP connect failed (name lookup, refusal, time-out, network).
Status tcp_connect_failure(const ConnectTarget& where, const Status& failure);
// No usable greeting: silence, a closed connection, a refusal such as 421,
// or something that is not FTP.
Status greeting_failure(const ConnectTarget& where, const Status& failure);
// AUTH TLS was answered with something other than 234.
Status tls_refused(const ConnectTarget& where, const Reply& reply);
// AUTH TLS or the handshake failed on the way (silence, a closed connection,
// a failed handshake); a certificate refusal is passed on as it is.
Status tls_failure(const ConnectTarget& where, const Status& failure);

// A server's text made safe to show in one line: control characters become
// blanks, and a long text is cut with "..." at `limit` characters.
std::string one_line(std::string_view text, std::size_t limit = 200);

}  // namespace velftp
