// DELE: removing a file from the server.
#include "operation_support.h"
#include "session.h"

namespace velftp {

Status Session::delete_file(std::string_view server_name) {
    Status s = check_server_file(server_name);
    if (!s) return s;
    step(Step::Delete);
    Reply reply;
    s = exchange("DELE", server_name, reply);
    if (!s) return s;
    step(Step::Idle);
    if (!reply.is(ReplyClass::Completion)) return from_reply(reply);
    return Status::success();
}

}  // namespace velftp
