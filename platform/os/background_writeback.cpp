/*
 * Starts writing a file's dirty pages to disk while the file is still being written, on a helper
 * thread where one can be had. The order is begin(fd), start() for each block written, then stop()
 * before the descriptor is closed. The writer and the thread share one pending range under the
 * mutex, empty when from_ equals to_.
 */
#include "velos/background_writeback.h"

#include <fcntl.h>

#include <system_error>
#include <utility>

namespace velos {

void start_writeback(int fd, std::uint64_t from, std::uint64_t to) noexcept {
    if (fd < 0 || to <= from) return;
    // A hint: the pages are written back in any case.
    (void)::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
}

void BackgroundWriteback::begin(int fd) noexcept {
    // Joins an earlier thread first, so the fields below can be set without the mutex.
    stop();
    fd_ = fd;
    from_ = to_ = 0;
    stopping_ = false;
    tried_thread_ = false;
}

void BackgroundWriteback::start(std::uint64_t from, std::uint64_t to) noexcept {
    if (fd_ < 0 || to <= from) return;
    if (!std::exchange(tried_thread_, true)) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the work is done here.
        }
    }
    if (!thread_.joinable()) return start_writeback(fd_, from, to);
    {
        const std::lock_guard lock(mutex_);
        // Ranges that arrive while the thread is busy merge: 0-65536 and then 65536-131072 become
        // one call for 0-131072. Callers must therefore pass adjoining ranges in rising order.
        if (from_ == to_) from_ = from;
        to_ = to;
    }
    wake_.notify_one();
}

void BackgroundWriteback::stop() noexcept {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        // The thread drains the pending range before it ends, and after the join nothing uses the
        // descriptor.
        thread_.join();
    }
    fd_ = -1;
}

void BackgroundWriteback::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || from_ != to_; });
        if (from_ == to_) return;  // stopping, nothing left
        const std::uint64_t from = std::exchange(from_, to_);
        const std::uint64_t to = to_;
        // Unlocked during the system call, so that start() never waits for the disk.
        lock.unlock();
        start_writeback(fd_, from, to);
        lock.lock();
    }
}

}  // namespace velos
