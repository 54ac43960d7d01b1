/*
 * Moves bytes over one non-blocking socket, through OpenSSL when ssl_ is set and with plain recv
 * and send otherwise. The single tries (tls_read, plain_read, tls_write, plain_write) report "not
 * now" as Io::Timeout with the poll events to wait for, and read_once and write_some turn that
 * into a wait and another try until the deadline. start_tls switches a connected socket to TLS, so
 * it has to come before any data. An upload ends through finish_sending, which sends close_notify
 * and FIN and then drains the peer, all under one shared CloseClock.
 */
#include "transport.h"

#include <linux/sockios.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <cerrno>

#include "tls.h"
#include "velftp_options.h"

namespace velftp {

namespace {

IoResult io_error(const std::string& what) {
    return IoResult{Io::Error, 0, what};
}

// OpenSSL takes an int length; a longer buffer is done in several calls.
int clamp_to_int(std::size_t len) {
    return static_cast<int>(len > INT32_MAX ? INT32_MAX : len);
}

}  // namespace

Transport::~Transport() {
    close();
}

Transport::Transport(Transport&& other) noexcept
    : socket_(std::move(other.socket_)), ssl_(other.ssl_), pending_end_(std::move(other.pending_end_)) {
    // Both objects would otherwise free the same SSL in their destructors.
    other.ssl_ = nullptr;
}

Transport& Transport::operator=(Transport&& other) noexcept {
    // On a self-move, close() would destroy the very connection that is to be kept.
    if (this != &other) {
        close();
        socket_ = std::move(other.socket_);
        ssl_ = other.ssl_;
        pending_end_ = std::move(other.pending_end_);
        other.ssl_ = nullptr;
    }
    return *this;
}

void Transport::close() {
    // An end left over from this connection must not be reported by a later one.
    pending_end_ = IoResult{};
    if (ssl_ != nullptr) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    socket_.close();
}

// Runs the handshake step by step, polling for whichever direction OpenSSL asks for; the deadline
// covers all steps together. ssl_ is set before the handshake succeeds, so after a failure
// secure() still says true until close() is called.
Status Transport::start_tls(TlsContext& tls, bool control, Deadline deadline) {
    std::string error;
    ssl_ = tls.new_connection(socket_.fd(), control, error);
    if (ssl_ == nullptr) return Status::fail(VELFTP_ERROR_TLS, error);
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, so an entry left by an earlier
        // call would distort the verdict on this one.
        ERR_clear_error();
        const int r = SSL_connect(ssl_);
        if (r == 1) return Status::success();
        const int e = SSL_get_error(ssl_, r);
        short events = 0;
        if (e == SSL_ERROR_WANT_READ) {
            events = POLLIN;
        } else if (e == SSL_ERROR_WANT_WRITE) {
            events = POLLOUT;
        } else {
            std::string text = tls_failure_text(ssl_);
            // Depends on the exact wording tls_failure_text returns; if that text is changed
            // there, this branch no longer matches.
            if (e == SSL_ERROR_SYSCALL && text == "TLS failure") {
                text = "The server closed the connection during the TLS handshake";
            }
            return Status::fail(VELFTP_ERROR_TLS, text);
        }
        const Wait w = wait_for(socket_.fd(), events, deadline);
        if (w == Wait::Timeout) {
            return Status::fail(VELFTP_ERROR_TIMEOUT, "Timed out during the TLS handshake");
        }
        if (w == Wait::Error) {
            return Status::fail(VELFTP_ERROR_CONNECTION_LOST, "TLS handshake failed: " + error_text(errno));
        }
    }
}

bool Transport::resumed() const {
    return ssl_ != nullptr && SSL_session_reused(ssl_) == 1;
}

std::string Transport::tls_description() const {
    if (ssl_ == nullptr) return "plain";
    return std::string(SSL_get_version(ssl_)) + " " + SSL_CIPHER_get_name(SSL_get_current_cipher(ssl_));
}

// Translates the outcome of a failed SSL call. It must follow that call directly, with its return
// value, because both the error queue and errno are read here.
IoResult Transport::tls_result(int ret, const char* what) {
    const int e = SSL_get_error(ssl_, ret);
    switch (e) {
        case SSL_ERROR_WANT_READ:
            // Either direction can be wanted whatever the operation: a TLS read may have to send
            // first, and a write may have to receive.
            return IoResult{Io::Timeout, 0, {}, POLLIN};
        case SSL_ERROR_WANT_WRITE:
            return IoResult{Io::Timeout, 0, {}, POLLOUT};
        case SSL_ERROR_ZERO_RETURN:
            return IoResult{Io::Eof, 0, {}};
        case SSL_ERROR_SSL:
            // A peer that closes without close_notify shows up either here or in the
            // SSL_ERROR_SYSCALL case; both become Truncated, so that a caller can tell a cut
            // stream from an orderly Eof.
            if (ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
                ERR_clear_error();
                return IoResult{Io::Truncated, 0, {}};
            }
            return io_error(std::string(what) + ": " + tls_failure_text(ssl_));
        case SSL_ERROR_SYSCALL: {
            // Saved first, since later calls may overwrite errno.
            const int err = errno;
            ERR_clear_error();
            if (ret == 0 || err == 0) return IoResult{Io::Truncated, 0, {}};
            return io_error(std::string(what) + ": " + error_text(err));
        }
        default:
            return io_error(std::string(what) + ": " + tls_failure_text(ssl_));
    }
}

IoResult Transport::read_some(char* buf, std::size_t len, Deadline deadline) {
    // The stored end is handed out once. If 60 bytes and then a FIN arrive for a 100-byte buffer,
    // this call returns Ok with 60 and the next returns Eof without reading the socket.
    if (pending_end_.kind != Io::Ok) {
        IoResult end = pending_end_;
        pending_end_ = IoResult{};
        return end;
    }
    IoResult first = read_once(buf, len, deadline);
    if (first.kind != Io::Ok) return first;
    // Take whatever else has arrived without waiting, so that a large buffer
    // costs one call per burst rather than one per TLS record or segment.
    const Deadline now = Deadline::after(std::chrono::milliseconds(0));
    while (first.bytes < len) {
        const IoResult more = read_once(buf + first.bytes, len - first.bytes, now);
        // With a zero wait, Timeout just means that nothing more is here yet; the bytes already
        // read still count as a success.
        if (more.kind == Io::Timeout) break;
        if (more.kind != Io::Ok) {
            pending_end_ = more;  // told with the next call, after these bytes
            break;
        }
        first.bytes += more.bytes;
    }
    return first;
}

IoResult Transport::read_once(char* buf, std::size_t len, Deadline deadline) {
    for (;;) {
        IoResult r = ssl_ != nullptr ? tls_read(buf, len) : plain_read(buf, len);
        // Timeout from a single try means "would block", not that the deadline has passed.
        // Readiness may also bring just part of a TLS record, hence the loop.
        if (r.kind != Io::Timeout) return r;
        IoResult waited = wait_to_retry(r.want, deadline, "Receiving failed");
        if (waited.kind != Io::Ok) return waited;
    }
}

IoResult Transport::tls_read(char* buf, std::size_t len) {
    ERR_clear_error();
    const int n = SSL_read(ssl_, buf, clamp_to_int(len));
    if (n > 0) return IoResult{Io::Ok, static_cast<std::size_t>(n), {}};
    return tls_result(n, "Receiving failed");
}

// len must be above zero: recv returns 0 for an empty buffer, which would be taken for the peer's
// end.
IoResult Transport::plain_read(char* buf, std::size_t len) {
    for (;;) {
        const ssize_t n = ::recv(socket_.fd(), buf, len, 0);
        if (n > 0) return IoResult{Io::Ok, static_cast<std::size_t>(n), {}};
        if (n == 0) return IoResult{Io::Eof, 0, {}};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return IoResult{Io::Timeout, 0, {}, POLLIN};
        return io_error("Receiving failed: " + error_text(errno));
    }
}

// May take fewer than len bytes. OpenSSL expects a write that could not proceed to be repeated
// with the same data, which this loop does by passing buf and len unchanged.
IoResult Transport::write_some(const char* buf, std::size_t len, Deadline deadline) {
    for (;;) {
        IoResult r = ssl_ != nullptr ? tls_write(buf, len) : plain_write(buf, len);
        if (r.kind != Io::Timeout) return r;
        IoResult waited = wait_to_retry(r.want, deadline, "Sending failed");
        if (waited.kind != Io::Ok) return waited;
    }
}

IoResult Transport::tls_write(const char* buf, std::size_t len) {
    ERR_clear_error();
    const int n = SSL_write(ssl_, buf, clamp_to_int(len));
    if (n > 0) return IoResult{Io::Ok, static_cast<std::size_t>(n), {}};
    IoResult r = tls_result(n, "Sending failed");
    // An end that is normal for a reader is a failure for a writer, as the remaining bytes cannot
    // be delivered.
    if (r.kind == Io::Eof || r.kind == Io::Truncated)
        return io_error("Sending failed: the server closed the connection");
    return r;
}

IoResult Transport::plain_write(const char* buf, std::size_t len) {
    for (;;) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which ends the process by default; this way it comes back as an errno.
        const ssize_t n = ::send(socket_.fd(), buf, len, MSG_NOSIGNAL);
        if (n > 0) return IoResult{Io::Ok, static_cast<std::size_t>(n), {}};
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return io_error("Sending failed: " + error_text(errno));
        return IoResult{Io::Timeout, 0, {}, POLLOUT};
    }
}

IoResult Transport::wait_to_retry(short events, Deadline deadline, const char* what) {
    const Wait w = wait_for(socket_.fd(), events, deadline);
    // want stays 0 here, as this is the real time-out for the caller. Ok with 0 bytes, returned
    // below, means "try again".
    if (w == Wait::Timeout) return IoResult{Io::Timeout, 0, {}};
    if (w == Wait::Error) return io_error(std::string(what) + ": " + error_text(errno));
    return IoResult{};
}

// One deadline bounds the whole buffer, not each piece. After a failure part of the data may
// already have gone out, and the caller is not told how much.
Status Transport::write_all(const char* buf, std::size_t len, Deadline deadline) {
    while (len > 0) {
        const IoResult r = write_some(buf, len, deadline);
        if (r.kind == Io::Timeout) {
            return Status::fail(VELFTP_ERROR_TIMEOUT, "Timed out sending to the server");
        }
        if (r.kind != Io::Ok) return Status::fail(VELFTP_ERROR_CONNECTION_LOST, r.error);
        buf += r.bytes;
        len -= r.bytes;
    }
    return Status::success();
}

void Transport::notify_close() {
    if (ssl_ == nullptr || (SSL_get_shutdown(ssl_) & SSL_SENT_SHUTDOWN) != 0) return;
    ERR_clear_error();
    SSL_shutdown(ssl_);  // a non-blocking socket: it goes out or it does not
    // The outcome is ignored, so its errors are dropped before they can be blamed on a later SSL
    // call.
    ERR_clear_error();
}

std::size_t Transport::queued_bytes() const {
    int queued = 0;
    // A failed query counts as an empty queue.
    if (::ioctl(socket_.fd(), SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return static_cast<std::size_t>(queued);
}

bool Transport::close_time_up(CloseClock& clock) const {
    const std::size_t now = queued_bytes();
    // Compared with the previous look, not with the lowest value so far: going from 5000 to 3000
    // bytes renews the silence, while staying at 3000 lets it run on.
    if (now < clock.queued) clock.quiet = Deadline::after(clock.silence);  // the peer is still reading
    clock.queued = now;
    return clock.quiet.expired();
}

Wait Transport::wait_progress(short events, CloseClock& clock, const std::function<void()>& tick) {
    constexpr std::chrono::milliseconds kSlice{500};
    for (;;) {
        // Short slices let the queue be checked and tick be called while the socket stays quiet.
        // With a silence of 1200 ms and no movement, the waits are about 500, 500 and 200 ms.
        const Wait w = wait_for(socket_.fd(), events, Deadline::after(kSlice).min(clock.quiet));
        if (w != Wait::Timeout) return w;
        if (close_time_up(clock)) return Wait::Timeout;
        if (tick) tick();
    }
}

Status Transport::finish_sending(std::chrono::milliseconds silence, const std::function<void()>& tick) {
    CloseClock clock{silence, Deadline::after(silence), queued_bytes()};
    // close_notify has to go before the FIN, because nothing can be sent after SHUT_WR. Both
    // phases use the same clock, so the second does not start with a fresh allowance.
    if (ssl_ != nullptr) {
        Status sent = send_close_notify(clock, tick);
        if (!sent) return sent;
    }
    ::shutdown(socket_.fd(), SHUT_WR);
    return drain(clock, tick);
}

Status Transport::send_close_notify(CloseClock& clock, const std::function<void()>& tick) {
    for (;;) {
        ERR_clear_error();
        const int r = SSL_shutdown(ssl_);
        if (r >= 0) return Status::success();  // 0: our close_notify is out, 1: both are done
        const IoResult res = tls_result(r, "Closing the data connection failed");
        if (res.kind != Io::Timeout) {
            // Eof and Truncated carry no error text, so they get a message here.
            return Status::fail(VELFTP_ERROR_CONNECTION_LOST,
                                res.error.empty() ? "The server closed the data connection early" : res.error);
        }
        if (wait_progress(res.want, clock, tick) != Wait::Ready) {
            return Status::fail(VELFTP_ERROR_TIMEOUT, "Timed out closing the data connection");
        }
    }
}

Status Transport::drain(CloseClock& clock, const std::function<void()>& tick) {
    // Drain until the server closes: over TLS 1.3 its session tickets may
    // still be unread, and closing on unread data would reset the connection.
    char sink[4096];
    // If the peer's close_notify has already been read, TLS has nothing more to give and just the
    // FIN is awaited.
    bool tls_open = ssl_ != nullptr && (SSL_get_shutdown(ssl_) & SSL_RECEIVED_SHUTDOWN) == 0;
    bool server_sent = false;
    for (;;) {
        const DrainStep step = tls_open ? drain_tls(sink, sizeof sink, tls_open) : drain_plain(sink, sizeof sink);
        if (step.finished) return Status::success();
        server_sent = server_sent || step.data;
        if (step.want == 0) {
            // Data was just read or a retry is due, so there is no wait; checking the clock here
            // keeps a server that sends without pause from holding the loop forever.
            if (!close_time_up(clock)) continue;
        } else if (wait_progress(step.want, clock, tick) == Wait::Ready) {
            continue;
        }
        const std::string seconds = std::to_string(clock.silence.count() / 1000);
        if (server_sent) {
            return Status::fail(VELFTP_ERROR_TIMEOUT,
                                "The server kept sending on the data connection instead of "
                                "closing it: it was given " +
                                    seconds + " seconds");
        }
        return Status::fail(VELFTP_ERROR_TIMEOUT,
                            "The server stopped reading the file: nothing moved for " + seconds + " seconds");
    }
}

Transport::DrainStep Transport::drain_tls(char* sink, int size, bool& tls_open) {
    ERR_clear_error();
    const int r = SSL_read(ssl_, sink, size);
    if (r > 0) return {false, 0, true};
    const IoResult res = tls_result(r, "Closing the data connection failed");
    if (res.kind == Io::Timeout) return {false, res.want};
    tls_open = false;  // only the plain socket is left to drain
    // A TLS error ends the drain. After Eof or Truncated the next step reads the plain socket,
    // where the FIN is still to be seen.
    return {res.kind == Io::Error, 0};
}

Transport::DrainStep Transport::drain_plain(char* sink, std::size_t size) {
    const ssize_t n = ::recv(socket_.fd(), sink, size, 0);
    if (n > 0) return {false, 0, true};
    if (n == 0) return {true, 0};
    // The default step asks for another read at once, after drain has checked the clock.
    if (errno == EINTR) return {};
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {true, 0};  // a reset: the final reply tells
    return {false, POLLIN};
}

}  // namespace velftp
