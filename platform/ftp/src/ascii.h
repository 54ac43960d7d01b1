// Line ends of an ASCII (TYPE A) upload: the PC's files already end their
// lines with CR LF, which go as they stand; a bare LF goes as CR LF.
#pragma once

#include <cstddef>

namespace velftp {

class CrLfEncoder {
public:
    // Encodes len bytes of in into out, which must hold 2 * len bytes;
    // returns the bytes written. A CR at the end of one block and an LF at
    // the start of the next still make one CR LF.
    std::size_t encode(const char* in, std::size_t len, char* out);

private:
    bool last_was_cr_ = false;
};

}  // namespace velftp
