/*
 * Plays a fixed FTP dialogue for one client, step by step, on a thread of its own. The constructor
 * opens the control listener and starts serve, which takes command lines from the control
 * connection and matches each with the next step. A passive step opens a data listener that later
 * transfer steps accept from. Command lines, mismatches and uploaded bytes go into members that
 * the test may read meanwhile, so both sides take mutex_. Waits for input run in short polls that
 * look at stop_, which the destructor sets before it joins the thread.
 */
#include "support/scripted_ftp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace velxfr::test {

namespace {

constexpr int kWaitMs = 100;     // poll step, so that stop is seen soon
constexpr int kAcceptMs = 5000;  // a data connection must come within this

// small_buffer: a receive buffer of a few KiB (inherited by accepted
// connections), so that a slow reader holds the sender back at once.
int listen_loopback(int& port, bool small_buffer = false) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int size = 4096;
    // Must come before listen, as the size takes part in what the TCP handshake of an accepted
    // connection offers.
    if (small_buffer) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    // The port stays 0, so the system picks a free one and getsockname reads it back into addr;
    // servers running side by side do not clash.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

// send may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, a client that has
// gone away would end the whole test program with SIGPIPE.
bool send_all(int fd, const std::string& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits for fd to be readable in short steps; false when stop is set or
// total_ms passed (total_ms < 0: no limit but stop).
bool wait_readable(int fd, const std::atomic<bool>& stop, int total_ms) {
    // With total_ms at -1 this end is already past, but it is looked at only when total_ms is not
    // negative.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(total_ms);
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kWaitMs) > 0) return true;
        if (total_ms >= 0 && std::chrono::steady_clock::now() >= end) return false;
    }
    return false;
}

// One side of a scripted connection, plain or TLS (blocking).
struct Conn {
    int fd = -1;
    SSL* ssl = nullptr;
    bool send(const std::string& bytes) const {
        if (ssl == nullptr) return send_all(fd, bytes);
        // SSL_write has no defined result for zero bytes, so empty input counts as sent without
        // calling it.
        return bytes.empty() || SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
    }
    ssize_t recv_some(char* buf, std::size_t len) const {
        if (ssl == nullptr) return ::recv(fd, buf, len, 0);
        return SSL_read(ssl, buf, static_cast<int>(len));
    }
    bool readable(const std::atomic<bool>& stop, int total_ms) const {
        // Decrypted bytes held by OpenSSL do not show up in poll. When a 16384-byte record is read
        // with a 4096-byte buffer, 12288 bytes remain there while the socket itself may stay
        // quiet.
        return (ssl != nullptr && SSL_pending(ssl) > 0) || wait_readable(fd, stop, total_ms);
    }
    bool start_tls(SSL_CTX* ctx) {
        // Without a certificate there is no context, and the handshake counts as failed.
        if (ctx == nullptr) return false;
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        return SSL_accept(ssl) == 1;
    }
    // cut: end with a bare FIN, as if the connection were cut.
    void close_conn(bool cut = false) {
        if (ssl != nullptr) {
            // One call sends close_notify and does not wait for the client's own.
            if (!cut) SSL_shutdown(ssl);
            SSL_free(ssl);
            ssl = nullptr;
        }
        if (fd >= 0) ::close(fd);
        // With both fields reset, a second call does nothing, nor does a call on a Conn that was
        // never filled.
        fd = -1;
    }
};

SSL_CTX* server_context(const std::string& cert, const std::string& key) {
    if (cert.empty()) return nullptr;
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr) return nullptr;
    static const unsigned char kId[] = "scripted";
    // OpenSSL ties a session to this id. Control and data connections share one context, so a
    // client can resume the control session on a data connection. The length leaves out the final
    // null: 8 bytes.
    SSL_CTX_set_session_id_context(ctx, kId, sizeof kId - 1);
    if (SSL_CTX_use_certificate_chain_file(ctx, cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

// Whether the step after the passive one at index reads its data slowly.
bool steps_read_slowly(const std::vector<ScriptStep>& steps, std::size_t index) {
    return index + 1 < steps.size() && steps[index + 1].read_rate > 0;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains from cannot loop
    // for ever.
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
    }
}

// Reads what the client sends and sends a byte every 20 ms until the
// client goes away (at most 15 s); returns the bytes it read.
std::string chatter(Conn& data, const std::atomic<bool>& stop) {
    constexpr int kChatMs = 20;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::string got;
    // Turns false once the client has ended its sending side. From then on the socket would report
    // readable at once each time, so the loop sleeps instead of spinning, and goes on sending
    // until a send fails.
    bool client_sends = true;
    while (!stop && std::chrono::steady_clock::now() < end) {
        if (client_sends && data.readable(stop, kChatMs)) {
            char buf[4096];
            const ssize_t n = data.recv_some(buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            client_sends = n > 0;
        } else if (!client_sends) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kChatMs));
        }
        if (!data.send("x")) break;
    }
    return got;
}

}  // namespace

// This and the other factories only set fields; serve acts on them when the step's turn comes.
ScriptStep ScriptStep::passive(std::string expect, std::string reply) {
    ScriptStep step(std::move(expect), std::move(reply));
    step.open_data = true;
    return step;
}

ScriptStep ScriptStep::download(std::string expect, std::string reply, std::string data, std::string after) {
    ScriptStep step(std::move(expect), std::move(reply));
    step.use_data = true;
    step.data_out = std::move(data);
    step.after = std::move(after);
    return step;
}

ScriptStep ScriptStep::upload(std::string expect, std::string reply, std::string after) {
    ScriptStep step(std::move(expect), std::move(reply));
    step.use_data = true;
    step.read_data = true;
    step.after = std::move(after);
    return step;
}

ScriptStep ScriptStep::slow_upload(std::string expect, std::string reply, int bytes_per_second, std::string after) {
    ScriptStep step = upload(std::move(expect), std::move(reply), std::move(after));
    step.read_rate = bytes_per_second;
    return step;
}

ScriptStep ScriptStep::chatty_upload(std::string expect, std::string reply, std::string after) {
    ScriptStep step = upload(std::move(expect), std::move(reply), std::move(after));
    step.chatty = true;
    return step;
}

ScriptStep ScriptStep::hang_data(std::string expect, std::string reply) {
    ScriptStep step(std::move(expect), std::move(reply));
    step.use_data = true;
    step.hang = true;
    return step;
}

ScriptedFtpServer::ScriptedFtpServer(std::string greeting, std::vector<ScriptStep> steps, std::string cert_file,
                                     std::string key_file)
    : cert_file_(std::move(cert_file)), key_file_(std::move(key_file)) {
    // Listening starts before the thread does, so port() is valid as soon as the constructor
    // returns, and an early client waits in the backlog.
    listen_fd_ = listen_loopback(port_);
    if (listen_fd_ < 0) {
        port_ = 0;
        return;
    }
    thread_ = std::thread(&ScriptedFtpServer::serve, this, std::move(greeting), std::move(steps));
}

ScriptedFtpServer::~ScriptedFtpServer() {
    // The order matters: the flag lets serve leave its waits, and the listening socket may be
    // closed only when the thread no longer polls it.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) close(listen_fd_);
}

// Gives a copy made under the lock, since the thread may append while the test looks at the
// result.
std::vector<std::string> ScriptedFtpServer::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::string ScriptedFtpServer::data_received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_received_;
}

void ScriptedFtpServer::record_data(const char* bytes, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    data_received_.append(bytes, size);
}

std::vector<std::string> ScriptedFtpServer::mismatches() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mismatches_;
}

void ScriptedFtpServer::serve(std::string greeting, std::vector<ScriptStep> steps) {
    if (!wait_readable(listen_fd_, stop_, -1)) return;
    Conn control;
    control.fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (control.fd < 0) return;
    SSL_CTX* ctx = server_context(cert_file_, key_file_);
    control.send(greeting);
    // Holds bytes not yet used as a line. Two commands arriving in one read are played one after
    // the other, and half a command waits for its rest.
    std::string in;
    std::size_t next = 0;
    int data_listen = -1;
    Conn held;  // a data connection left hanging
    bool silent = false;
    while (!stop_) {
        // A step with an empty expect takes no line from the input, so it neither waits for nor
        // records a command.
        const bool unasked = next < steps.size() && steps[next].expect.empty();
        const std::size_t nl = unasked ? 0 : in.find('\n');
        if (nl == std::string::npos) {
            if (!control.readable(stop_, -1)) break;
            char buf[4096];
            const ssize_t n = control.recv_some(buf, sizeof buf);
            if (n <= 0) break;
            in.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        std::string line;
        if (!unasked) {
            line = in.substr(0, nl);
            in.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(line);
        }
        // Once silent, the server still reads and records commands but answers none of them.
        if (silent) continue;
        if (next >= steps.size()) {
            control.send(line.rfind("QUIT", 0) == 0 ? "221 Bye\r\n" : "500 Not in the script\r\n");
            continue;
        }
        // A copy, because the port markers in its reply are replaced below.
        ScriptStep step = steps[next++];
        // A mismatch is only noted and the step is played all the same. LIST meeting a step for
        // RETR is kept as "LIST (expected RETR)".
        if (line.rfind(step.expect, 0) != 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            mismatches_.push_back(line + " (expected " + step.expect + ")");
        }
        if (step.open_data) {
            int data_port = 0;
            // A new passive step replaces the listener of an earlier one.
            if (data_listen >= 0) close(data_listen);
            data_listen = listen_loopback(data_port, steps_read_slowly(steps, next - 1));
            // FTP writes the port as two bytes: 50000 becomes 195,80, as 195 * 256 + 80 = 50000.
            replace_all(step.reply, "%PASV%", std::to_string(data_port / 256) + "," + std::to_string(data_port % 256));
            replace_all(step.reply, "%PORT%", std::to_string(data_port));
        }
        if (step.reply.empty()) {
            silent = true;
            continue;
        }
        control.send(step.reply);
        // The reply goes out first, still in plain text, because the client begins its handshake
        // after reading it.
        if (step.start_tls && !control.start_tls(ctx)) break;
        // When no data connection comes in time, the transfer is skipped but the rest of the step
        // still runs.
        if (step.use_data && data_listen >= 0 && wait_readable(data_listen, stop_, kAcceptMs)) {
            Conn data;
            data.fd = accept4(data_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (step.hang) {
                held.close_conn();
                // Conn has no destructor, so this copy takes over the open socket when data goes
                // out of scope. It is closed at the end of serve or when another step hangs.
                held = data;
                silent = true;
                continue;
            }
            if (data.fd >= 0 && (!step.data_tls || data.start_tls(ctx))) {
                if (step.chatty) {
                    const std::string got = chatter(data, stop_);
                    record_data(got.data(), got.size());
                } else if (step.read_data) {
                    // A slow reader takes small bites a tenth of a second apart.
                    const std::size_t bite = step.read_rate > 0 ? static_cast<std::size_t>(step.read_rate / 10) : 4096;
                    // A rate of 8000 gives bites of 800 bytes, ten a second. A rate below 10
                    // divides to 0, and the minimum of 1 keeps an empty read from looking like the
                    // end.
                    std::string buf(std::max<std::size_t>(bite, 1), '\0');
                    while (!stop_ && data.readable(stop_, kAcceptMs)) {
                        const ssize_t n = data.recv_some(buf.data(), buf.size());
                        if (n <= 0) break;
                        // Recorded bite by bite, so a test can watch data_received() grow during a
                        // slow upload.
                        record_data(buf.data(), static_cast<std::size_t>(n));
                        if (step.read_rate > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                } else {
                    data.send(step.data_out);
                }
            }
            // Closed before the final reply is sent; for a download, this close marks the end of
            // the data.
            data.close_conn(step.cut_tls);
        }
        for (int i = 0; i < step.flood_count && !stop_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.flood_interval_ms));
            if (!control.send(step.flood_line)) break;
        }
        if (!step.after.empty()) control.send(step.after);
        if (step.close_after) break;
    }
    // Each break out of the loop ends up here. The early returns above come before any of these
    // are open.
    if (data_listen >= 0) close(data_listen);
    held.close_conn();
    control.close_conn();
    if (ctx != nullptr) SSL_CTX_free(ctx);
}

}  // namespace velxfr::test
