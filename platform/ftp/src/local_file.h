// Local files of a transfer: the source of a put, and the target of a get,
// which is written beside the target under a temporary name and put in
// place only once the transfer is confirmed and the bytes are on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "status.h"
#include "velos/disk_space.h"
#include "velos/staged_file.h"

namespace velftp {

class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    Status open(const std::string& path);
    std::uint64_t size() const { return size_; }
    // Bytes read into buf, 0 at the end.
    Status read(char* buf, std::size_t len, std::size_t& got);

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string path_;
};

// A download must not fill the disk the rest of the system needs: it keeps
// the free space every write of ours keeps.
using velos::leaves_enough_space;

// The target of a get: a velos::StagedFile, so that it is renamed over the
// target only once complete and on disk, and removed otherwise.
class PartialFile {
public:
    Status create(const std::string& target);
    Status write(const char* buf, std::size_t len);
    // Flushes to disk, renames over the target and makes the rename durable.
    Status commit();

private:
    static constexpr std::uint64_t kWritebackStep = 8u << 20;
    // Free space is looked at before the first write and every this much.
    static constexpr std::uint64_t kSpaceStep = 4u << 20;
    Status check_space();
    std::string target_;
    std::uint64_t space_checked_ = 0;
    bool space_known_ = false;
    velos::StagedFile file_;  // abandoned when it goes uncommitted
    std::uint64_t written_ = 0;
    std::uint64_t flushed_ = 0;
};

}  // namespace velftp
