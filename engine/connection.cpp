#include "engine/connection.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/main_panel.h"
#include "shared/logs.h"
#include "velftp_options.h"
#include "velos/module.h"

namespace velxfr::engine {
namespace {

// Makes sure the platform's secure channel is in place before a secure
// connection. Nothing is returned and nothing is checked afterwards: a
// missing check module only means the connection is tried as it is.
void run_secure_channel_check() {
    velos::Module tlschk;
    if (!tlschk.load("TLSCHK").ok()) return;
    if (auto* entry = tlschk.entry<void()>("TLSCHK")) entry();
}

// The connect time-out. A build with test hooks (never the package) takes
// a shorter one from VELXFR_TEST_CONNECT_TIMEOUT, so that a server that
// never answers costs a test one second, not thirty.
std::int32_t connect_timeout_seconds() {
#if VELXFR_TEST_HOOKS
    if (const char* text = std::getenv("VELXFR_TEST_CONNECT_TIMEOUT")) {
        const auto value = read_digits(FieldView(text, std::strlen(text)));
        if (value && *value >= 1 && *value <= kConnectTimeoutSeconds) return static_cast<std::int32_t>(*value);
    }
#endif
    return kConnectTimeoutSeconds;
}

void open_connection(Session& s) {
    const ConnectArgs& a = s.connect_args;
    s.handle = velftp_connect(a.host.c_str(), a.port, 0, 0, connect_timeout_seconds(), a.options, 0);
}

}  // namespace

std::int32_t port_number(FieldView port_field) noexcept {
    // The text is cut at the first NUL before blanks are trimmed, so blanks in front of a NUL go
    // too. " 21 " gives 21, while "0", "21x" and an empty field give 0.
    std::string_view text = text_to_nul(port_field);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return 0;
    const auto value = read_digits(FieldView(text.data(), text.size()));
    return value && *value >= 1 && *value <= 65535 ? static_cast<std::int32_t>(*value) : 0;
}

std::string connection_failure_cause(const ConnectArgs& args, std::string_view library_text) {
    if (args.host.empty()) return "No server name is set under Connection Settings.";
    if (args.port == 0) return "The port under Connection Settings is not a number from 1 to 65535.";
    if (library_text.empty()) return "The FTP library gave no reason.";
    return std::string(library_text);
}

std::string connection_failure_text(std::string_view cause) {
    return std::string(logs::kConnectionFailureText) + "\r\n\r\n" + std::string(cause);
}

std::string library_init_data() {
    const char* trace = std::getenv("VELXFR_FTP_TRACE");
    // An empty variable counts the same as one that is not set.
    if (trace == nullptr || *trace == '\0' || std::string_view(trace).find(';') != std::string_view::npos) return {};
    return std::string("trace=") + trace;
}

void connect_at_startup(Session& s) {
    const bool secure = config::flag_on(s.config, config::kSslFlag);
    s.connect_args.host = std::string(text_to_blank(field_view(s.config, config::kHostName)));
    s.connect_args.port = port_number(field_view(s.config, config::kPort));
    s.connect_args.options = secure ? kSecureOption : 0;

    // It only sets the trace; without one the session runs untraced.
    (void)velftp_initialise(library_init_data().c_str(), 0);
    s.ftp_initialised = true;
    if (secure) run_secure_channel_check();

    s.connecting.refresh();
    // A port the field cannot name is never replaced by the library's default.
    if (s.connect_args.port != 0) open_connection(s);
    s.connected = s.connect_args.port != 0 && velftp_is_connected(s.handle) == 1;
    s.connecting.close();
    if (s.connected) return;

    // Under the system's own text, what went wrong and what to check: on the
    // panel, and in the history log where support reads it later.
    const bool tried = s.connect_args.port != 0 && !s.connect_args.host.empty();
    const std::string message =
        connection_failure_text(connection_failure_cause(s.connect_args, tried ? connect_cause(s.handle) : ""));
    s.show_error(message);
    s.clear_summary();
    s.append_summary(message);
    (void)logs::append_transcript(s.history_log, s.summary());  // a log that cannot be written is not reported
}

void reconnect(Session& s) {
    (void)velftp_disconnect(s.handle);  // the old session is dropped either way
    s.logged_on = false;
    s.connection_lost = false;
    open_connection(s);
}

bool connection_lost(velftp_handle handle) noexcept {
    return velftp_is_connected(handle) != 1;
}

bool note_connection_lost(Session& s, std::string_view text) {
    // Later callers stop here, so the summary gets the text once per loss.
    if (s.connection_lost) return false;
    s.connection_lost = true;
    s.logged_on = false;
    show_connection_status(s);
    s.append_summary(text);
    return true;
}

void reconnect_if_lost(Session& s) {
    // The first test covers a loss already noted, the second one that is found only now by asking
    // the library. A session that never connected is left alone.
    if (s.connection_lost || (s.connected && connection_lost(s.handle))) reconnect(s);
}

void set_session_options(Session& s) noexcept {
    // Each option only tunes the session; one the library refuses changes
    // nothing the transfers depend on.
    (void)velftp_set_option(s.handle, VELFTP_SET_DATA_CONNECTION, VELFTP_DATA_PASSIVE);
    (void)velftp_set_option(s.handle, VELFTP_SET_CLEAR_STATUS, 0);
    (void)velftp_transfer_type(s.handle, VELFTP_TYPE_ASCII);
    (void)velftp_set_option(s.handle, VELFTP_SET_KEEP_ALIVE, 1);
    (void)velftp_set_option(s.handle, VELFTP_SET_BUFFER_SIZE, 16384);
}

std::string connect_cause(velftp_handle handle) {
    // A certificate refusal describes the certificate: more than a reply's 500 bytes.
    std::array<char, panels::kErrorMessageWidth> cause{};
    // An unknown handle leaves the text empty.
    (void)velftp_last_reply_text(handle, cause.data(), static_cast<std::int32_t>(cause.size()));
    return std::string(cause.data());
}

std::string last_reply(velftp_handle handle) {
    // Filled with zeros, so if the library writes nothing the result is an empty string.
    std::array<char, VELFTP_REPLY_BUFFER_SIZE> reply{};
    // An unknown handle leaves the text empty.
    (void)velftp_last_reply_text(handle, reply.data(), static_cast<std::int32_t>(reply.size()));
    return std::string(reply.data());
}

void end_connection(Session& s) noexcept {
    if (s.connected) {
        (void)velftp_disconnect(s.handle);  // the call ends either way
        s.connected = false;
        s.logged_on = false;
    }
    if (s.ftp_initialised) {
        velftp_release();
        s.ftp_initialised = false;
    }
}

}  // namespace velxfr::engine
