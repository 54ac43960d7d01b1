// The target of an encode or decode: a velos::StagedFile written by a thread
// of its own, so that the caller fills the next buffer while the last one
// goes to the file (from the second buffer on: one is written at the commit). Written stretches are handed to the disk
// every few MiB, so that the sync before the rename finds little left to do. Where no thread can be started the caller
// writes each buffer itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <thread>

#include "block_pipe.h"
#include "velos/staged_file.h"

namespace velencode {

class StagedWriter {
public:
    StagedWriter() = default;
    StagedWriter(const StagedWriter&) = delete;
    StagedWriter& operator=(const StagedWriter&) = delete;
    ~StagedWriter();  // stops the writing thread; an uncommitted file is removed

    // The buffers fit `expected_size` bytes, up to a MiB each.
    [[nodiscard]] velos::Status open(const char* path, std::uint64_t expected_size);
    [[nodiscard]] int fd() const { return file_.fd(); }

    // Free room to write into; empty only once the writer has stopped.
    [[nodiscard]] std::span<char> room();
    // Takes `size` bytes written into room(); false once a write failed.
    [[nodiscard]] bool took(std::size_t size);
    // The errno of the write that failed; 0 while none has.
    [[nodiscard]] int write_error() const { return error_.load(std::memory_order_acquire); }

    // Everything written and synced to disk, then renamed into place.
    [[nodiscard]] velos::Status commit();

private:
    void run();
    void start_thread();
    // Hands the buffer being filled to the writing thread (or writes it).
    void hand_on_current();
    // Writes one buffer out and starts writeback of each full step.
    void write_out(const Block& block);

    velos::StagedFile file_;
    std::optional<BlockPipe> pipe_;
    Block* current_ = nullptr;
    std::thread thread_;
    bool started_thread_ = false;  // tried once
    std::atomic<int> error_{0};
    std::uint64_t written_ = 0;  // the writing side's own
    std::uint64_t started_ = 0;  // writeback has been started up to here
};

}  // namespace velencode
