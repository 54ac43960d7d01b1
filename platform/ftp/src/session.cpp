#include "session.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "connect_failure.h"
#include "trace.h"
#include "velftp_options.h"

namespace velftp {

namespace {

constexpr std::chrono::milliseconds kQuitWait{5000};

bool same_word(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

Status argument_error(std::string text) {
    return Status::fail(VELFTP_ERROR_ARGUMENT, std::move(text));
}

Status from_reply(const Reply& reply) {
    return Status::fail(reply.code, reply.text);
}

}  // namespace

const char* step_name(Step step) {
    switch (step) {
        case Step::Idle:
            return "idle";
        case Step::Connecting:
            return "connecting";
        case Step::Greeting:
            return "greeting";
        case Step::AuthTls:
            return "AUTH TLS";
        case Step::TlsHandshake:
            return "TLS handshake";
        case Step::User:
            return "USER";
        case Step::Pass:
            return "PASS";
        case Step::Pbsz:
            return "PBSZ";
        case Step::Prot:
            return "PROT";
        case Step::Command:
            return "command";
        case Step::Type:
            return "TYPE";
        case Step::Size:
            return "SIZE";
        case Step::Passive:
            return "passive";
        case Step::DataConnect:
            return "data connect";
        case Step::TransferCommand:
            return "transfer command";
        case Step::DataTls:
            return "data TLS";
        case Step::Moving:
            return "moving data";
        case Step::DataClose:
            return "data close";
        case Step::FinalReply:
            return "final reply";
        case Step::Delete:
            return "DELE";
        case Step::Quit:
            return "QUIT";
        case Step::Closed:
            return "closed";
    }
    return "?";
}

Session::Session(std::int32_t handle) : handle_(handle), control_(handle) {}

Session::~Session() {
    disconnect();
}

void Session::step(Step next) {
    if (next == step_) return;
    if (trace_enabled()) trace(handle_, std::string("step ") + step_name(step_) + " -> " + step_name(next));
    step_ = next;
}

void Session::set_link(Link next) {
    link_ = next;
    if (next == Link::Closed) {
        control_.close();
        server_type_ = -1;
        step(Step::Closed);
    }
}

Deadline Session::reply_deadline() const {
    return Deadline::after(timeout_);
}

Status Session::lost(Status failure) {
    set_link(Link::Closed);
    return failure;
}

Status Session::exchange(std::string_view word, std::string_view parameter, Reply& reply) {
    Status s = control_.command(word, parameter, reply_deadline(), reply);
    if (!s) return lost(std::move(s));
    last_code_ = reply.code;
    last_text_ = reply.text;
    return Status::ok();
}

void Session::remember_failure(const Status& status) {
    if (status) return;
    last_code_ = status.code();
    last_text_ = status.text();
}

Status Session::check_name(std::string_view what, std::string_view value) const {
    if (breaks_command_line(value)) {
        return argument_error(std::string(what) + " holds a line break or NUL; nothing was sent");
    }
    return Status::ok();
}

Status Session::require_logon() const {
    if (in_transfer_) return Status::fail(VELFTP_ERROR_BUSY, "A transfer is running on this session");
    if (link_ == Link::Closed) return Status::fail(VELFTP_ERROR_NOT_CONNECTED, "Not connected to the server");
    if (link_ != Link::LoggedOn) return Status::fail(VELFTP_ERROR_NOT_CONNECTED, "Not logged on to the server");
    return Status::ok();
}

Status Session::connect(const std::string& host, std::int32_t port, std::int32_t timeout_seconds,
                        std::int32_t option_flags) {
    if (host.empty()) return argument_error("No server name given");
    if (port < 0 || port > 65535) return argument_error("The port must be 1 to 65535");
    if (timeout_seconds > 0) timeout_ = std::chrono::seconds(std::min(timeout_seconds, 3600));
    host_ = host;
    secure_ = (option_flags & VELFTP_OPTION_SECURE) != 0;
    const auto tcp_port = static_cast<std::uint16_t>(port == 0 ? 21 : port);

    step(Step::Connecting);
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
    if (keep_alive_) apply_keep_alive();
    step(Step::Idle);
    return Status::ok();
}

Status Session::read_greeting(Deadline deadline) {
    Reply reply;
    do {  // 120: "ready in a few minutes"; the whole wait has one bound all the same
        Status s = control_.read_reply(deadline, reply);
        if (!s) return s;
        last_code_ = reply.code;
        last_text_ = reply.text;
    } while (reply.code == 120);
    if (!reply.is(ReplyClass::Completion)) return from_reply(reply);
    return Status::ok();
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
    return Status::ok();
}

bool Session::connected() const {
    return link_ != Link::Closed && control_.alive();
}

void Session::disconnect() {
    if (link_ != Link::Closed && control_.open()) {
        step(Step::Quit);
        Reply reply;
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
    if (!reply.is(ReplyClass::Completion)) {
        step(Step::Idle);
        return from_reply(reply);  // 530 and friends: the text tells the user why
    }
    const Reply logon_reply = reply;
    if (secure_) {
        step(Step::Pbsz);
        s = exchange("PBSZ", "0", reply);
        if (!s) return s;
        if (!reply.is(ReplyClass::Completion)) {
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
    server_type_ = -1;
    step(Step::Idle);
    return Status::ok();
}

Status Session::command(std::string_view word, std::string_view parameter, std::int32_t& code) {
    code = -1;
    if (word.empty()) return argument_error("No command given");
    Status s = check_name("The command", word);
    if (!s) return s;
    s = check_name("The command's parameter", parameter);
    if (!s) return s;
    if (link_ == Link::Closed) return Status::fail(VELFTP_ERROR_NOT_CONNECTED, "Not connected to the server");
    if (in_transfer_) {
        if (!same_word(word, "NOOP")) {
            return Status::fail(VELFTP_ERROR_BUSY, "Only NOOP can be sent while a transfer runs");
        }
        // Answered after the transfer's final reply, which reads it in turn.
        s = control_.send(word, parameter, reply_deadline());
        if (!s) return s;  // the transfer itself will notice the broken connection
        ++pending_noops_;
        code = 0;
        return Status::ok();
    }
    step(Step::Command);
    Reply reply;
    s = exchange(word, parameter, reply);
    if (!s) return s;
    step(Step::Idle);
    if (same_word(word, "TYPE")) server_type_ = -1;  // someone else changed it
    code = reply.code;
    return Status::ok();
}

Status Session::set_option(std::int32_t option, std::int32_t value) {
    if (in_transfer_) return Status::fail(VELFTP_ERROR_BUSY, "A transfer is running on this session");
    switch (option) {
        case VELFTP_SET_DATA_CONNECTION:
            if (value != VELFTP_DATA_PASSIVE) return argument_error("Only passive data connections are made");
            return Status::ok();
        case VELFTP_SET_CLEAR_STATUS:
            stats_ = TransferStats{};
            return Status::ok();
        case VELFTP_SET_KEEP_ALIVE:
            if (value != 0 && value != 1) return argument_error("Keep-alive is 0 or 1");
            keep_alive_ = value == 1;
            apply_keep_alive();
            return Status::ok();
        case VELFTP_SET_BUFFER_SIZE:
            if (value < VELFTP_BUFFER_SIZE_MIN || value > VELFTP_BUFFER_SIZE_MAX) {
                return argument_error("The buffer size must be 512 to 1048576 bytes");
            }
            buffer_size_ = static_cast<std::size_t>(value);
            return Status::ok();
        case VELFTP_SET_TIMEOUT:
            if (value < 1 || value > 3600) return argument_error("The time-out must be 1 to 3600 seconds");
            timeout_ = std::chrono::seconds(value);
            return Status::ok();
        default:
            return argument_error("Unknown session option " + std::to_string(option));
    }
}

void Session::apply_keep_alive() {
    if (!control_.open()) return;
    const int on = keep_alive_ ? 1 : 0;
    const int idle = 60;  // seconds of silence before the first probe
    setsockopt(control_.transport().fd(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    if (keep_alive_) setsockopt(control_.transport().fd(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
}

Status Session::set_transfer_type(std::int32_t type_code) {
    if (type_code != VELFTP_TYPE_BINARY && type_code != VELFTP_TYPE_ASCII) {
        return argument_error("Unknown transfer type " + std::to_string(type_code));
    }
    if (in_transfer_) return Status::fail(VELFTP_ERROR_BUSY, "A transfer is running on this session");
    wanted_type_ = type_code;
    if (link_ != Link::LoggedOn) return Status::ok();  // sent with the next transfer
    return ensure_type(type_code);
}

Status Session::ensure_type(std::int32_t type_code) {
    if (server_type_ == type_code) return Status::ok();
    const Step before = step_;
    step(Step::Type);
    Reply reply;
    Status s = exchange("TYPE", type_code == VELFTP_TYPE_ASCII ? "A" : "I", reply);
    if (!s) return s;
    if (!reply.is(ReplyClass::Completion)) return from_reply(reply);
    server_type_ = type_code;
    step(before);
    return Status::ok();
}

Status Session::register_callback(std::int32_t event, velftp_event_callback callback, void* user_data) {
    Callback* slot = nullptr;
    switch (event) {
        case VELFTP_EVENT_TRANSFER_START:
            slot = &on_start_;
            break;
        case VELFTP_EVENT_TRANSFER_PROGRESS:
            slot = &on_progress_;
            break;
        case VELFTP_EVENT_TRANSFER_END:
            slot = &on_end_;
            break;
        default:
            return argument_error("Unknown event " + std::to_string(event));
    }
    *slot = Callback{callback, user_data};
    return Status::ok();
}

Status Session::check_server_file(std::string_view server_name) const {
    Status s = require_logon();
    if (!s) return s;
    if (server_name.empty()) return argument_error("No server file name given");
    return check_name("The server file name", server_name);
}

Status Session::delete_file(std::string_view server_name) {
    Status s = check_server_file(server_name);
    if (!s) return s;
    step(Step::Delete);
    Reply reply;
    s = exchange("DELE", server_name, reply);
    if (!s) return s;
    step(Step::Idle);
    if (!reply.is(ReplyClass::Completion)) return from_reply(reply);
    return Status::ok();
}

velftp_transfer_stats Session::transfer_stats() const {
    velftp_transfer_stats out{};
    const auto clamp = [](std::uint64_t v) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX));
    };
    out.expected_bytes = clamp(stats_.expected);
    out.transferred_bytes = clamp(stats_.transferred);
    if (stats_.started != Clock::time_point{}) {
        const auto end = stats_.running ? Clock::now() : stats_.ended;
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(end - stats_.started);
        const double seconds = std::max(static_cast<double>(elapsed.count()) / 1e6, 0.001);
        out.bytes_per_second = clamp(static_cast<std::uint64_t>(static_cast<double>(stats_.transferred) / seconds));
        out.elapsed_seconds = clamp(static_cast<std::uint64_t>(elapsed.count() / 1000000));
    }
    return out;
}

std::int32_t Session::next_entry() {
    if (!listing_open_) return -1;
    if (entry_current_) ++entry_;
    entry_current_ = entry_ < entries_.size();
    return entry_current_ ? 0 : 1;
}

std::int32_t Session::entry_name(char* buffer, std::int32_t size) const {
    if (buffer == nullptr || size <= 0) return -1;
    buffer[0] = '\0';
    if (!listing_open_ || !entry_current_) return -1;
    const std::string& name = entries_[entry_];
    // A cut name would name another data set; it is not handed out.
    if (name.size() + 1 > static_cast<std::size_t>(size)) return -1;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<std::int32_t>(name.size());
}

void Session::close_listing() {
    listing_open_ = false;
    entry_current_ = false;
    entry_ = 0;
    entries_.clear();
}

}  // namespace velftp
