// A few buffers of one size handed between two threads: one side fills a
// free buffer and hands it on, the other takes the full ones in order and
// gives them back. Each side waits only for the other, never longer than
// the other side takes to hand on or give back one buffer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace velencode {

// Four buffers of up to a MiB each: fewer calls than zstd's own 128 KiB, and
// enough for one side to run ahead of the other when that stalls a moment.
inline constexpr std::size_t kPipeBlocks = 4;
inline constexpr std::size_t kMaxBlockSize = std::size_t{1} << 20;

// A buffer size for a file of about `expected` bytes: one byte more, so
// that it fits in one buffer, up to kMaxBlockSize.
inline std::size_t block_size_for(std::uint64_t expected) {
    return static_cast<std::size_t>(expected < kMaxBlockSize - 1 ? expected : kMaxBlockSize - 1) + 1;
}

struct Block {
    // Left uninitialised: a small file touches only the pages it fills.
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;  // bytes in use
    bool failed = false;   // the filling side could not fill it (a read error)
};

class BlockPipe {
public:
    BlockPipe(std::size_t count, std::size_t block_size);
    BlockPipe(const BlockPipe&) = delete;
    BlockPipe& operator=(const BlockPipe&) = delete;
    ~BlockPipe() = default;

    // A free block to fill (size 0); nullptr once stopped.
    [[nodiscard]] Block* free_block();
    // A filled block, to the other side in order.
    void hand_on(Block* block);
    // No more blocks will be handed on: the taking side drains what came.
    void finish();

    // The next filled block; nullptr when finished and drained, or stopped.
    [[nodiscard]] Block* full_block();
    void give_back(Block* block);

    // Both sides stop waiting: free_block() and full_block() return nullptr.
    void stop();

private:
    // Changes what the two sides share under the lock, then wakes the other.
    template <class Change>
    void change(Change apply) {
        {
            const std::lock_guard lock(mutex_);
            apply();
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Block> blocks_;
    std::deque<Block*> free_;
    std::deque<Block*> full_;
    bool finished_ = false;
    bool stopped_ = false;
};

}  // namespace velencode
