// STOR: sending a local file, in ASCII with CR LF line ends.
#include <algorithm>
#include <string>
#include <vector>

#include "ascii.h"
#include "local_file.h"
#include "operation_support.h"
#include "session.h"
#include "trace.h"
#include "velftp_options.h"

namespace velftp {

namespace {

// An upload reads less at a time than a get receives: a block that stays in
// the CPU's cache between the read and the send costs half the copying of a
// larger one. VELFTP_SET_BUFFER_SIZE sets the TLS records of an upload.
constexpr std::size_t kUploadBlock = std::size_t{64} * 1024;

}  // namespace

Status Session::move_upload(Transport& data, SourceFile& source, std::int32_t type_code) {
    const bool ascii = type_code == VELFTP_TYPE_ASCII;
    std::vector<char> in(kUploadBlock);
    std::vector<char> out(ascii ? 2 * kUploadBlock : 0);
    CrLfEncoder encoder;
    Deadline idle = Deadline::after(timeout_);
    for (;;) {
        std::size_t got = 0;
        Status s = source.read(in.data(), in.size(), got);
        if (!s) return s;
        if (got == 0) return Status::success();
        const char* p = in.data();
        std::size_t left = got;
        if (ascii) {
            left = encoder.encode(in.data(), got, out.data());
            p = out.data();
        }
        while (left > 0) {
            // The buffer size is the TLS record size; plain data goes in whole
            // blocks, fewer system calls for the same bytes.
            const std::size_t block = data.secure() ? std::min(left, buffer_size_) : left;
            const IoResult r = data.write_some(p, block, Deadline::after(kSlice).min(idle));
            if (r.kind == Io::Ok) {
                p += r.bytes;
                left -= r.bytes;
                idle = Deadline::after(timeout_);
            } else if (r.kind == Io::Timeout) {
                if (idle.expired()) return timed_out("sending the file");
                maybe_notify_progress();
            } else {
                return Status::fail(VELFTP_ERROR_CONNECTION_LOST,
                                    "The data connection broke before the whole file was sent: " + r.error);
            }
        }
        count(got);
        maybe_notify_progress();
    }
}

Status Session::put_file(const std::string& local_path, std::string_view server_name, std::int32_t type_code) {
    stats_.data_accepted = false;
    Status s = check_server_file(server_name);
    if (!s) return s;
    if (type_code != VELFTP_TYPE_BINARY && type_code != VELFTP_TYPE_ASCII) {
        return Status::fail(VELFTP_ERROR_ARGUMENT, "Unknown transfer type " + std::to_string(type_code));
    }
    // Opened before the server hears of it: a missing file must not leave an
    // empty data set behind.
    SourceFile source;
    s = source.open(local_path);
    if (!s) return s;
    s = ensure_type(type_code);
    if (!s) return s;
    Transport data;
    Reply preliminary;
    s = start_transfer("STOR", server_name, source.size(), data, preliminary);
    if (!s) return s;
    in_transfer_ = true;
    step(Step::Moving);
    notify(VELFTP_EVENT_TRANSFER_START);
    Status moved = move_upload(data, source, type_code);
    step(Step::DataClose);
    if (moved) {
        // Waits while the server still reads what the kernel holds for it.
        Status closed = data.finish_sending(timeout_, [this] { maybe_notify_progress(); });
        if (closed.code() == VELFTP_ERROR_TIMEOUT) moved = closed;  // a copy: the trace below still reads it
        if (!closed && trace_enabled()) trace(handle_, "closing the data connection: " + closed.text());
    }
    Reply final_reply;
    const Status fin = end_transfer(data, moved, final_reply);
    in_transfer_ = false;
    end_stats();
    step(Step::Idle);
    notify(VELFTP_EVENT_TRANSFER_END);
    if (!fin) return fin;
    if (!moved) return with_server_reply(moved, final_reply);
    // Once every byte went out, the server's word on the result counts.
    if (!final_reply.is(ReplyClass::Completion)) return from_reply(final_reply);
    return Status::success();
}

}  // namespace velftp
