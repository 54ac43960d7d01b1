#include "velos/open_file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace velos {

Status OpenFile::open_with(const std::string& path, int flags) {
    discard();
    path_ = path;
    do {
        fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return Status::failure(errno, "open " + path);
    return {};
}

Status OpenFile::open_for_reading(const std::string& path) {
    // O_NOCTTY: a terminal named as the file never becomes ours.
    return open_with(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
}

Status OpenFile::open_for_writing(const std::string& path) {
    return open_with(path, O_WRONLY);
}

Status OpenFile::open_for_appending(const std::string& path) {
    // O_NONBLOCK: a FIFO in the log's place must not hang the run.
    return open_with(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK);
}

Status OpenFile::create_new(const std::string& path) {
    return open_with(path, O_WRONLY | O_CREAT | O_EXCL);
}

Status OpenFile::info(FileInfo& out) const {
    if (Status s = descriptor_info(fd_, out); !s) return Status::failure(s.error(), "read " + path_);
    return {};
}

void OpenFile::advise_sequential() noexcept {
    (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);  // a hint only
}

Status OpenFile::read(void* data, std::size_t size, std::size_t& got) {
    got = 0;
    ssize_t n = 0;
    do {
        n = ::read(fd_, data, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Status::failure(errno, "read " + path_);
    got = static_cast<std::size_t>(n);
    return {};
}

Status OpenFile::write_all(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        std::size_t n = 0;
        if (Status s = write_some(fd_, bytes + done, size - done, n); !s)
            return Status::failure(s.error(), "write " + path_);
        if (n == 0) return Status::failure(ENOSPC, "write " + path_);
        done += n;
    }
    return {};
}

Status OpenFile::truncate(std::uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Status::failure(errno, "write " + path_);
    return {};
}

Status OpenFile::sync_to_disk() {
    return velos::sync_to_disk(fd_);
}

Status OpenFile::close() {
    if (fd_ < 0) return {};
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) return Status::failure(errno, "close " + path_);
    return {};
}

void OpenFile::discard() noexcept {
    if (fd_ >= 0) (void)::close(fd_);  // nothing written, or the failure already reported
    fd_ = -1;
}

Status write_some(int fd, const void* data, std::size_t size, std::size_t& written) {
    written = 0;
    ssize_t n = 0;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Status::failure(errno, "write");
    written = static_cast<std::size_t>(n);
    return {};
}

Status sync_to_disk(int fd) {
    if (::fsync(fd) != 0) return Status::failure(errno, "sync");
    return {};
}

}  // namespace velos
