// The session's own state: the step and the link, one command and its
// reply, and the checks every operation makes before it sends anything.
#include "session.h"

#include <string>

#include "operation_support.h"
#include "trace.h"
#include "velftp_options.h"

namespace velftp {

const char* step_name(Step step) {
    // kStepNames follows the enum's order, so the value serves as index; one outside the table
    // gives "?".
    const auto index = static_cast<std::size_t>(step);
    return index < kStepNames.size() ? kStepNames[index] : "?";
}

Session::Session(std::int32_t handle) : handle_(handle), control_(handle) {}

Session::~Session() {
    disconnect();
}

void Session::step(Step next) {
    // Setting the same step again leaves no line in the trace.
    if (next == step_) return;
    if (trace_enabled()) trace(handle_, std::string("step ") + step_name(step_) + " -> " + step_name(next));
    step_ = next;
}

void Session::set_link(Link next) {
    link_ = next;
    if (next == Link::Closed) {
        control_.close();
        // The accepted TYPE belongs to the connection, so a new one must start as unknown.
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

// Success means that a reply arrived, not that the server agreed: a 550 also returns success, and
// the caller must look at reply.code.
Status Session::exchange(std::string_view word, std::string_view parameter, Reply& reply) {
    Status s = control_.command(word, parameter, reply_deadline(), reply);
    // Without a reply, nobody knows which command the next one would answer, so the link is
    // closed.
    if (!s) return lost(std::move(s));
    last_code_ = reply.code;
    last_text_ = reply.text;
    return Status::success();
}

void Session::remember_failure(const Status& status) {
    // A success must not overwrite the last reply.
    if (status) return;
    last_code_ = status.code();
    last_text_ = status.text();
}

Status Session::check_name(std::string_view what, std::string_view value) const {
    // A line break inside a name would end the command early and send the rest as another command.
    if (breaks_command_line(value)) {
        return argument_error(std::string(what) + " holds a line break or NUL; nothing was sent");
    }
    return Status::success();
}

Status Session::require_logon() const {
    // Checked first, since a callback can call back in while a transfer runs and the link is still
    // LoggedOn.
    if (in_transfer_) return Status::fail(VELFTP_ERROR_BUSY, "A transfer is running on this session");
    if (link_ == Link::Closed) return Status::fail(VELFTP_ERROR_NOT_CONNECTED, "Not connected to the server");
    if (link_ != Link::LoggedOn) return Status::fail(VELFTP_ERROR_NOT_CONNECTED, "Not logged on to the server");
    return Status::success();
}

Status Session::check_server_file(std::string_view server_name) const {
    Status s = require_logon();
    if (!s) return s;
    if (server_name.empty()) return argument_error("No server file name given");
    return check_name("The server file name", server_name);
}

}  // namespace velftp
