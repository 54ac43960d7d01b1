/*
 * Turns bare LFs into CR LF by copying the runs between LFs whole, remembering across calls
 * whether the last byte was a CR.
 */
#include "ascii.h"

#include <cstring>

namespace velftp {

std::size_t CrLfEncoder::encode(const char* in, std::size_t len, char* out) {
    std::size_t o = 0;
    std::size_t i = 0;
    while (i < len) {
        const void* found = std::memchr(in + i, '\n', len - i);
        const std::size_t run =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - (in + i)) : len - i;
        if (run > 0) {
            std::memcpy(out + o, in + i, run);
            o += run;
            // An empty run keeps the earlier value, so a CR that ended the last block still pairs
            // with an LF starting this one.
            last_was_cr_ = in[i + run - 1] == '\r';
            i += run;
        }
        if (found == nullptr) break;
        if (!last_was_cr_) out[o++] = '\r';
        out[o++] = '\n';
        last_was_cr_ = false;
        ++i;
    }
    return o;
}

}  // namespace velftp
