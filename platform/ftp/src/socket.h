// TCP sockets with bounded waits: every blocking step takes a deadline, so a
// silent or dead peer costs at most the session's time-out.
#pragma once

#include <sys/socket.h>
#include <chrono>
#include <cstdint>
#include <string>

#include "status.h"

namespace velftp {

using Clock = std::chrono::steady_clock;

class Deadline {
public:
    static Deadline after(std::chrono::milliseconds span) { return Deadline(Clock::now() + span); }
    // The earlier of two deadlines.
    Deadline min(Deadline other) const { return other.at_ < at_ ? other : *this; }
    bool expired() const { return Clock::now() >= at_; }
    // Milliseconds left for poll(), rounded up, never negative.
    int poll_ms() const;

private:
    explicit Deadline(Clock::time_point at) : at_(at) {}
    Clock::time_point at_;
};

// An owned descriptor, closed when the object goes.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : fd_(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void close();

private:
    int fd_ = -1;
};

// A peer address as getpeername gives it.
struct PeerAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

enum class Wait { Ready, Timeout, Error };

// Waits until fd can be read (POLLIN) or written (POLLOUT), or the deadline.
Wait wait_for(int fd, short events, Deadline deadline);

// Resolves host and connects to the first address that answers, non-blocking
// from then on. Failure codes are VELFTP_ERROR_HOST_NOT_FOUND, _CONNECT or
// _TIMEOUT.
Status connect_tcp(const std::string& host, std::uint16_t port, Deadline deadline, Socket& out);
// Connects to the same address as peer, on another port.
Status connect_peer(const PeerAddress& peer, std::uint16_t port, Deadline deadline, Socket& out);

Status peer_address(int fd, PeerAddress& out);

// The text of errno value err, e.g. "Connection refused".
std::string error_text(int err);

}  // namespace velftp
