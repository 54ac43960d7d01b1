// RETR: receiving a file into a staged copy that replaces the target only
// once the whole file, as announced, is on disk.
#include <optional>
#include <string>
#include <vector>

#include "local_file.h"
#include "operation_support.h"
#include "session.h"
#include "velftp_options.h"

namespace velftp {

namespace {

// Network receives move up to this much per call.
constexpr std::size_t kFileBlock = std::size_t{256} * 1024;
// A text get may grow by a CR for every LF (at most twice the stored size);
// this much more covers a server that counts a last line end differently.
constexpr std::uint64_t kTextSlack = 4096;

// The most bytes a get may bring when the server announced `expected`: the
// size itself in binary, room for line-end conversion in ASCII.
std::optional<std::uint64_t> download_limit(bool ascii, std::optional<std::uint64_t> expected) {
    if (!expected || !ascii) return expected;
    return 2 * *expected + kTextSlack;
}

// How a get that reached its final reply ended.
struct DownloadEnd {
    const Status& fin;
    const Status& moved;
    const Reply& final_reply;
    std::optional<std::uint64_t> expected;
    std::uint64_t transferred;
    bool ascii;
    bool truncated;
};

// The get's result; the target is committed only when nothing speaks against it.
Status download_result(const DownloadEnd& end, PartialFile& target) {
    if (!end.fin) return end.fin;
    if (!end.moved) return with_server_reply(end.moved, end.final_reply);
    if (!end.final_reply.is(ReplyClass::Completion)) return from_reply(end.final_reply);
    const std::optional<std::uint64_t>& expected = end.expected;
    if (expected && end.transferred > *download_limit(end.ascii, expected)) {
        // Only a listed size is learnt this late; an announced one stopped the transfer.
        return Status::fail(VELFTP_ERROR_PROTOCOL, "The server sent " + std::to_string(end.transferred) +
                                                       " bytes of a file it lists with " + std::to_string(*expected) +
                                                       "\r\n" + end.final_reply.text);
    }
    if (expected && end.transferred < *expected) {
        // The server says done, but less came than it announced: the result
        // is cut, and taking it would let the caller delete the whole one.
        // (Line-end conversion only ever adds bytes.)
        return Status::fail(VELFTP_ERROR_SHORT_TRANSFER, "Received " + std::to_string(end.transferred) + " of " +
                                                             std::to_string(*expected) + " bytes\r\n" +
                                                             end.final_reply.text);
    }
    if (end.truncated) {
        // Over TLS only close_notify proves the end: a bare FIN can be forged.
        return Status::fail(
            VELFTP_ERROR_CONNECTION_LOST,
            "The data connection ended without a TLS close; the file may be cut\r\n" + end.final_reply.text);
    }
    return target.commit();
}

}  // namespace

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
                return Status::success();
            case Io::Truncated:
                truncated = true;
                return Status::success();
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
    Transport data;
    Reply preliminary;
    s = start_transfer("RETR", server_name, 0, data, preliminary);
    if (!s) return s;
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
    Status result = download_result({fin, moved, final_reply, expected, stats_.transferred, ascii, truncated}, target);
    end_stats();
    notify(VELFTP_EVENT_TRANSFER_END);
    return result;  // target removes its temporary file unless committed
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

}  // namespace velftp
