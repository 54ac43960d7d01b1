#include "verify/record_io.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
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
      buffer_(record_length + 2, buffer_size),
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
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // a hint only
    buffer_.make_for(static_cast<std::uint64_t>(st.st_size));
    fd_ = fd;
    begin_ = end_ = checked_end_ = 0;
    eof_ = false;
    status_ = kStatusOk;
    fault_ = RecordFault::none;
    fault_length_ = 0;
    record_ = {};
    line_ = {};
    return kStatusOk;
}

ReadResult RecordReader::record_fault(RecordFault fault, std::size_t length) {
    status_ = kStatusOther;
    fault_ = fault;
    fault_length_ = length;
    return ReadResult::failure;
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

ReadResult RecordReader::next_line() {
    if (fd_ < 0) {
        status_ = kStatusOther;
        return ReadResult::failure;
    }
    line_ = {};
    for (;;) {
        check_whole_lines();
        if (begin_ < checked_end_) return next();
        if (const std::optional<ReadResult> taken = take_buffered_line()) return *taken;
        if (!fill()) return ReadResult::failure;
    }
}

std::optional<ReadResult> RecordReader::take_buffered_line() {
    const std::size_t window = length_ + 2;  // record, CR, LF
    const std::size_t avail = end_ - begin_;
    char* start = buffer_.data() + begin_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', std::min(avail, window)));
    if (lf != nullptr) return take_line(start, lf);
    if (avail >= window) return record_fault(RecordFault::too_long, 0);  // no line end within a record
    if (eof_) return avail == 0 ? ReadResult::end : take_last_line(start, avail);
    return std::nullopt;
}

ReadResult RecordReader::take_line(char* start, const char* lf) {
    auto line = static_cast<std::size_t>(lf - start);
    begin_ += line + 1;
    if (line > 0 && start[line - 1] == '\r') --line;
    if (line > length_) return record_fault(RecordFault::too_long, line);
    if (line == length_) {
        record_ = {start, length_};
        if (lf == start + length_ + 1) line_ = {start, length_ + 2};
        return ReadResult::record;
    }
    std::memcpy(padded_.data(), start, line);
    std::fill(padded_.begin() + static_cast<std::ptrdiff_t>(line), padded_.end(), ' ');
    record_ = {padded_.data(), length_};
    return ReadResult::record;
}

ReadResult RecordReader::take_last_line(const char* start, std::size_t size) {
    begin_ = end_;
    if (start[size - 1] == '\r') --size;
    if (size != length_) return record_fault(size < length_ ? RecordFault::cut_short : RecordFault::too_long, size);
    record_ = {start, length_};
    return ReadResult::record;
}

// ---- writing --------------------------------------------------------------

namespace {

// Writeback is started for every stretch of this size.
constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;

// The blanks after a record of a longer output record, and its line end.
constexpr std::size_t kMaxPad = 75;
constexpr auto kPadLine = [] {
    std::array<char, kMaxPad + 2> line{};
    for (std::size_t i = 0; i < kMaxPad; ++i) line[i] = ' ';
    line[kMaxPad] = '\r';
    line[kMaxPad + 1] = '\n';
    return line;
}();

// Whether a rename could put a new file in place of `path`: nothing there, or
// a file that may be written (a read-only file is kept, as its owner meant).
FileStatus replaceable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? kStatusOk : status_of_errno(errno);
    if (!S_ISREG(st.st_mode)) return kStatusOther;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
        return kStatusNoPermission;
    return kStatusOk;
}

// Whether reserving a file's space up front costs less than allocating it as
// it is written: so on a disk file system, which only marks the blocks, but
// not in memory (tmpfs), where every reserved page is zeroed before the
// records are copied over it.
bool reserving_is_cheap(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type != TMPFS_MAGIC && fs.f_type != HUGETLBFS_MAGIC;
}

}  // namespace

RecordWriter::RecordWriter(std::size_t buffer_size) : buffer_(1024, buffer_size) {}

RecordWriter::~RecordWriter() {
    abandon();
}

FileStatus RecordWriter::open(const std::string& path, std::uint64_t expected_size) {
    abandon();
    if (const FileStatus target = replaceable(path); !target.ok()) return status_ = target;
    // A leftover carries its owner's name; one that stays is harmless.
    (void)velos::remove_stale_staged_files(
        std::filesystem::path(path).parent_path().string());  // a killed run's output
    if (const velos::Status opened = file_.open(path); !opened.ok()) return status_ = status_of_errno(opened.error());
    // Room for the output of a small file at once; a MiB for an unknown size.
    buffer_.make_for(expected_size > 0 ? expected_size + expected_size / 4 : buffer_.limit());
    used_ = 0;
    written_ = 0;
    writeback_from_ = 0;
    writeback_.begin(file_.fd());
    // Space taken in one go is cheaper than block by block; a file system
    // that cannot reserve it just allocates as the records come.
    reserved_ = expected_size > 0 && reserving_is_cheap(file_.fd()) &&
                        ::fallocate(file_.fd(), 0, 0, static_cast<off_t>(expected_size)) == 0
                    ? expected_size
                    : 0;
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
        const ssize_t n = write_chunk(first);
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
    if (status_.ok()) start_writeback();
    return status_.ok();
}

ssize_t RecordWriter::write_chunk(std::size_t first) {
    // Up to the next chunk boundary of the file, cutting a piece that crosses it.
    std::size_t budget = kWriteChunk - static_cast<std::size_t>(written_ % kWriteChunk);
    std::size_t end = first;
    const std::size_t last = std::min(pieces_.size(), first + IOV_MAX);
    while (end < last && pieces_[end].iov_len <= budget) budget -= pieces_[end++].iov_len;
    if (end == last || budget == 0) return ::writev(file_.fd(), pieces_.data() + first, static_cast<int>(end - first));
    const std::size_t whole = std::exchange(pieces_[end].iov_len, budget);
    const ssize_t n = ::writev(file_.fd(), pieces_.data() + first, static_cast<int>(end - first + 1));
    pieces_[end].iov_len = whole;
    return n;
}

void RecordWriter::start_writeback() {
    if (written_ - writeback_from_ < kWritebackStep) return;
    writeback_.start(writeback_from_, written_);
    writeback_from_ = written_;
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

std::span<char> RecordWriter::edit(const RecordReader& reader, std::size_t pad) {
    const std::span<const char> record = reader.record();
    edited_line_ = reader.line_in_place();
    edited_pad_ = pad;
    if (!edited_line_.empty()) return edited_line_.first(record.size());
    char* out = add(record.size() + pad);
    if (out == nullptr) return {};
    std::memcpy(out, record.data(), record.size());
    std::memset(out + record.size(), ' ', pad);
    return {out, record.size()};
}

bool RecordWriter::write_edited() {
    const std::span<char> line = std::exchange(edited_line_, {});
    if (line.empty()) return status_.ok();  // built in the buffer, already queued
    if (edited_pad_ == 0) return add_from(line.data(), line.size());
    return add_from(line.data(), line.size() - 2) && add_from(kPadLine.data() + kMaxPad - edited_pad_, edited_pad_ + 2);
}

FileStatus RecordWriter::commit() {
    if (!is_open()) return kStatusOther;
    bool ok = status_.ok() && flush();
    if (ok && reserved_ > written_ && ::ftruncate(file_.fd(), static_cast<off_t>(written_)) != 0) {
        status_ = status_of_errno(errno);
        ok = false;
    }
    writeback_.stop();
    if (ok) {
        const velos::Status committed = file_.commit(true, velos::StagedFile::Sync::to_disk);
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
    writeback_.stop();
    file_.abandon();
    pieces_.clear();
    used_ = 0;
    status_ = kStatusOk;
}

}  // namespace velxfr::fileaud
