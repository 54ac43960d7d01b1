// NLST: the names matching a pattern, read whole and handed out one at a
// time; and a listing's data and final reply, for the get's LIST too.
#include <algorithm>
#include <cstring>
#include <string>

#include "operation_support.h"
#include "session.h"
#include "velftp_options.h"

namespace velftp {

namespace {

// A listing longer than this is not a list of data set names.
constexpr std::size_t kMaxListing = 16u << 20;

}  // namespace

Session::ListingEnd Session::finish_listing(Transport& data, std::string& text) {
    step(Step::Moving);
    ListingEnd end{move_listing(data, text), Status::success(), {}};
    step(Step::DataClose);
    data.notify_close();
    end.fin = end_transfer(data, end.moved, end.final_reply);
    return end;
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
                return Status::success();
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
            return Status::success();
        }
        return s;
    }
    std::string names;
    const ListingEnd end = finish_listing(data, names);
    step(Step::Idle);
    if (!end.fin) return end.fin;
    if (!end.moved) return with_server_reply(end.moved, end.final_reply);
    if (end.final_reply.code == 550) return Status::success();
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
    if (entries_.empty()) return Status::success();
    listing_open_ = true;
    entry_ = 0;
    entry_current_ = false;
    count = static_cast<std::int32_t>(std::min<std::size_t>(entries_.size(), INT32_MAX));
    return Status::success();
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
