// Advisory locks on a lock file (flock): held by an open file, released by
// the kernel when the holder closes it or dies, so a crash never leaves a
// folder locked. The file is opened close-on-exec, so a program started
// meanwhile (an editor, the manual's opener) never keeps the lock alive.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "velos/status.h"

namespace velos {

class FileLock {
public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock() { release(); }

    // Creates `path` when needed (mode 600) and locks it exclusively without
    // waiting: EWOULDBLOCK when another open file holds it.
    [[nodiscard]] Status try_lock(const std::string& path);
    // The same, waiting at most `bound` for the holder to let go.
    [[nodiscard]] Status lock(const std::string& path, std::chrono::milliseconds bound);
    void release() noexcept;

    [[nodiscard]] bool held() const noexcept { return fd_ >= 0; }

    // The lock file's content while held: what the holder records there for
    // the others (at most `limit` bytes of it; after a failed read, what was
    // read before the failure).
    [[nodiscard]] Status read_contents(std::string& out, std::size_t limit) const;
    [[nodiscard]] Status replace_contents(std::string_view text);

private:
    int fd_ = -1;
};

}  // namespace velos
