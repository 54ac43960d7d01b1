#include "data_connection.h"

#include "velftp_options.h"

namespace velftp {

Status open_passive(const Exchange& exchange, const PeerAddress& peer, bool& epsv_ok, Deadline deadline, Socket& out) {
    Reply reply;
    std::optional<std::uint16_t> port;
    if (epsv_ok) {
        Status s = exchange("EPSV", "", reply);
        if (!s) return s;
        if (reply.code == 229) {
            port = parse_epsv_port(reply.text);
            if (!port) {
                return Status::fail(VELFTP_ERROR_PROTOCOL, "Cannot read the EPSV reply: " + reply.text);
            }
        } else if (reply.is(ReplyClass::Permanent)) {
            epsv_ok = false;  // 500/502: an older server, PASV will do
        } else {
            return Status::fail(reply.code, reply.text);
        }
    }
    if (!port) {
        Status s = exchange("PASV", "", reply);
        if (!s) return s;
        if (reply.code != 227) return Status::fail(reply.code, reply.text);
        port = parse_pasv_port(reply.text);
        if (!port) return Status::fail(VELFTP_ERROR_PROTOCOL, "Cannot read the PASV reply: " + reply.text);
    }
    Status s = connect_peer(peer, *port, deadline, out);
    if (!s) {
        return Status::fail(s.code(), "Cannot open the data connection: " + s.text());
    }
    return Status::success();
}

}  // namespace velftp
