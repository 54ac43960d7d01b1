#include "staged_writer.h"

#include <cerrno>
#include <system_error>

#include "velos/background_writeback.h"

namespace velencode {

namespace {

constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;

}  // namespace

StagedWriter::~StagedWriter() {
    if (thread_.joinable()) {
        pipe_->stop();
        thread_.join();
    }
}

velos::Status StagedWriter::open(const char* path, std::uint64_t expected_size) {
    // A file of the expected size that fits in one buffer starts no thread.
    pipe_.emplace(kPipeBlocks, block_size_for(expected_size));
    return file_.open(path);
}

std::span<char> StagedWriter::room() {
    if (current_ == nullptr && pipe_) current_ = pipe_->free_block();
    if (current_ == nullptr) return {};
    return {current_->bytes.get() + current_->size, current_->capacity - current_->size};
}

bool StagedWriter::took(std::size_t size) {
    current_->size += size;
    if (current_->size == current_->capacity) {
        // The thread starts with the first full buffer: a file that fits in
        // one is written at the commit, without one.
        if (!started_thread_) start_thread();
        hand_on_current();
    }
    return write_error() == 0;
}

velos::Status StagedWriter::commit() {
    hand_on_current();
    if (thread_.joinable()) {
        pipe_->finish();
        thread_.join();
    }
    if (const int error = write_error(); error != 0) return velos::Status::failure(error, "Writing failed");
    return file_.commit();
}

void StagedWriter::start_thread() {
    started_thread_ = true;
    try {
        thread_ = std::thread(&StagedWriter::run, this);
    } catch (const std::system_error&) {
        // No thread to spare: the caller writes each buffer itself.
    }
}

void StagedWriter::hand_on_current() {
    if (current_ == nullptr || current_->size == 0) return;
    if (thread_.joinable()) {
        pipe_->hand_on(current_);
        current_ = nullptr;
        return;
    }
    if (write_error() == 0) write_out(*current_);
    current_->size = 0;
}

void StagedWriter::run() {
    while (Block* block = pipe_->full_block()) {
        // After a failure the rest is only given back: the file is dropped.
        if (write_error() == 0) write_out(*block);
        pipe_->give_back(block);
    }
}

void StagedWriter::write_out(const Block& block) {
    if (const velos::Status wrote = file_.write(block.bytes.get(), block.size); !wrote.ok()) {
        error_.store(wrote.error() != 0 ? wrote.error() : EIO, std::memory_order_release);
        return;
    }
    written_ += block.size;
    if (written_ - started_ >= kWritebackStep) {
        velos::start_writeback(file_.fd(), started_, written_);
        started_ = written_;
    }
}

}  // namespace velencode
