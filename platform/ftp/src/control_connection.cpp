/*
 * Carries commands and replies over one server connection. send() writes one line, and
 * read_reply() collects bytes in in_ until parse_reply() finds a whole reply; what follows that
 * reply stays in in_ for the next call. looked_at_ marks how far in_ has been scanned for line
 * ends, and must go back to 0 when in_ is cleared or shortened. connect() has to come first, and
 * start_tls() is refused unless in_ is empty.
 */
#include "control_connection.h"

#include <poll.h>
#include <sys/socket.h>

#include "trace.h"
#include "velftp_options.h"
#include "velos/secret.h"

namespace velftp {

namespace {

// A server that sends more than this without ending its reply is not an
// FTP server we can talk to.
constexpr std::size_t kMaxPendingReply = 1 << 20;

}  // namespace

// The explicit length 3 keeps the NUL in the set; without it the set would end before the NUL. A
// CR LF inside a parameter would end the command early and start another.
bool breaks_command_line(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

Status ControlConnection::connect(const std::string& host, std::uint16_t port, Deadline deadline) {
    Socket socket;
    Status s = connect_tcp(host, port, deadline, socket);
    if (!s) return s;
    s = peer_address(socket.fd(), peer_);
    if (!s) return s;
    // transport_ changes only once both steps have worked, so a failed connect leaves it as it
    // was.
    transport_ = Transport(std::move(socket));
    in_.clear();
    looked_at_ = 0;
    return Status::success();
}

Status ControlConnection::start_tls(TlsContext& tls, Deadline deadline) {
    if (!in_.empty()) {
        // Bytes the server sent before the handshake could be injected.
        return Status::fail(VELFTP_ERROR_PROTOCOL, "The server sent data before the TLS handshake");
    }
    return transport_.start_tls(tls, true, deadline);
}

Status ControlConnection::send(std::string_view word, std::string_view parameter, Deadline deadline) {
    if (!transport_.open()) return Status::fail(VELFTP_ERROR_NOT_CONNECTED, "Not connected to the server");
    std::string line;
    line.reserve(word.size() + 1 + parameter.size() + 2);  // one buffer, wiped below for a password
    // The reserved room covers the blank and the CR LF, so the appends do not move the text and
    // leave a copy of a password in freed memory.
    line = word;
    if (!parameter.empty()) {
        line += ' ';
        line += parameter;
    }
    trace(handle_, "> " + masked_command(word, parameter));
    line += "\r\n";
    const Status sent = transport_.write_all(line.data(), line.size(), deadline);
    // A password goes no further than the socket.
    if (is_secret_command(word)) velos::wipe(line);
    return sent;
}

// Tells cheaply whether a full parse is worth trying; parse_reply() decides. With one line
// arriving at a time, "230-Hi" gives true as the first line, "more" gives false, and "230 Done"
// gives true for its blank after three characters. An unfinished line is left for the next call.
bool ControlConnection::may_be_complete() {
    bool candidate = false;
    for (std::size_t lf = in_.find('\n', looked_at_); lf != std::string::npos; lf = in_.find('\n', looked_at_)) {
        std::string_view line = std::string_view(in_).substr(looked_at_, lf - looked_at_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool last_line_form = line.size() == 3 || (line.size() > 3 && line[3] == ' ');
        if (looked_at_ == 0 || last_line_form) candidate = true;
        looked_at_ = lf + 1;
    }
    return candidate;
}

Status ControlConnection::read_reply(Deadline deadline, Reply& out) {
    if (!transport_.open()) return Status::fail(VELFTP_ERROR_NOT_CONNECTED, "Not connected to the server");
    for (;;) {
        if (may_be_complete()) {
            ParseResult r = parse_reply(in_);
            if (r.status == ParseStatus::Complete) {
                // Bytes past consumed belong to the next reply, so only this one is removed.
                in_.erase(0, r.consumed);
                looked_at_ = 0;
                out = std::move(r.reply);
                trace(handle_, "< " + out.text);
                return Status::success();
            }
            if (r.status == ParseStatus::Malformed) {
                return Status::fail(VELFTP_ERROR_PROTOCOL, "The server sent something that is not an FTP reply: " +
                                                               in_.substr(0, r.consumed > 200 ? 200 : r.consumed));
            }
        }
        // Tested before each read, so in_ can pass the limit by one buffer at most, 16384 bytes.
        if (in_.size() > kMaxPendingReply) {
            return Status::fail(VELFTP_ERROR_PROTOCOL, "The server's reply is too long");
        }
        char buf[16384];
        const IoResult io = transport_.read_some(buf, sizeof buf, deadline);
        switch (io.kind) {
            case Io::Ok:
                in_.append(buf, io.bytes);
                break;
            case Io::Timeout:
                return Status::fail(VELFTP_ERROR_TIMEOUT, "Timed out waiting for the server's reply");
            case Io::Eof:
            case Io::Truncated:
                return Status::fail(VELFTP_ERROR_CONNECTION_LOST, "The server closed the connection");
            case Io::Error:
                return Status::fail(VELFTP_ERROR_CONNECTION_LOST, io.error);
        }
    }
}

Status ControlConnection::command(std::string_view word, std::string_view parameter, Deadline deadline, Reply& out) {
    Status s = send(word, parameter, deadline);
    if (!s) return s;
    return read_reply(deadline, out);
}

// Looks without waiting. Silence and unread data both count as alive, and so does a failed poll().
bool ControlConnection::alive() const {
    if (!transport_.open()) return false;
    pollfd p{transport_.fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return true;
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    char c = 0;
    // MSG_PEEK leaves the byte for read_reply(). 0 means that the server has closed its side; an
    // error, -1, still counts as alive.
    const ssize_t n = ::recv(transport_.fd(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n != 0;
}

void ControlConnection::close() {
    // Comes before close(), while the connection is still open.
    transport_.notify_close();
    transport_.close();
    in_.clear();
    looked_at_ = 0;
}

}  // namespace velftp
