/*
 * Decides whether a file system can take more bytes and still keep a reserve free.
 */
#include "velos/disk_space.h"

#include <sys/statvfs.h>

#include <algorithm>

namespace velos {

bool leaves_enough_space(std::uint64_t avail, std::uint64_t total, std::uint64_t more) noexcept {
    // The larger of 1% and 64 MiB: 1 GiB of a 100 GiB disk, 64 MiB of a 1 GiB one.
    const std::uint64_t reserve = std::max<std::uint64_t>(total / 100, std::uint64_t{64} << 20);
    // The first test keeps the unsigned subtraction from wrapping.
    return avail >= reserve && avail - reserve >= more;
}

bool room_for(int fd, std::uint64_t more, std::uint64_t* avail) noexcept {
    struct statvfs fs {};
    // When the space cannot be found out the answer is yes, and *avail stays unset.
    if (::fstatvfs(fd, &fs) != 0) return true;
    const std::uint64_t free_bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (avail != nullptr) *avail = free_bytes;
    return leaves_enough_space(free_bytes, static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize, more);
}

}  // namespace velos
