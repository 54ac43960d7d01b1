// A source file read ahead by a thread of its own, a buffer at a time, so
// that the caller works on one stretch while the next is read. A file that
// fits in one buffer, or one read where no thread can be started, is read by
// the caller itself.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <thread>

#include "block_pipe.h"

namespace velencode {

class ReadAhead {
public:
    // Bytes read into the buffer (0 at the end), -1 on a read error.
    using Read = std::function<ssize_t(char* buffer, std::size_t size)>;

    // Starts reading a file of about `size` bytes.
    ReadAhead(Read read, std::uint64_t size);
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();  // stops reading

    // The next stretch of the file, valid until the next call; empty at the
    // end. False on a read error.
    [[nodiscard]] bool next(std::span<const char>& stretch);

private:
    void run();

    Read read_;
    BlockPipe pipe_;
    Block* held_ = nullptr;  // the stretch the caller has
    std::thread thread_;
};

}  // namespace velencode
