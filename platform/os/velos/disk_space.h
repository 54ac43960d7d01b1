// The free disk space a write must leave: downloads and restored backups
// both keep it, so that a large or hostile file never fills the disk the
// desktop, the logs and the settings need.
#pragma once

#include <cstdint>

namespace velos {

// Whether a file system with avail of total bytes free can take `more`
// bytes and still keep 1% or 64 MiB free, whichever is more.
[[nodiscard]] bool leaves_enough_space(std::uint64_t avail, std::uint64_t total, std::uint64_t more) noexcept;

// The same for the file system that holds the open file fd. True when the
// system cannot tell: the writes themselves will then report a full disk.
// `avail` (when given) gets the bytes free for an unprivileged user.
[[nodiscard]] bool room_for(int fd, std::uint64_t more, std::uint64_t* avail = nullptr) noexcept;

}  // namespace velos
