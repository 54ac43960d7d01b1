// One open file, closed when it goes out of scope: the plain reads and
// writes the settings file and the logs make, with EINTR retried and every
// failure a Status. Opens are close-on-exec, so a program started meanwhile
// never holds the file open; a read open does not wait on a FIFO put where a
// file should be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "velos/file_ops.h"
#include "velos/status.h"

namespace velos {

class OpenFile {
public:
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { discard(); }

    // An existing file, for reading only; ENOENT when there is none.
    [[nodiscard]] Status open_for_reading(const std::string& path);
    // An existing file, for writing over its content.
    [[nodiscard]] Status open_for_writing(const std::string& path);
    // A file for adding to its end, created (mode 0666 less the umask) when
    // missing; every write lands at the end, whoever else writes meanwhile.
    [[nodiscard]] Status open_for_appending(const std::string& path);
    // A file that did not exist: EEXIST when the name is taken, so a file
    // another program made meanwhile stays as it is.
    [[nodiscard]] Status create_new(const std::string& path);

    [[nodiscard]] bool is_open() const noexcept { return fd_ >= 0; }
    [[nodiscard]] int fd() const noexcept { return fd_; }

    [[nodiscard]] Status info(FileInfo& out) const;
    // Tells the kernel the file is read from start to end, so it reads ahead.
    void advise_sequential() noexcept;
    // Up to size bytes; got is 0 at the end of the file.
    [[nodiscard]] Status read(void* data, std::size_t size, std::size_t& got);
    // All of data; a write that makes no progress (a full disk) fails with ENOSPC.
    [[nodiscard]] Status write_all(const void* data, std::size_t size);
    [[nodiscard]] Status truncate(std::uint64_t size);
    [[nodiscard]] Status sync_to_disk();
    // Closes the file, reporting what the close found (a late write error).
    [[nodiscard]] Status close();
    // Closes the file, for a file only read or already failed.
    void discard() noexcept;

private:
    [[nodiscard]] Status open_with(const std::string& path, int flags);

    int fd_ = -1;
    std::string path_;
};

// One write of at most size bytes to an open descriptor, EINTR retried:
// written gets how many landed. For code that loops over writes itself.
[[nodiscard]] Status write_some(int fd, const void* data, std::size_t size, std::size_t& written);
// Flushes an open descriptor's data and size to the disk.
[[nodiscard]] Status sync_to_disk(int fd);

}  // namespace velos
