// Commands the caller sends itself, session options, the transfer type
// and the event callbacks.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <string>

#include "operation_support.h"
#include "session.h"
#include "velftp_options.h"

namespace velftp {

namespace {

// The sizes are compared first because a string_view need not end in a NUL: strncasecmp then stays
// within both texts, and "TYPE" does not match "TYPES".
bool same_word(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// Success means that the server answered, not that it agreed: a 550 reply gives success with code
// 550, so the caller must look at code. It stays -1 on failure, and 0 marks a NOOP whose reply is
// still to come.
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
        // Counted only once sent, so that the count matches the replies still owed.
        ++pending_noops_;
        code = 0;
        return Status::success();
    }
    step(Step::Command);
    Reply reply;
    s = exchange(word, parameter, reply);
    if (!s) return s;
    step(Step::Idle);
    // Done whatever the reply was: -1 marks the type as unknown, so the next ensure_type() sends
    // TYPE afresh.
    if (same_word(word, "TYPE")) server_type_ = -1;  // someone else changed it
    code = reply.code;
    return Status::success();
}

Status Session::set_option(std::int32_t option, std::int32_t value) {
    if (in_transfer_) return Status::fail(VELFTP_ERROR_BUSY, "A transfer is running on this session");
    switch (option) {
        case VELFTP_SET_DATA_CONNECTION:
            if (value != VELFTP_DATA_PASSIVE) return argument_error("Only passive data connections are made");
            return Status::success();
        case VELFTP_SET_CLEAR_STATUS:
            stats_ = TransferStats{};
            return Status::success();
        case VELFTP_SET_KEEP_ALIVE:
            if (value != 0 && value != 1) return argument_error("Keep-alive is 0 or 1");
            keep_alive_ = value == 1;
            // Acts at once on an open connection; when there is none, the stored value waits for
            // connect() to apply it.
            apply_keep_alive();
            return Status::success();
        case VELFTP_SET_BUFFER_SIZE:
            if (value < VELFTP_BUFFER_SIZE_MIN || value > VELFTP_BUFFER_SIZE_MAX) {
                return argument_error("The buffer size must be 512 to 1048576 bytes");
            }
            buffer_size_ = static_cast<std::size_t>(value);
            return Status::success();
        case VELFTP_SET_TIMEOUT:
            if (value < 1 || value > 3600) return argument_error("The time-out must be 1 to 3600 seconds");
            timeout_ = std::chrono::seconds(value);
            return Status::success();
        default:
            return argument_error("Unknown session option " + std::to_string(option));
    }
}

void Session::apply_keep_alive() {
    if (!control_.open()) return;
    const int on = keep_alive_ ? 1 : 0;
    const int idle = 60;  // seconds of silence before the first probe
    setsockopt(control_.transport().fd(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    // Sets only the time before the first probe; the spacing and number of further probes stay as
    // the system has them.
    if (keep_alive_) setsockopt(control_.transport().fd(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
}

Status Session::set_transfer_type(std::int32_t type_code) {
    if (type_code != VELFTP_TYPE_BINARY && type_code != VELFTP_TYPE_ASCII) {
        return argument_error("Unknown transfer type " + std::to_string(type_code));
    }
    if (in_transfer_) return Status::fail(VELFTP_ERROR_BUSY, "A transfer is running on this session");
    // Kept before anything is sent, so the choice stands even if the server refuses TYPE below.
    wanted_type_ = type_code;
    if (link_ != Link::LoggedOn) return Status::success();  // sent with the next transfer
    return ensure_type(type_code);
}

// server_type_ holds the last type the server accepted, or -1 when unknown, so asking for the same
// type twice in a row sends one TYPE command.
Status Session::ensure_type(std::int32_t type_code) {
    if (server_type_ == type_code) return Status::success();
    const Step before = step_;
    step(Step::Type);
    Reply reply;
    Status s = exchange("TYPE", type_code == VELFTP_TYPE_ASCII ? "A" : "I", reply);
    if (!s) return s;
    if (!reply.is(ReplyClass::Completion)) return from_reply(reply);
    // Set only after a completion reply; after a refusal the old value stays, and the next call
    // for this type sends TYPE again.
    server_type_ = type_code;
    step(before);
    return Status::success();
}

// An event has one slot, so a second registration replaces the first. Callback and user data are
// stored as given, a null callback included; an unknown event changes no slot.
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
    return Status::success();
}

}  // namespace velftp
