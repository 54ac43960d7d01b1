/*
 * Opens TCP connections without blocking beyond a deadline. A host name is resolved and its
 * addresses are tried in turn, while a data connection reuses the stored address of the control
 * connection's peer with another port. Both ways end in one routine that starts a non-blocking
 * connect and polls for its result. The Socket reaches the caller only on success; on failure its
 * destructor releases the descriptor.
 */
#include "socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "velftp_options.h"

namespace velftp {

int Deadline::poll_ms() const {
    // Rounded up, so that 0.4 ms left polls for 1 ms instead of reporting a timeout too early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at_ - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 3600000 ? 3600000 : static_cast<int>(left);
}

Socket& Socket::operator=(Socket&& other) noexcept {
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

void Socket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Wait wait_for(int fd, short events, Deadline deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, deadline.poll_ms());
        if (r > 0) return Wait::Ready;  // errors and hang-ups show in the next read or write
        if (r == 0) return Wait::Timeout;
        // A signal only interrupts the wait; the next round asks the deadline again, so repeated
        // signals do not extend it.
        if (errno != EINTR) return Wait::Error;
    }
}

std::string error_text(int err) {
    char buf[256] = {};
    // The GNU strerror_r returns the text, which may not be buf.
    return strerror_r(err, buf, sizeof buf);
}

namespace {

Status connect_address(const sockaddr* addr, socklen_t len, Deadline deadline, Socket& out) {
    Socket s(::socket(addr->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!s.valid()) return Status::fail(VELFTP_ERROR_CONNECT, "Cannot open a socket: " + error_text(errno));
    int r = ::connect(s.fd(), addr, len);
    // After EINPROGRESS or EINTR the connect goes on in the background, and its outcome is
    // collected below.
    if (r != 0 && errno != EINPROGRESS && errno != EINTR) {
        return Status::fail(VELFTP_ERROR_CONNECT, error_text(errno));
    }
    if (r != 0) {
        const Wait w = wait_for(s.fd(), POLLOUT, deadline);
        if (w == Wait::Timeout) return Status::fail(VELFTP_ERROR_TIMEOUT, "Timed out connecting to the server");
        // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded,
        // with 0 for connected.
        int err = 0;
        socklen_t elen = sizeof err;
        if (w == Wait::Error || getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &elen) != 0) err = errno;
        if (err != 0) return Status::fail(VELFTP_ERROR_CONNECT, error_text(err));
    }
    const int one = 1;
    setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    out = std::move(s);
    return Status::success();
}

void set_port(sockaddr_storage& ss, std::uint16_t port) {
    if (ss.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(&ss)->sin_port = htons(port);
    } else if (ss.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port = htons(port);
    }
}

}  // namespace

Status connect_tcp(const std::string& host, std::uint16_t port, Deadline deadline, Socket& out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int gai = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (gai != 0) {
        return Status::fail(VELFTP_ERROR_HOST_NOT_FOUND, "Cannot find the server " + host + ": " + gai_strerror(gai));
    }
    Status last = Status::fail(VELFTP_ERROR_CONNECT, "Cannot connect to " + host);
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        // All addresses share one deadline, so after a timeout no time is left for the next,
        // whereas a refusal moves on to it.
        last = connect_address(a->ai_addr, a->ai_addrlen, deadline, out);
        if (last || last.code() == VELFTP_ERROR_TIMEOUT) break;
    }
    freeaddrinfo(found);
    return last;
}

Status connect_peer(const PeerAddress& peer, std::uint16_t port, Deadline deadline, Socket& out) {
    // Works on a copy, so the stored peer keeps its own port.
    sockaddr_storage ss = peer.storage;
    set_port(ss, port);
    return connect_address(reinterpret_cast<const sockaddr*>(&ss), peer.length, deadline, out);
}

Status peer_address(int fd, PeerAddress& out) {
    // getpeername reads the room available from length and writes the address's real size back,
    // which connect_peer later passes on.
    out.length = sizeof out.storage;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&out.storage), &out.length) != 0) {
        return Status::fail(VELFTP_ERROR_CONNECTION_LOST, "The control connection is gone: " + error_text(errno));
    }
    return Status::success();
}

}  // namespace velftp
