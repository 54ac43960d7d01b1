// The connection to VEL's FTP server: made at the end of start-up, tested
// once, and closed at the end of the call. The logon on top of it is a
// concern of its own.
#pragma once

#include <cstdint>
#include <string>

#include "engine/session.h"

namespace velxfr::engine {

inline constexpr std::int32_t kConnectTimeoutSeconds = 30;
inline constexpr std::int32_t kSecureOption = 0x2000;

// The port field's value: 4 digits ("0021" is 21); blanks around the digits
// are allowed, anything else gives 0, which no server listens on.
[[nodiscard]] std::int32_t port_number(FieldView port_field) noexcept;

// Initialises the FTP client library, runs the secure-channel check when a
// secure connection is asked for, connects while CONNMSG is shown and tests
// the connection. A failed test is reported in FTPERROR, becomes the summary
// text and is written to the history log.
void connect_at_startup(Session& s);

// Connect while logged on: closes the session and opens a fresh connection
// with the arguments of the first one. Neither the secure-channel check nor
// the connection test is repeated; the logon that follows tells whether the
// new connection works.
void reconnect(Session& s);

// The library's session options, set after every successful logon: passive
// data connections, the last transfer's statistics cleared, ASCII transfers,
// keep-alive probes on the control connection and 16 KiB transfer buffers.
void set_session_options(Session& s) noexcept;

// The server's last reply on the handle (or the library's own error text),
// at most the library's 500-byte reply buffer.
[[nodiscard]] std::string last_reply(velftp_handle handle);

// Disconnects when connected and releases the library: every call ends so,
// connected or not.
void end_connection(Session& s) noexcept;

}  // namespace velxfr::engine
