// The connection to VEL's FTP server: made at the end of start-up, tested
// once, and closed at the end of the call. The logon on top of it is a
// concern of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/session.h"

namespace velxfr::engine {

inline constexpr std::int32_t kConnectTimeoutSeconds = 30;
inline constexpr std::int32_t kSecureOption = 0x2000;

inline constexpr std::string_view kConnectionLostText =
    "The connection to VEL was lost: the files not yet sent in this pass have failed.\r\n"
    "(Answer Yes to re-transmit, or click \"Connect\" on the Menu bar to logon again...)\r\n\r\n";
inline constexpr std::string_view kDownloadConnectionLostText =
    "The connection to VEL was lost: the results not yet received in this pass have failed.\r\n"
    "(Answer Yes to download them again, or click \"Connect\" on the Menu bar to logon again...)\r\n\r\n";

// The port field's value: 4 digits ("0021" is 21); blanks around the digits
// are allowed. Anything that is not a port from 1 to 65535 gives 0, and the
// connection then fails rather than go to another port.
[[nodiscard]] std::int32_t port_number(FieldView port_field) noexcept;

// What follows the connection failure text on FTPERROR and in the history
// log: why the connection did not work and what to check, as the FTP library
// words it (it names the server and the port), or the setting that kept the
// engine from trying at all.
[[nodiscard]] std::string connection_failure_cause(const ConnectArgs& args, std::string_view library_text);

// The connection failure text, an empty line, and the cause.
[[nodiscard]] std::string connection_failure_text(std::string_view cause);

// Why the last connect on the handle failed, as the library words it, read
// with room for a whole certificate description.
[[nodiscard]] std::string connect_cause(velftp_handle handle);

// The library's initialisation data: "trace=FILE" when VELXFR_FTP_TRACE
// names a trace file, else nothing. A name holding ';' (the items'
// separator) is not passed on.
[[nodiscard]] std::string library_init_data();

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

// The one place that decides whether the server is still there: after a
// time-out or a closed control connection the library reports the session
// not connected, and nothing more can be done on that handle.
[[nodiscard]] bool connection_lost(velftp_handle handle) noexcept;

// Marks the session as no longer logged on after the connection was lost:
// FTPSCRN shows "DisConnected" and the summary gets `text` saying so.
// Returns true the first time, false when the loss was already noted.
bool note_connection_lost(Session& s, std::string_view text = kConnectionLostText);

// Connects again with the first connection's arguments when the connection
// was lost, so that a logon can follow.
void reconnect_if_lost(Session& s);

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
