#include "read_ahead.h"

#include <system_error>
#include <utility>

namespace velencode {

namespace {

// Fills one block; false when it was the last (the end or a read error).
bool fill(const ReadAhead::Read& read, Block& block) {
    const ssize_t n = read(block.bytes.get(), block.capacity);
    block.failed = n < 0;
    block.size = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n > 0;
}

}  // namespace

ReadAhead::ReadAhead(Read read, std::uint64_t size) : read_(std::move(read)), pipe_(kPipeBlocks, block_size_for(size)) {
    if (size < kMaxBlockSize - 1) return;  // one read takes it all: nothing to overlap
    try {
        thread_ = std::thread(&ReadAhead::run, this);
    } catch (const std::system_error&) {
        // No thread to spare: next() reads each stretch itself.
    }
}

ReadAhead::~ReadAhead() {
    if (thread_.joinable()) {
        pipe_.stop();
        thread_.join();
    }
}

void ReadAhead::run() {
    while (Block* block = pipe_.free_block()) {
        const bool more = fill(read_, *block);
        pipe_.hand_on(block);
        if (!more) break;
    }
    pipe_.finish();
}

bool ReadAhead::next(std::span<const char>& stretch) {
    if (!thread_.joinable()) {
        if (held_ == nullptr) held_ = pipe_.free_block();
        if (held_ == nullptr) return false;
        (void)fill(read_, *held_);  // the block's size and failure tell the caller
    } else {
        if (held_ != nullptr) pipe_.give_back(held_);
        held_ = pipe_.full_block();
        if (held_ == nullptr) return false;  // the reader stopped before the end
    }
    stretch = {held_->bytes.get(), held_->size};
    return !held_->failed;
}

}  // namespace velencode
