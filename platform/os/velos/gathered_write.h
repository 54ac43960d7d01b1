// Writing many pieces of memory to a file in one call (writev), for a
// writer that hands on records where they already lie instead of copying
// them into one buffer first.
#pragma once

#include <cstddef>

#include "velos/status.h"

namespace velos {

// One stretch of memory to be written; laid out as the system's own.
struct WritePiece {
    const char* data = nullptr;
    std::size_t size = 0;
};

// The most pieces one write_pieces call takes.
inline constexpr std::size_t kMaxWritePieces = 1024;

// One write of count pieces (at most kMaxWritePieces) in order, EINTR
// retried: written gets how many bytes landed, which may end inside a piece.
[[nodiscard]] Status write_pieces(int fd, const WritePiece* pieces, std::size_t count, std::size_t& written);

}  // namespace velos
