// What every transfer shares: the passive data connection and the
// transfer command, the final reply, the statistics and the events.
#include <algorithm>
#include <string>

#include "data_connection.h"
#include "operation_support.h"
#include "session.h"
#include "trace.h"
#include "velftp_options.h"

namespace velftp {

namespace {

// The event callback hears of progress at most once per step of bytes, and
// at least once per interval while the transfer runs, even when it stalls.
constexpr std::uint64_t kProgressStep = std::uint64_t{64} * 1024;
constexpr std::chrono::milliseconds kProgressInterval{1000};

}  // namespace

Status Session::timed_out(const std::string& what) const {
    return Status::fail(VELFTP_ERROR_TIMEOUT, "Timed out " + what + ": nothing moved for " +
                                                  std::to_string(timeout_.count() / 1000) + " seconds");
}

Status Session::end_transfer(Transport& data, const Status& moved, Reply& final_reply) {
    data.close();
    // A server silent on the data connection is not asked for its final
    // reply: the time-out has been spent once already.
    if (moved.code() == VELFTP_ERROR_TIMEOUT) return lost(moved);
    return read_final_reply(final_reply);
}

void Session::start_stats(std::uint64_t expected) {
    stats_ = TransferStats{};
    stats_.expected = expected;
    stats_.started = Clock::now();
    stats_.running = true;
    notified_bytes_ = 0;
    notified_at_ = stats_.started;
}

void Session::count(std::uint64_t bytes) {
    stats_.transferred += bytes;
}

void Session::notify(std::int32_t event) {
    const Callback& cb = event == VELFTP_EVENT_TRANSFER_START      ? on_start_
                         : event == VELFTP_EVENT_TRANSFER_PROGRESS ? on_progress_
                                                                   : on_end_;
    notified_bytes_ = stats_.transferred;
    notified_at_ = Clock::now();
    if (cb.function == nullptr) return;
    const auto value = static_cast<std::int32_t>(std::min<std::uint64_t>(stats_.transferred, INT32_MAX));
    cb.function(handle_, event, value, cb.user_data);
}

void Session::maybe_notify_progress() {
    if (stats_.transferred - notified_bytes_ >= kProgressStep || Clock::now() - notified_at_ >= kProgressInterval) {
        notify(VELFTP_EVENT_TRANSFER_PROGRESS);
    }
}

Status Session::open_data(std::string_view word, std::string_view argument, Transport& data, Reply& preliminary) {
    step(Step::Passive);
    Socket socket;
    const Exchange exchange_fn = [this](std::string_view w, std::string_view p, Reply& r) { return exchange(w, p, r); };
    Status s = open_passive(exchange_fn, control_.peer(), epsv_ok_, Deadline::after(timeout_), socket);
    if (s.code() == VELFTP_ERROR_TIMEOUT) return lost(std::move(s));  // the server is not answering
    if (!s) return s;
    step(Step::TransferCommand);
    s = exchange(word, argument, preliminary);
    if (!s) return s;
    if (!preliminary.is(ReplyClass::Preliminary)) return from_reply(preliminary);
    stats_.data_accepted = true;
    data = Transport(std::move(socket));
    if (secure_) {
        step(Step::DataTls);
        s = data.start_tls(*tls_, false, Deadline::after(timeout_));
        if (s.code() == VELFTP_ERROR_TIMEOUT) return lost(std::move(s));
        if (!s) {
            // The server tells why it refused (e.g. no session reuse) in its reply.
            data.close();
            Reply final_reply;
            Status fin = read_final_reply(final_reply);
            if (!fin) return fin;
            return with_server_reply(s, final_reply);
        }
        if (trace_enabled()) {
            trace(handle_, "data TLS: " + data.tls_description() +
                               (data.resumed() ? ", resumed the control session" : ", not resumed"));
        }
    }
    return Status::success();
}

Status Session::start_transfer(std::string_view word, std::string_view server_name, std::uint64_t expected,
                               Transport& data, Reply& preliminary) {
    start_stats(expected);
    Status s = open_data(word, server_name, data, preliminary);
    if (!s) end_stats();
    return s;
}

Status Session::read_final_reply(Reply& final_reply) {
    step(Step::FinalReply);
    bool have_final = false;
    // One bound for the whole wait: a flood of 1xx replies does not extend it.
    const Deadline deadline = reply_deadline();
    while (!have_final || pending_noops_ > 0) {
        Reply reply;
        Status s = control_.read_reply(deadline, reply);
        if (!s) {
            pending_noops_ = 0;
            return lost(std::move(s));
        }
        if (!have_final && reply.is(ReplyClass::Preliminary)) continue;
        // A NOOP sent from the callback may be answered before or after the
        // transfer's own reply; a transfer never ends with a bare 200.
        if (!have_final && !(pending_noops_ > 0 && reply.code == 200)) {
            final_reply = std::move(reply);
            have_final = true;
        } else if (pending_noops_ > 0) {
            --pending_noops_;
        }
    }
    last_code_ = final_reply.code;
    last_text_ = final_reply.text;
    return Status::success();
}

void Session::end_stats() {
    stats_.running = false;
    stats_.ended = Clock::now();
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

}  // namespace velftp
