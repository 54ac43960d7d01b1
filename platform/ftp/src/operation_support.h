// What the session's operations share: failures made from replies and
// arguments, and the wait slice of the put's and the get's data loops.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "reply.h"
#include "status.h"
#include "velftp_options.h"

namespace velftp {

// Waits on the data connection last at most this long at a time, so that
// the callback keeps being called while a slow server makes us wait.
inline constexpr std::chrono::milliseconds kSlice{500};

inline Status argument_error(std::string text) {
    return Status::fail(VELFTP_ERROR_ARGUMENT, std::move(text));
}

inline Status from_reply(const Reply& reply) {
    return Status::fail(reply.code, reply.text);
}

// A failure found on our side, told together with what the server said.
inline Status with_server_reply(const Status& ours, const Reply& final_reply) {
    if (final_reply.code == 0) return ours;
    // A local failure (a full disk, a write error) stays the cause: the
    // server's refusal then only answers the transfer we broke off.
    const bool ours_decides = final_reply.is(ReplyClass::Completion) || ours.code() == VELFTP_ERROR_LOCAL_FILE;
    const std::int32_t code = ours_decides ? ours.code() : final_reply.code;
    return Status::fail(code, ours.text() + "\r\n" + final_reply.text);
}

}  // namespace velftp
