// Connect, the greeting, AUTH TLS, the logon (with PBSZ and PROT over
// TLS) and QUIT.
#include <algorithm>
#include <string>

#include "connect_failure.h"
#include "operation_support.h"
#include "session.h"
#include "trace.h"
#include "velftp_options.h"

namespace velftp {

namespace {

constexpr std::chrono::milliseconds kQuitWait{5000};

}  // namespace

// A time-out of 0 or less keeps the present one, a longer one is capped at 3600 seconds, and port
// 0 means 21. The link counts as Connected only after the greeting and, if asked for, TLS have
// succeeded.
Status Session::connect(const std::string& host, std::int32_t port, std::int32_t timeout_seconds,
                        std::int32_t option_flags) {
    if (host.empty()) return argument_error("No server name given");
    if (port < 0 || port > 65535) return argument_error("The port must be 1 to 65535");
    if (timeout_seconds > 0) timeout_ = std::chrono::seconds(std::min(timeout_seconds, 3600));
    host_ = host;
    secure_ = (option_flags & VELFTP_OPTION_SECURE) != 0;
    const auto tcp_port = static_cast<std::uint16_t>(port == 0 ? 21 : port);

    step(Step::Connecting);
    // One deadline covers the TCP connect and the greeting: with 30 seconds, a connect that takes
    // 20 leaves 10 for the greeting. The TLS handshake gets its own.
    const Deadline deadline = Deadline::after(timeout_);
    const ConnectTarget where{host, tcp_port, static_cast<long>(timeout_.count() / 1000)};
    Status s = control_.connect(host, tcp_port, deadline);
    if (!s) return lost(tcp_connect_failure(where, s));
    step(Step::Greeting);
    s = read_greeting(deadline);
    if (!s) return lost(greeting_failure(where, s));
    if (secure_) {
        s = start_control_tls(where);
        if (!s) return s;
    }
    set_link(Link::Connected);
    // The socket is new, so a keep-alive chosen earlier has to be set on it here.
    if (keep_alive_) apply_keep_alive();
    step(Step::Idle);
    return Status::success();
}

// Reads replies until one is not 120. Each overwrites last_code_ and last_text_, so the final one
// remains; anything but a completion reply, such as 421, becomes the failure.
Status Session::read_greeting(Deadline deadline) {
    Reply reply;
    do {  // 120: "ready in a few minutes"; the whole wait has one bound all the same
        Status s = control_.read_reply(deadline, reply);
        if (!s) return s;
        last_code_ = reply.code;
        last_text_ = reply.text;
    } while (reply.code == 120);
    if (!reply.is(ReplyClass::Completion)) return from_reply(reply);
    return Status::success();
}

Status Session::start_control_tls(const ConnectTarget& where) {
    step(Step::AuthTls);
    Reply reply;
    Status s = exchange("AUTH", "TLS", reply);
    if (!s) return tls_failure(where, s);
    // Never carry on in the clear when TLS was asked for.
    if (reply.code != 234) return lost(tls_refused(where, reply));
    s = TlsContext::create(host_, tls_);
    if (!s) return lost(std::move(s));
    step(Step::TlsHandshake);
    s = control_.start_tls(*tls_, Deadline::after(timeout_));
    if (!s) return lost(tls_failure(where, s));
    if (trace_enabled()) trace(handle_, "control TLS: " + control_.transport().tls_description());
    return Status::success();
}

bool Session::connected() const {
    return link_ != Link::Closed && control_.alive();
}

void Session::disconnect() {
    if (link_ != Link::Closed && control_.open()) {
        step(Step::Quit);
        Reply reply;
        // The shorter of the two waits, shared by the send and the read: a time-out of 30 seconds
        // gives 5, one of 2 gives 2.
        const Deadline d = Deadline::after(std::min(timeout_, kQuitWait));
        if (control_.send("QUIT", "", d)) {
            (void)control_.read_reply(d, reply);  // polite only; the answer changes nothing
        }
    }
    set_link(Link::Closed);
    tls_.reset();
    listing_open_ = false;
    entries_.clear();
}

// Sends USER, then PASS only if the server asks for it with 331, then PBSZ and PROT on a secure
// session. The link becomes LoggedOn only after the last of them has succeeded.
Status Session::log_on(std::string_view user, std::string_view password) {
    if (in_transfer_) return Status::fail(VELFTP_ERROR_BUSY, "A transfer is running on this session");
    if (link_ == Link::Closed || !control_.open()) {
        return Status::fail(VELFTP_ERROR_NOT_CONNECTED, "Not connected to the server");
    }
    if (user.empty()) return argument_error("No user ID given");
    Status s = check_name("The user ID", user);
    if (!s) return s;
    s = check_name("The password", password);
    if (!s) return s;

    // Drops an earlier logon first, so that a failed second one does not leave the link LoggedOn.
    set_link(Link::Connected);
    step(Step::User);
    Reply reply;
    s = exchange("USER", user, reply);
    if (!s) return s;
    if (reply.code == 331) {
        step(Step::Pass);
        s = exchange("PASS", password, reply);
        if (!s) return s;
    }
    // A refusal leaves the link Connected, so log_on() can be called again.
    if (!reply.is(ReplyClass::Completion)) {
        step(Step::Idle);
        return from_reply(reply);  // 530 and friends: the text tells the user why
    }
    // A copy, because PBSZ and PROT below reuse reply.
    const Reply logon_reply = reply;
    if (secure_) {
        step(Step::Pbsz);
        // PBSZ has to come before PROT, and over TLS its size is 0. PROT P then asks for encrypted
        // data connections.
        s = exchange("PBSZ", "0", reply);
        if (!s) return s;
        if (!reply.is(ReplyClass::Completion)) {
            // Unlike a refused logon, this goes through lost(): going on would mean data
            // connections without the TLS that was asked for.
            return lost(Status::fail(reply.code, "The server refused TLS data connections: " + reply.text));
        }
        step(Step::Prot);
        s = exchange("PROT", "P", reply);
        if (!s) return s;
        if (!reply.is(ReplyClass::Completion)) {
            return lost(Status::fail(reply.code, "The server refused TLS data connections: " + reply.text));
        }
        // The logon's own reply is what callers look at afterwards.
        last_code_ = logon_reply.code;
        last_text_ = logon_reply.text;
    }
    set_link(Link::LoggedOn);
    // The type in force after a logon is not known, so the next ensure_type() sends TYPE.
    server_type_ = -1;
    step(Step::Idle);
    return Status::success();
}

}  // namespace velftp
