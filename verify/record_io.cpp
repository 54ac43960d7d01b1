#include "verify/record_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace velxfr::fileaud {

FileStatus status_of_errno(int error) noexcept {
    switch (error) {
        case 0:
            return kStatusOk;
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
            return kStatusNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kStatusNoPermission;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kStatusNoSpace;
        default:
            return kStatusOther;
    }
}

// ---- reading --------------------------------------------------------------

RecordReader::RecordReader(std::size_t record_length, std::size_t buffer_size)
    : length_(record_length),
      // Room for at least one whole line (record, CR, LF) after compaction.
      buffer_(std::max(buffer_size, record_length + 2)),
      padded_(record_length, ' ') {}

RecordReader::~RecordReader() { close(); }

FileStatus RecordReader::open(const std::string& path) {
    close();
    // O_NONBLOCK: a FIFO named as the data file must not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return status_of_errno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kStatusOther;
    }
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    fd_ = fd;
    begin_ = end_ = 0;
    eof_ = false;
    status_ = kStatusOk;
    record_ = {};
    return kStatusOk;
}

void RecordReader::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

bool RecordReader::fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return true;
        }
        if (errno == EINTR) continue;
        status_ = status_of_errno(errno);
        return false;
    }
}

ReadResult RecordReader::next() {
    if (fd_ < 0) {
        status_ = kStatusOther;
        return ReadResult::failure;
    }
    const std::size_t window = length_ + 2;  // record, CR, LF
    for (;;) {
        const std::size_t avail = end_ - begin_;
        const char* start = buffer_.data() + begin_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', std::min(avail, window)));
        std::size_t line = 0;
        if (lf != nullptr) {
            line = static_cast<std::size_t>(lf - start);
            begin_ += line + 1;
        } else if (avail >= window) {
            status_ = kStatusOther;  // a line longer than a record
            return ReadResult::failure;
        } else if (!eof_) {
            if (!fill()) return ReadResult::failure;
            continue;
        } else if (avail == 0) {
            return ReadResult::end;
        } else {
            // The last line has no line end: it must hold a whole record.
            line = avail;
            begin_ = end_;
            if (start[line - 1] == '\r') --line;
            if (line != length_) {
                status_ = kStatusOther;
                return ReadResult::failure;
            }
            record_ = {start, length_};
            return ReadResult::record;
        }
        if (line > 0 && start[line - 1] == '\r') --line;
        if (line > length_) {
            status_ = kStatusOther;
            return ReadResult::failure;
        }
        if (line == length_) {
            record_ = {start, length_};
        } else {
            std::memcpy(padded_.data(), start, line);
            std::fill(padded_.begin() + static_cast<std::ptrdiff_t>(line), padded_.end(), ' ');
            record_ = {padded_.data(), length_};
        }
        return ReadResult::record;
    }
}

// ---- writing --------------------------------------------------------------

RecordWriter::RecordWriter(std::size_t buffer_size) : buffer_(std::max<std::size_t>(buffer_size, 1024)) {}

FileStatus RecordWriter::open(const std::string& path) {
    abandon();
    const velos::Status s = file_.open(path);
    if (!s.ok()) return status_of_errno(s.error());
    open_ = true;
    used_ = 0;
    return kStatusOk;
}

FileStatus RecordWriter::flush() {
    if (used_ == 0) return kStatusOk;
    const velos::Status s = file_.write(buffer_.data(), used_);
    used_ = 0;
    return s.ok() ? kStatusOk : status_of_errno(s.error());
}

FileStatus RecordWriter::write(std::span<const char> record, std::size_t pad) {
    if (!open_) return kStatusOther;
    const std::size_t size = record.size() + pad + 2;
    if (size > buffer_.size()) return kStatusOther;
    if (used_ + size > buffer_.size()) {
        const FileStatus s = flush();
        if (!s.ok()) return s;
    }
    char* out = buffer_.data() + used_;
    std::memcpy(out, record.data(), record.size());
    std::memset(out + record.size(), ' ', pad);
    out[record.size() + pad] = '\r';
    out[record.size() + pad + 1] = '\n';
    used_ += size;
    return kStatusOk;
}

FileStatus RecordWriter::commit() {
    if (!open_) return kStatusOther;
    FileStatus s = flush();
    if (s.ok()) {
        const velos::Status c = file_.commit(true);
        if (!c.ok()) s = status_of_errno(c.error());
    }
    if (!s.ok()) file_.abandon();
    open_ = false;
    return s;
}

void RecordWriter::abandon() {
    file_.abandon();
    open_ = false;
    used_ = 0;
}

}  // namespace velxfr::fileaud
