/*
 * Passes buffers between a filling and a taking thread through two queues, free and full, under
 * one lock and one condition. The blocks live in a vector that never grows, so the queued pointers
 * stay valid.
 */
#include "block_pipe.h"

namespace velencode {

BlockPipe::BlockPipe(std::size_t count, std::size_t block_size) : blocks_(count) {
    for (Block& b : blocks_) {
        b.capacity = block_size;
        free_.push_back(&b);
    }
}

Block* BlockPipe::free_block() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
    if (stopped_) return nullptr;
    Block* b = free_.front();
    free_.pop_front();
    // The block is in neither queue now, so it can be allocated without holding up the other side.
    lock.unlock();
    // Made when first needed: a small file uses one.
    if (!b->bytes) b->bytes.reset(new char[b->capacity]);  // NOLINT(cppcoreguidelines-owning-memory): not zeroed
    b->size = 0;
    b->failed = false;
    return b;
}

void BlockPipe::hand_on(Block* block) {
    change([&] { full_.push_back(block); });
}

void BlockPipe::finish() {
    change([&] { finished_ = true; });
}

Block* BlockPipe::full_block() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || finished_ || !full_.empty(); });
    // Finishing alone doesn't end the taking: blocks still queued are handed out first.
    if (stopped_ || full_.empty()) return nullptr;
    Block* b = full_.front();
    full_.pop_front();
    return b;
}

void BlockPipe::give_back(Block* block) {
    change([&] { free_.push_back(block); });
}

void BlockPipe::stop() {
    change([&] { stopped_ = true; });
}

}  // namespace velencode
