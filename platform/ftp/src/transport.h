// One connection, plain or TLS, read and written with deadlines. Both the
// control and the data connection are transports.
#pragma once

#include <openssl/ssl.h>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "socket.h"
#include "status.h"

namespace velftp {

class TlsContext;

enum class Io {
    Ok,         // bytes moved
    Eof,        // orderly end: FIN, or TLS close_notify
    Truncated,  // TLS connection ended without close_notify
    Timeout,    // nothing moved before the deadline
    Error       // see error
};

struct IoResult {
    Io kind = Io::Ok;
    std::size_t bytes = 0;
    std::string error;
    short want = 0;  // with Timeout from TLS: the poll events it waits for
};

class Transport {
public:
    Transport() = default;
    explicit Transport(Socket socket) : socket_(std::move(socket)) {}
    ~Transport();
    Transport(Transport&& other) noexcept;
    Transport& operator=(Transport&& other) noexcept;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    bool open() const { return socket_.valid(); }
    bool secure() const { return ssl_ != nullptr; }
    int fd() const { return socket_.fd(); }

    // TLS handshake as a client; control marks the connection whose session
    // later data connections resume.
    Status start_tls(TlsContext& tls, bool control, Deadline deadline);
    // True when a TLS data connection resumed the control session.
    bool resumed() const;
    // "TLSv1.3 TLS_AES_256_GCM_SHA384", for the trace.
    std::string tls_description() const;

    // At most len bytes: waits for the first, then takes what has arrived;
    // Timeout when none arrived before the deadline.
    IoResult read_some(char* buf, std::size_t len, Deadline deadline);
    // At least one byte unless something else than Ok is returned.
    IoResult write_some(const char* buf, std::size_t len, Deadline deadline);
    Status write_all(const char* buf, std::size_t len, Deadline deadline);

    // Ends an upload: close_notify over TLS, then FIN, then reads (and drops)
    // whatever the peer still sends until it closes, so that no unread
    // message makes the kernel reset the connection and the peer lose data.
    // A slow reader may take long to empty our send queue: the wait ends with
    // a time-out only after `silence` without the queue going down, however
    // much the server sends meanwhile. tick is called between waits of at
    // most half a second.
    Status finish_sending(std::chrono::milliseconds silence, const std::function<void()>& tick);
    // Bytes still in the socket's send queue (sent or not, but not acknowledged).
    std::size_t queued_bytes() const;
    // Sends close_notify when it has not been sent, without waiting.
    void notify_close();
    // Closes at once.
    void close();

private:
    // One read or write of what is ready: Timeout with `want` set when it
    // would have to wait for the socket.
    IoResult read_once(char* buf, std::size_t len, Deadline deadline);
    IoResult tls_read(char* buf, std::size_t len);
    IoResult plain_read(char* buf, std::size_t len);
    IoResult tls_write(const char* buf, std::size_t len);
    IoResult plain_write(const char* buf, std::size_t len);
    // Waits for `events` before another try: Ok when ready, else why not.
    IoResult wait_to_retry(short events, Deadline deadline, const char* what);
    IoResult tls_result(int ret, const char* what);

    // The time an upload's close may take, as a whole: one silence, renewed
    // only while our send queue goes down (the server still reads the file),
    // never by what the server sends.
    struct CloseClock {
        std::chrono::milliseconds silence;
        Deadline quiet;
        std::size_t queued = 0;
    };
    // True once the clock ran out; first renews it if the queue went down.
    bool close_time_up(CloseClock& clock) const;
    Status send_close_notify(CloseClock& clock, const std::function<void()>& tick);
    Status drain(CloseClock& clock, const std::function<void()>& tick);
    // One read of what the server still sends while the upload closes.
    struct DrainStep {
        bool finished = false;  // the server closed (or reset) its side
        short want = 0;         // events to wait for first; 0 reads again at once
        bool data = false;      // the server sent bytes
    };
    DrainStep drain_tls(char* sink, int size, bool& tls_open);
    DrainStep drain_plain(char* sink, std::size_t size);
    // Waits for events in slices until the close clock runs out.
    Wait wait_progress(short events, CloseClock& clock, const std::function<void()>& tick);
    Socket socket_;
    SSL* ssl_ = nullptr;
    IoResult pending_end_;  // an end met after bytes that were returned first
};

}  // namespace velftp
