// Starting writeback of a file being written, so that the sync before its
// rename has little left to wait for: in the caller (start_writeback), or on
// a thread of its own (BackgroundWriteback).
//
// Handing dirty pages to the disk (sync_file_range) walks and submits them in
// the calling thread; done beside the writer, the writer only copies while
// the disk catches up.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velos {

// Asks the kernel to start writing [from, to) of fd to the disk, without
// waiting for it. A hint: the pages are written back in any case.
void start_writeback(int fd, std::uint64_t from, std::uint64_t to) noexcept;

class BackgroundWriteback {
public:
    BackgroundWriteback() = default;
    BackgroundWriteback(const BackgroundWriteback&) = delete;
    BackgroundWriteback& operator=(const BackgroundWriteback&) = delete;
    ~BackgroundWriteback() { stop(); }

    // Takes `fd`; the thread starts with the first start(), so a file too
    // small to need writeback runs none. Without one, start() is done in the
    // caller.
    void begin(int fd) noexcept;
    // Writeback of [from, to) is started soon; never waits for the disk.
    void start(std::uint64_t from, std::uint64_t to) noexcept;
    // Waits for the thread to finish what it was given; `fd` may then close.
    void stop() noexcept;

private:
    void run();

    int fd_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t from_ = 0;  // the range not yet handed on
    std::uint64_t to_ = 0;
    bool stopping_ = false;
    bool tried_thread_ = false;
    std::thread thread_;
};

}  // namespace velos
