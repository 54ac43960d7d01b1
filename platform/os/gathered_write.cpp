#include "velos/gathered_write.h"

#include <sys/uio.h>

#include <cerrno>
#include <climits>
#include <cstddef>

namespace velos {

// The pieces go to the system as they are, without a copy.
static_assert(sizeof(WritePiece) == sizeof(iovec) && offsetof(WritePiece, data) == offsetof(iovec, iov_base) &&
              offsetof(WritePiece, size) == offsetof(iovec, iov_len));
static_assert(kMaxWritePieces <= IOV_MAX);

Status write_pieces(int fd, const WritePiece* pieces, std::size_t count, std::size_t& written) {
    written = 0;
    if (count > kMaxWritePieces) return Status::failure(EINVAL, "write");
    ssize_t n = 0;
    do {
        n = ::writev(fd, reinterpret_cast<const iovec*>(pieces), static_cast<int>(count));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Status::failure(errno, "write");
    written = static_cast<std::size_t>(n);
    return {};
}

}  // namespace velos
