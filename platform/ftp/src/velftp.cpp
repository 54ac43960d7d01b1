// The C interface: looks the handle up, runs the session's operation and
// turns its status into the documented result. Nothing thrown inside the
// library leaves it.
#include "velftp.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "reply.h"
#include "session_table.h"
#include "tls.h"
#include "trace.h"
#include "velftp_options.h"

using velftp::Session;
using velftp::SessionTable;
using velftp::Status;

namespace {

// NULL and "" both come out as an empty view, since building a string_view from a null pointer is
// undefined. The view borrows the caller's characters, so it is good only for the length of the
// call.
std::string_view text_of(const char* s) {
    return s == nullptr ? std::string_view() : std::string_view(s);
}

// Runs op on the handle's session; -1 for an unknown handle.
template <typename Op>
int32_t with_session(velftp_handle handle, Op op) noexcept {
    try {
        // This shared_ptr keeps the session alive until op returns, even when the handle is taken
        // out of the table in the meantime.
        const std::shared_ptr<Session> session = SessionTable::instance().find(handle);
        if (!session) return -1;
        // op runs before this function returns, which is why the lambdas below may capture their
        // caller's arguments by reference.
        return op(*session);
    } catch (...) {
        return -1;  // out of memory, in practice
    }
}

// 0 on success, else -1 with the failure kept as the last reply.
int32_t result_of(Session& session, const Status& status) {
    // Every status is handed over, success included, so the session sees the outcome of each
    // operation that ends here.
    session.remember_failure(status);
    return status ? 0 : -1;
}

// "trace=FILE" turns the protocol trace on; items are separated by ';'.
void apply_init_data(std::string_view data) {
    while (!data.empty()) {
        // With "trace=a;x=1" the first round finds end = 7, takes "trace=a" and drops 8
        // characters, which leaves "x=1". The second finds no ';', so substr takes all that
        // remains.
        const std::size_t end = data.find(';');
        const std::string_view item = data.substr(0, end);
        if (item.starts_with("trace=")) velftp::trace_to(std::string(item.substr(6)));
        // Must come before the removal: npos + 1 wraps to 0, nothing would be dropped and the loop
        // would never end.
        if (end == std::string_view::npos) break;
        data.remove_prefix(end + 1);
    }
}

}  // namespace

extern "C" {

int32_t velftp_initialise(const char* init_data, int32_t /*reserved*/) {
    try {
        apply_init_data(text_of(init_data));
        return 0;
    } catch (...) {
        return -1;
    }
}

void velftp_release(void) {
    try {
        // The sessions leave the table before they are disconnected, so their handles are already
        // unknown while each one closes.
        for (const auto& session : SessionTable::instance().remove_all()) session->disconnect();
        velftp::release_tls_method();
        // An empty name ends the trace. It comes last so that the disconnects above can still be
        // written to it.
        velftp::trace_to("");
    } catch (...) {
    }
}

velftp_handle velftp_connect(const char* host, int32_t port, int32_t /*reserved1*/, int32_t /*reserved2*/,
                             int32_t timeout_seconds, int32_t option_flags, int32_t /*reserved3*/) {
    try {
        // A handle even when the connection fails, so that the caller can read
        // why; velftp_is_connected tells success.
        const std::shared_ptr<Session> session = SessionTable::instance().create();
        // No session means there is nowhere to keep an error text, so this is the one connect
        // failure reported without a handle.
        if (!session) return -1;
        // Port, time-out and flags are passed on as given; the documented defaults for 0 are not
        // applied here.
        session->remember_failure(session->connect(std::string(text_of(host)), port, timeout_seconds, option_flags));
        return session->handle();
    } catch (...) {
        return -1;
    }
}

int32_t velftp_is_connected(velftp_handle handle) {
    const int32_t connected = with_session(handle, [](Session& s) { return s.connected() ? 1 : 0; });
    // with_session gives -1 for an unknown handle or an exception. Both count as not connected,
    // because callers are promised only 1 or 0.
    return connected == 1 ? 1 : 0;
}

int32_t velftp_disconnect(velftp_handle handle) {
    try {
        // Holds its own reference, as the session has to outlive its removal from the table for
        // the disconnect that follows.
        const std::shared_ptr<Session> session = SessionTable::instance().find(handle);
        if (!session) return -1;
        // A call from an event callback arrives here while put or get is still using the session.
        // It is refused, and the handle stays valid so that the transfer can finish.
        if (session->busy()) {
            session->remember_failure(Status::fail(VELFTP_ERROR_BUSY, "A transfer is running on this session"));
            return -1;
        }
        // Removed first, so no new call can find the session while it is closing. From here the
        // result is 0 however the goodbye to the server goes.
        SessionTable::instance().remove(handle);
        session->disconnect();
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t velftp_log_on(velftp_handle handle, const char* user_id, const char* password, int32_t /*reserved*/) {
    return with_session(handle,
                        [&](Session& s) { return result_of(s, s.log_on(text_of(user_id), text_of(password))); });
}

int32_t velftp_last_reply_text(velftp_handle handle, char* buffer, int32_t size) {
    // Refused before the lookup: with size 0 there is no room even for the NUL, and size - 1 below
    // would wrap to a huge length.
    if (buffer == nullptr || size <= 0) return -1;
    // Leaves a terminated, empty string behind when the handle is unknown or building the text
    // throws.
    buffer[0] = '\0';
    return with_session(handle, [&](Session& s) {
        // A long reply keeps its first and last lines: the last one tells why.
        const std::string text = velftp::shorten_reply(s.last_text(), static_cast<std::size_t>(size) - 1);
        const std::size_t n = text.size();
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<int32_t>(n);
    });
}

int32_t velftp_last_result_code(velftp_handle handle) {
    // Reading the code records nothing, so it can be asked for repeatedly without disturbing the
    // last result.
    return with_session(handle, [](Session& s) { return s.last_code(); });
}

int32_t velftp_set_option(velftp_handle handle, int32_t option, int32_t value) {
    return with_session(handle, [&](Session& s) { return result_of(s, s.set_option(option, value)); });
}

int32_t velftp_transfer_type(velftp_handle handle, int32_t type_code) {
    return with_session(handle, [&](Session& s) { return result_of(s, s.set_transfer_type(type_code)); });
}

int32_t velftp_register_event_callback(velftp_handle handle, int32_t event, velftp_event_callback callback,
                                       void* user_data) {
    return with_session(handle,
                        [&](Session& s) { return result_of(s, s.register_callback(event, callback, user_data)); });
}

int32_t velftp_send_command(velftp_handle handle, const char* word, const char* parameter) {
    return with_session(handle, [&](Session& s) {
        // result_of does not fit here, because success has to return the reply code rather than 0.
        // The status is therefore recorded by hand.
        int32_t code = -1;
        const Status status = s.command(text_of(word), text_of(parameter), code);
        s.remember_failure(status);
        return status ? code : -1;
    });
}

int32_t velftp_put_file(velftp_handle handle, const char* local_path, const char* server_name, int32_t transfer_mode,
                        int32_t /*reserved*/) {
    return with_session(handle, [&](Session& s) {
        return result_of(s, s.put_file(std::string(text_of(local_path)), text_of(server_name), transfer_mode));
    });
}

int32_t velftp_get_file(velftp_handle handle, const char* local_path, const char* server_name, int32_t /*reserved1*/,
                        int32_t /*reserved2*/) {
    return with_session(handle, [&](Session& s) {
        return result_of(s, s.get_file(std::string(text_of(local_path)), text_of(server_name)));
    });
}

int32_t velftp_transfer_status(velftp_handle handle, velftp_transfer_stats* stats) {
    // Checked here because the lambda writes through the pointer without looking.
    if (stats == nullptr) return -1;
    return with_session(handle, [&](Session& s) {
        *stats = s.transfer_stats();
        return 0;
    });
}

int32_t velftp_transfer_accepted(velftp_handle handle) {
    // Three answers: 1 accepted, 0 not accepted, -1 no such session, so a caller must not treat
    // the result as a plain truth value.
    return with_session(handle, [](Session& s) { return s.transfer_accepted() ? 1 : 0; });
}

int32_t velftp_delete_file(velftp_handle handle, const char* server_name) {
    return with_session(handle, [&](Session& s) { return result_of(s, s.delete_file(text_of(server_name))); });
}

int32_t velftp_open_listing(velftp_handle handle, const char* pattern, int32_t /*reserved*/) {
    return with_session(handle, [&](Session& s) {
        // A count of 0 with a good status means that nothing matched, which differs from the -1 of
        // a failed listing.
        int32_t count = 0;
        const Status status = s.open_listing(text_of(pattern), count);
        s.remember_failure(status);
        return status ? count : -1;
    });
}

int32_t velftp_next_entry(velftp_handle handle) {
    return with_session(handle, [](Session& s) { return s.next_entry(); });
}

int32_t velftp_entry_name(velftp_handle handle, char* buffer, int32_t size) {
    return with_session(handle, [&](Session& s) { return s.entry_name(buffer, size); });
}

int32_t velftp_close_listing(velftp_handle handle) {
    return with_session(handle, [](Session& s) {
        // close_listing reports no status, so any known handle gets 0.
        s.close_listing();
        return 0;
    });
}

}  // extern "C"
