// Passive data connections: EPSV first, PASV for servers without it, and
// always to the control connection's peer address, never to the address a
// PASV reply names (which may be wrong behind NAT, or a third host).
#pragma once

#include <functional>
#include <string_view>

#include "reply.h"
#include "socket.h"
#include "status.h"

namespace velftp {

// Sends one command and reads its reply; failures leave the control
// connection unusable.
using Exchange = std::function<Status(std::string_view word, std::string_view parameter, Reply&)>;

// Asks for a passive port (clearing epsv_ok when the server lacks EPSV) and
// connects to it on peer.
Status open_passive(const Exchange& exchange, const PeerAddress& peer, bool& epsv_ok, Deadline deadline, Socket& out);

}  // namespace velftp
