// The control connection: commands out, whole replies in, each bounded by a
// deadline. After a time-out or a reply it cannot parse, the connection is
// out of step with the server and must be closed by its owner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reply.h"
#include "socket.h"
#include "status.h"
#include "transport.h"

namespace velftp {

class TlsContext;

// True when text holds CR, LF or NUL, which would end or split a command.
bool breaks_command_line(std::string_view text);

class ControlConnection {
public:
    explicit ControlConnection(std::int32_t handle) : handle_(handle) {}

    Status connect(const std::string& host, std::uint16_t port, Deadline deadline);
    Status start_tls(TlsContext& tls, Deadline deadline);

    // "word parameter", or "word" alone for an empty parameter.
    Status send(std::string_view word, std::string_view parameter, Deadline deadline);
    Status read_reply(Deadline deadline, Reply& out);
    Status command(std::string_view word, std::string_view parameter, Deadline deadline, Reply& out);

    bool open() const { return transport_.open(); }
    // False when the server has closed or reset the connection.
    bool alive() const;
    const PeerAddress& peer() const { return peer_; }
    Transport& transport() { return transport_; }
    void close();

private:
    // True when a line that arrived since the last look may end the reply
    // (its first line, or a line starting "ddd "): only then is the reply
    // parsed again, so a reply of endless continuation lines costs linear time.
    bool may_be_complete();

    std::int32_t handle_;
    Transport transport_;
    PeerAddress peer_;
    std::string in_;
    std::size_t looked_at_ = 0;  // bytes of in_ already scanned by may_be_complete
};

}  // namespace velftp
