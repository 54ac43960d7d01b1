#include "verify/record_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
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

RecordReader::~RecordReader() {
    close();
}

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
    begin_ = end_ = checked_end_ = 0;
    eof_ = false;
    status_ = kStatusOk;
    record_ = {};
    line_ = {};
    return kStatusOk;
}

void RecordReader::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

bool RecordReader::fill() {
    if (on_refill_) on_refill_();
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    checked_end_ = 0;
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

void RecordReader::check_whole_lines() {
    // A stretch of some 64 KiB is checked while it is in the cache anyway.
    const std::size_t window = length_ + 2;
    const std::size_t limit = std::min(end_, begin_ + std::max<std::size_t>(window, std::size_t{64} << 10));
    std::size_t at = begin_;
    while (limit - at >= window) {
        const char* start = buffer_.data() + at;
        if (start[length_] != '\r' || start[length_ + 1] != '\n' || std::memchr(start, '\n', length_) != nullptr) break;
        at += window;
    }
    checked_end_ = at;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): split with the record reader rework
ReadResult RecordReader::next_line() {
    if (fd_ < 0) {
        status_ = kStatusOther;
        return ReadResult::failure;
    }
    const std::size_t window = length_ + 2;  // record, CR, LF
    line_ = {};
    for (;;) {
        check_whole_lines();
        if (begin_ < checked_end_) return next();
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
            if (lf == start + length_ + 1) line_ = {buffer_.data() + (start - buffer_.data()), window};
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

RecordWriter::~RecordWriter() {
    abandon();
}

FileStatus RecordWriter::open(const std::string& path, std::uint64_t expected_size) {
    abandon();
    (void)velos::remove_stale_staged_files(
        std::filesystem::path(path).parent_path().string());  // a killed run's output
    if (const velos::Status opened = file_.open(path); !opened.ok()) return status_ = status_of_errno(opened.error());
    used_ = 0;
    written_ = 0;
    // Space taken in one go is cheaper than block by block; a file system
    // that cannot reserve it just allocates as the records come.
    reserved_ =
        expected_size > 0 && ::fallocate(file_.fd(), 0, 0, static_cast<off_t>(expected_size)) == 0 ? expected_size : 0;
    return status_ = kStatusOk;
}

bool RecordWriter::flush() {
    if (!is_open() || !status_.ok()) {
        pieces_.clear();
        used_ = 0;
        return false;
    }
    std::size_t first = 0;
    while (first < pieces_.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(pieces_.size() - first, IOV_MAX));
        const ssize_t n = ::writev(file_.fd(), pieces_.data() + first, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            status_ = status_of_errno(errno);
            break;
        }
        written_ += static_cast<std::uint64_t>(n);
        // Step over what went out; a short write leaves part of a piece.
        auto left = static_cast<std::size_t>(n);
        while (first < pieces_.size() && left >= pieces_[first].iov_len) left -= pieces_[first++].iov_len;
        if (left > 0) {
            pieces_[first].iov_base = static_cast<char*>(pieces_[first].iov_base) + left;
            pieces_[first].iov_len -= left;
        }
    }
    pieces_.clear();
    used_ = 0;
    return status_.ok();
}

char* RecordWriter::add(std::size_t size) {
    const std::size_t need = size + 2;
    if (!is_open() || !status_.ok() || need > buffer_.size()) {
        if (status_.ok()) status_ = kStatusOther;
        return nullptr;
    }
    if ((used_ + need > buffer_.size() || pieces_.size() >= kMaxPieces) && !flush()) return nullptr;
    char* out = buffer_.data() + used_;
    out[size] = '\r';
    out[size + 1] = '\n';
    used_ += need;
    queue(out, need);
    return out;
}

FileStatus RecordWriter::write(std::span<const char> record, std::size_t pad) {
    char* out = add(record.size() + pad);
    if (out == nullptr) return status_;
    std::memcpy(out, record.data(), record.size());
    std::memset(out + record.size(), ' ', pad);
    return kStatusOk;
}

FileStatus RecordWriter::commit(bool durable) {
    if (!is_open()) return kStatusOther;
    bool ok = status_.ok() && flush();
    if (ok && reserved_ > written_ && ::ftruncate(file_.fd(), static_cast<off_t>(written_)) != 0) {
        status_ = status_of_errno(errno);
        ok = false;
    }
    if (ok) {
        const velos::Status committed =
            file_.commit(true, durable ? velos::StagedFile::Sync::to_disk : velos::StagedFile::Sync::cache_only);
        if (!committed.ok()) {
            status_ = status_of_errno(committed.error());
            ok = false;
        }
    }
    if (!ok) {
        const FileStatus failed = status_;
        abandon();
        return failed;
    }
    return kStatusOk;
}

void RecordWriter::abandon() {
    file_.abandon();
    pieces_.clear();
    used_ = 0;
    status_ = kStatusOk;
}

}  // namespace velxfr::fileaud
