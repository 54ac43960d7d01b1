/*
 * Holds an exclusive lock on a file through flock on an open descriptor, and keeps a short text in
 * that same file. The descriptor is the whole state: fd_ is -1 when nothing is held, and closing
 * it gives up the lock. Reading and replacing the text need the lock first and fail with EBADF
 * without it.
 */
#include "velos/file_lock.h"

#include <cerrno>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velos {

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Status FileLock::try_lock(const std::string& path) {
    return lock(path, std::chrono::milliseconds(0));
}

Status FileLock::lock(const std::string& path, std::chrono::milliseconds bound) {
    // A lock already held is given up first, so after a failure this object holds nothing.
    release();
    // O_NOFOLLOW: a link planted in the lock file's place is not followed.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Status::failure(errno, path);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return {};
        }
        // Saved before close() can change it.
        const int err = errno;
        if (err == EINTR) continue;
        // The deadline is checked only after a failed attempt, so a bound of 0 still tries once.
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            (void)::close(fd);  // nothing written through it: nothing to lose
            return Status::failure(err, path);
        }
        // flock itself has no time-out, hence the polling; the wait can overrun the bound by about
        // one such sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Status FileLock::read_contents(std::string& out, std::size_t limit) const {
    out.clear();
    if (fd_ < 0) return Status::failure(EBADF, "read a lock file");
    char buf[4096];
    for (off_t at = 0; out.size() < limit;) {
        const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::failure(errno, "read a lock file");
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    // Whole chunks are appended, so the text can pass the limit: with limit 4, a 7-byte file is
    // read in full and then cut to 4.
    if (out.size() > limit) out.resize(limit);
    return {};
}

Status FileLock::replace_contents(std::string_view text) {
    if (fd_ < 0) return Status::failure(EBADF, "write a lock file");
    // Truncated first, or a shorter text would leave the end of the old one behind it.
    if (::ftruncate(fd_, 0) != 0) return Status::failure(errno, "write a lock file");
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes is reported as a full disk, since retrying it could loop forever.
        if (n <= 0) return Status::failure(n < 0 ? errno : ENOSPC, "write a lock file");
        done += static_cast<std::size_t>(n);
    }
    return {};
}

void FileLock::release() noexcept {
    if (fd_ < 0) return;
    (void)::close(fd_);  // the lock goes with it; nothing written to lose
    fd_ = -1;
}

}  // namespace velos
