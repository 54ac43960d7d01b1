// Put, get and listing: the data connection's side of a session.
#include <algorithm>
#include <optional>
#include <vector>

#include "ascii.h"
#include "data_connection.h"
#include "local_file.h"
#include "session.h"
#include "trace.h"
#include "velftp_options.h"

namespace velftp {

namespace {

// The event callback hears of progress at most once per step of bytes, and
// at least once per interval while the transfer runs, even when it stalls.
constexpr std::uint64_t kProgressStep = std::uint64_t{64} * 1024;
constexpr std::chrono::milliseconds kProgressInterval{1000};
// Waits on the data connection last at most this long at a time, so that
// the callback keeps being called while a slow server makes us wait.
constexpr std::chrono::milliseconds kSlice{500};
// Local file reads and network receives move up to this much per call;
// VELFTP_SET_BUFFER_SIZE sets the TLS records of an upload.
constexpr std::size_t kFileBlock = std::size_t{256} * 1024;
// An upload reads less at a time: a block that stays in the CPU's cache
// between the read and the send costs half the copying of a larger one.
constexpr std::size_t kUploadBlock = std::size_t{64} * 1024;
// A listing longer than this is not a list of data set names.
constexpr std::size_t kMaxListing = 16u << 20;
// A text get may grow by a CR for every LF (at most twice the stored size);
// this much more covers a server that counts a last line end differently.
constexpr std::uint64_t kTextSlack = 4096;

// The most bytes a get may bring when the server announced `expected`: the
// size itself in binary, room for line-end conversion in ASCII.
std::optional<std::uint64_t> download_limit(bool ascii, std::optional<std::uint64_t> expected) {
    if (!expected || !ascii) return expected;
    return 2 * *expected + kTextSlack;
}

Status from_reply(const Reply& reply) {
    return Status::fail(reply.code, reply.text);
}

// A failure found on our side, told together with what the server said.
Status with_server_reply(const Status& ours, const Reply& final_reply) {
    if (final_reply.code == 0) return ours;
    // A local failure (a full disk, a write error) stays the cause: the
    // server's refusal then only answers the transfer we broke off.
    const bool ours_decides = final_reply.is(ReplyClass::Completion) || ours.code() == VELFTP_ERROR_LOCAL_FILE;
    const std::int32_t code = ours_decides ? ours.code() : final_reply.code;
    return Status::fail(code, ours.text() + "\r\n" + final_reply.text);
}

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
    return Status::ok();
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
    return Status::ok();
}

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
        if (got == 0) return Status::ok();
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

Status Session::move_download(Transport& data, PartialFile& target, std::optional<std::uint64_t> expected, bool ascii,
                              bool& truncated) {
    const std::optional<std::uint64_t> limit = download_limit(ascii, expected);
    std::vector<char> buf(kFileBlock);
    Deadline idle = Deadline::after(timeout_);
    for (;;) {
        const IoResult r = data.read_some(buf.data(), buf.size(), Deadline::after(kSlice).min(idle));
        switch (r.kind) {
            case Io::Ok: {
                if (limit && stats_.transferred + r.bytes > *limit) {
                    return Status::fail(VELFTP_ERROR_PROTOCOL, "The server sent more than " +
                                                                   std::string(ascii ? "twice " : "") + "the " +
                                                                   std::to_string(*expected) + " bytes it announced");
                }
                Status s = target.write(buf.data(), r.bytes);
                if (!s) return s;
                count(r.bytes);
                idle = Deadline::after(timeout_);
                maybe_notify_progress();
                break;
            }
            case Io::Eof:
                return Status::ok();
            case Io::Truncated:
                truncated = true;
                return Status::ok();
            case Io::Timeout:
                if (idle.expired()) return timed_out("receiving the file");
                maybe_notify_progress();
                break;
            case Io::Error:
                return Status::fail(VELFTP_ERROR_CONNECTION_LOST,
                                    "The data connection broke during the download: " + r.error);
        }
    }
}

void Session::end_stats() {
    stats_.running = false;
    stats_.ended = Clock::now();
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
    start_stats(source.size());
    Transport data;
    Reply preliminary;
    s = open_data("STOR", server_name, data, preliminary);
    if (!s) {
        end_stats();
        return s;
    }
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
    return Status::ok();
}

Status Session::get_file(const std::string& local_path, std::string_view server_name) {
    stats_.data_accepted = false;
    Status s = check_server_file(server_name);
    if (!s) return s;
    if (local_path.empty()) return Status::fail(VELFTP_ERROR_ARGUMENT, "No local file name given");
    PartialFile target;
    s = target.create(local_path);
    if (!s) return s;
    const std::int32_t type_code = wanted_type_;
    s = ensure_type(type_code);
    if (!s) return s;
    const bool ascii = type_code == VELFTP_TYPE_ASCII;
    // SIZE counts in the current type (RFC 3659); servers that count the
    // stored file instead give less than an ASCII get brings, never more.
    step(Step::Size);
    Reply size_reply;
    s = exchange("SIZE", server_name, size_reply);
    if (!s) return s;
    std::optional<std::uint64_t> expected;
    if (size_reply.code == 213 && size_reply.text.size() > 4) {
        expected = parse_number(std::string_view(size_reply.text).substr(4), UINT64_MAX / 2, 18);
    }
    start_stats(0);
    Transport data;
    Reply preliminary;
    s = open_data("RETR", server_name, data, preliminary);
    if (!s) {
        end_stats();
        return s;
    }
    if (auto announced = parse_announced_size(preliminary.text)) expected = announced;
    stats_.expected = expected.value_or(0);
    in_transfer_ = true;
    step(Step::Moving);
    notify(VELFTP_EVENT_TRANSFER_START);
    bool truncated = false;
    const Status moved = move_download(data, target, expected, ascii, truncated);
    step(Step::DataClose);
    data.notify_close();
    Reply final_reply;
    const Status fin = end_transfer(data, moved, final_reply);
    in_transfer_ = false;
    step(Step::Idle);
    const bool complete = fin && moved && final_reply.is(ReplyClass::Completion) && !truncated;
    if (complete && !expected) {
        // A server that announced no size may still list one.
        expected = listed_size(server_name);
        stats_.expected = expected.value_or(0);
    }
    Status result = Status::ok();
    if (!fin) {
        result = fin;
    } else if (!moved) {
        result = with_server_reply(moved, final_reply);
    } else if (!final_reply.is(ReplyClass::Completion)) {
        result = from_reply(final_reply);
    } else if (expected && stats_.transferred > *download_limit(ascii, expected)) {
        // Only a listed size is learnt this late; an announced one stopped the transfer.
        result = Status::fail(VELFTP_ERROR_PROTOCOL, "The server sent " + std::to_string(stats_.transferred) +
                                                         " bytes of a file it lists with " + std::to_string(*expected) +
                                                         "\r\n" + final_reply.text);
    } else if (expected && stats_.transferred < *expected) {
        // The server says done, but less came than it announced: the result
        // is cut, and taking it would let the caller delete the whole one.
        // (Line-end conversion only ever adds bytes.)
        result =
            Status::fail(VELFTP_ERROR_SHORT_TRANSFER, "Received " + std::to_string(stats_.transferred) + " of " +
                                                          std::to_string(*expected) + " bytes\r\n" + final_reply.text);
    } else if (truncated) {
        // Over TLS only close_notify proves the end: a bare FIN can be forged.
        result =
            Status::fail(VELFTP_ERROR_CONNECTION_LOST,
                         "The data connection ended without a TLS close; the file may be cut\r\n" + final_reply.text);
    } else {
        result = target.commit();
    }
    end_stats();
    notify(VELFTP_EVENT_TRANSFER_END);
    return result;  // target removes its temporary file unless committed
}

Session::ListingEnd Session::finish_listing(Transport& data, std::string& text) {
    step(Step::Moving);
    ListingEnd end{move_listing(data, text), Status::ok(), {}};
    step(Step::DataClose);
    data.notify_close();
    end.fin = end_transfer(data, end.moved, end.final_reply);
    return end;
}

std::optional<std::uint64_t> Session::listed_size(std::string_view server_name) {
    // Asked only once the file has arrived: the transfer's reply stays the last.
    const std::string text = last_text_;
    const std::int32_t code = last_code_;
    std::optional<std::uint64_t> size;
    Transport data;
    Reply preliminary;
    if (open_data("LIST", server_name, data, preliminary)) {
        std::string listing;
        const ListingEnd end = finish_listing(data, listing);
        if (end.fin && end.moved && end.final_reply.is(ReplyClass::Completion)) size = parse_listed_size(listing);
    }
    step(Step::Idle);
    last_text_ = text;
    last_code_ = code;
    return size;
}

Status Session::move_listing(Transport& data, std::string& names) {
    char buf[16384];
    Deadline idle = Deadline::after(timeout_);
    for (;;) {
        const IoResult r = data.read_some(buf, sizeof buf, idle);
        switch (r.kind) {
            case Io::Ok:
                if (names.size() + r.bytes > kMaxListing) {
                    return Status::fail(VELFTP_ERROR_PROTOCOL, "The server's listing is too long");
                }
                names.append(buf, r.bytes);
                idle = Deadline::after(timeout_);
                break;
            case Io::Eof:
            case Io::Truncated:
                return Status::ok();
            case Io::Timeout:
                return timed_out("receiving the listing");
            case Io::Error:
                return Status::fail(VELFTP_ERROR_CONNECTION_LOST, "The listing broke off: " + r.error);
        }
    }
}

Status Session::open_listing(std::string_view pattern, std::int32_t& count) {
    count = 0;
    close_listing();
    Status s = require_logon();
    if (!s) return s;
    s = check_name("The name pattern", pattern);
    if (!s) return s;
    Transport data;
    Reply preliminary;
    s = open_data("NLST", pattern, data, preliminary);
    if (!s) {
        step(Step::Idle);
        // "550 No data sets found.": nothing matches, which is no error.
        if (s.code() == 550) {
            listing_open_ = false;
            return Status::ok();
        }
        return s;
    }
    std::string names;
    const ListingEnd end = finish_listing(data, names);
    step(Step::Idle);
    if (!end.fin) return end.fin;
    if (!end.moved) return with_server_reply(end.moved, end.final_reply);
    if (end.final_reply.code == 550) return Status::ok();
    if (!end.final_reply.is(ReplyClass::Completion)) return from_reply(end.final_reply);
    std::size_t pos = 0;
    while (pos < names.size()) {
        std::size_t lf = names.find('\n', pos);
        if (lf == std::string::npos) lf = names.size();
        std::string_view line(names.data() + pos, lf - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A name holding NUL or CR is no data set name, and would split a command.
        if (!line.empty() && !breaks_command_line(line)) entries_.emplace_back(line);
        pos = lf + 1;
    }
    if (entries_.empty()) return Status::ok();
    listing_open_ = true;
    entry_ = 0;
    entry_current_ = false;
    count = static_cast<std::int32_t>(std::min<std::size_t>(entries_.size(), INT32_MAX));
    return Status::ok();
}

}  // namespace velftp
