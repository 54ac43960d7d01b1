// One FTP session: the control connection, its TLS context, the logon, the
// last reply and the transfer statistics. Every protocol operation moves
// through the steps of one enum, changed only by step(), which the trace
// names. A session is used from one thread at a time; its event callback
// may call back into the same session while a transfer runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connect_failure.h"
#include "control_connection.h"
#include "reply.h"
#include "socket.h"
#include "status.h"
#include "tls.h"
#include "transport.h"
#include "velftp.h"

namespace velftp {

class PartialFile;
class SourceFile;

enum class Step {
    Idle,
    Connecting,
    Greeting,
    AuthTls,
    TlsHandshake,
    User,
    Pass,
    Pbsz,
    Prot,
    Command,
    Type,
    Size,
    Passive,
    DataConnect,
    TransferCommand,
    DataTls,
    Moving,
    DataClose,
    FinalReply,
    Delete,
    Quit,
    Closed,
};

// What the trace calls each step, in the enum's order.
inline constexpr std::array<const char*, 22> kStepNames{
    "idle",     "connecting",  "greeting",   "AUTH TLS",     "TLS handshake",
    "USER",     "PASS",        "PBSZ",       "PROT",         "command",
    "TYPE",     "SIZE",        "passive",    "data connect", "transfer command",
    "data TLS", "moving data", "data close", "final reply",  "DELE",
    "QUIT",     "closed",
};
static_assert(kStepNames.size() == static_cast<std::size_t>(Step::Closed) + 1, "one name per step");

const char* step_name(Step step);

enum class Link { Closed, Connected, LoggedOn };

struct TransferStats {
    std::uint64_t expected = 0;
    std::uint64_t transferred = 0;
    Clock::time_point started{};
    Clock::time_point ended{};
    bool running = false;
    bool data_accepted = false;  // the server answered the transfer command with 125 or 150
};

class Session {
public:
    explicit Session(std::int32_t handle);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::int32_t handle() const { return handle_; }

    Status connect(const std::string& host, std::int32_t port, std::int32_t timeout_seconds, std::int32_t option_flags);
    bool connected() const;
    void disconnect();
    Status log_on(std::string_view user, std::string_view password);

    // The reply code in code; during a transfer only NOOP may be sent, its
    // reply is read after the transfer's own, and code is 0.
    Status command(std::string_view word, std::string_view parameter, std::int32_t& code);
    Status set_option(std::int32_t option, std::int32_t value);
    Status set_transfer_type(std::int32_t type_code);
    Status register_callback(std::int32_t event, velftp_event_callback callback, void* user_data);

    Status put_file(const std::string& local_path, std::string_view server_name, std::int32_t type_code);
    Status get_file(const std::string& local_path, std::string_view server_name);
    Status delete_file(std::string_view server_name);
    velftp_transfer_stats transfer_stats() const;
    bool transfer_accepted() const { return stats_.data_accepted; }

    // Number of names (0: nothing matches).
    Status open_listing(std::string_view pattern, std::int32_t& count);
    std::int32_t next_entry();
    std::int32_t entry_name(char* buffer, std::int32_t size) const;
    void close_listing();

    // The last reply, or the text of the library's own last failure.
    void remember_failure(const Status& status);
    const std::string& last_text() const { return last_text_; }
    std::int32_t last_code() const { return last_code_; }
    bool busy() const { return in_transfer_; }

private:
    struct Callback {
        velftp_event_callback function = nullptr;
        void* user_data = nullptr;
    };
    enum class Direction { Upload, Download, Listing };

    void step(Step next);
    void set_link(Link next);
    Deadline reply_deadline() const;
    Status exchange(std::string_view word, std::string_view parameter, Reply& reply);
    // Closes the control connection after a failure that leaves it out of
    // step with the server, and passes the failure on.
    Status lost(Status failure);
    Status require_logon() const;
    Status read_greeting(Deadline deadline);
    // AUTH TLS and the handshake; a failure says why in plain words.
    Status start_control_tls(const ConnectTarget& where);
    Status check_name(std::string_view what, std::string_view value) const;
    // Logged on, idle, and a usable server file name.
    Status check_server_file(std::string_view server_name) const;
    Status ensure_type(std::int32_t type_code);
    void apply_keep_alive();

    // What every transfer shares (transfer_steps.cpp), then put, get and listing.
    Status open_data(std::string_view word, std::string_view argument, Transport& data, Reply& preliminary);
    // The statistics started with what the caller expects, then open_data;
    // a failure ends the statistics again.
    Status start_transfer(std::string_view word, std::string_view server_name, std::uint64_t expected, Transport& data,
                          Reply& preliminary);
    Status read_final_reply(Reply& final_reply);
    Status move_upload(Transport& data, SourceFile& source, std::int32_t type_code);
    // expected: what the server announced, if it did; the get stops once the
    // server sends more than that allows for the type.
    Status move_download(Transport& data, PartialFile& target, std::optional<std::uint64_t> expected, bool ascii,
                         bool& truncated);
    // Closes the data connection and reads the final reply, unless the
    // transfer timed out, which closes the session.
    Status end_transfer(Transport& data, const Status& moved, Reply& final_reply);
    Status timed_out(const std::string& what) const;
    Status move_listing(Transport& data, std::string& names);
    // A listing's data, then its final reply (fin), with the data connection
    // already open.
    struct ListingEnd {
        Status moved;
        Status fin;
        Reply final_reply;
    };
    ListingEnd finish_listing(Transport& data, std::string& text);
    // The size a LIST of the file shows, for a server that announced none.
    std::optional<std::uint64_t> listed_size(std::string_view server_name);
    void start_stats(std::uint64_t expected);
    void end_stats();
    void count(std::uint64_t bytes);
    void notify(std::int32_t event);
    void maybe_notify_progress();

    std::int32_t handle_;
    Step step_ = Step::Idle;
    Link link_ = Link::Closed;
    ControlConnection control_;
    std::unique_ptr<TlsContext> tls_;
    std::string host_;
    bool secure_ = false;
    std::chrono::milliseconds timeout_{30000};
    bool epsv_ok_ = true;
    std::int32_t wanted_type_ = VELFTP_TYPE_BINARY;
    std::int32_t server_type_ = -1;  // unknown until a TYPE was accepted
    std::size_t buffer_size_ = 16384;
    bool keep_alive_ = false;

    std::string last_text_;
    std::int32_t last_code_ = 0;

    Callback on_start_;
    Callback on_progress_;
    Callback on_end_;
    bool in_transfer_ = false;
    int pending_noops_ = 0;
    TransferStats stats_;
    std::uint64_t notified_bytes_ = 0;
    Clock::time_point notified_at_{};

    std::vector<std::string> entries_;
    bool listing_open_ = false;
    std::size_t entry_ = 0;
    bool entry_current_ = false;
};

}  // namespace velftp
