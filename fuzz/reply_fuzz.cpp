// The reply parser and the numbers read from 227, 229 and 150 replies, on any
// bytes a server may send: never a crash, never a read past the input, and a
// complete reply never claims more bytes than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view rest = input;
    // Walk the input as the control connection does: reply after reply.
    for (int replies = 0; replies < 64 && !rest.empty(); ++replies) {
        const velftp::ParseResult r = velftp::parse_reply(rest);
        if (r.consumed > rest.size()) std::abort();
        if (r.status == velftp::ParseStatus::Incomplete) break;
        if (r.status == velftp::ParseStatus::Complete) {
            if (r.reply.code < 100 || r.reply.code > 599) std::abort();
            if (r.reply.text.size() > velftp::kMaxReplyText) std::abort();
            (void)velftp::parse_epsv_port(r.reply.text);
            (void)velftp::parse_pasv_port(r.reply.text);
            (void)velftp::parse_announced_size(r.reply.text);
        }
        if (r.consumed == 0) break;
        rest.remove_prefix(r.consumed);
    }
    (void)velftp::parse_number(input.substr(0, 24), UINT64_MAX / 2, 18);
    (void)velftp::parse_number(input.substr(0, 6), 65535, 5);
    return 0;
}
