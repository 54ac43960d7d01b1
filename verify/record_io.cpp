/*
 * Reads a data file as fixed-length records and writes records to a staged file that replaces the
 * target on commit. The reader hands out spans into its own buffer where it can and copies a
 * record only to pad it with blanks. The writer queues pieces of memory and sends them out
 * together in flush(). A record to be changed goes through edit() and then write_edited(), before
 * the reader moves on. After a failure the writer keeps its first error and refuses more records
 * until it is opened again or abandoned.
 */
#include "verify/record_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

namespace velxfr::fileaud {

// Folds system errors into the few statuses the messages know: a read-only file system counts as
// no permission, and an exceeded quota or file size limit as no space.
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
    // Opened without waiting: a FIFO named as the data file must not hang the open.
    if (const velos::Status opened = file_.open_for_reading(path); !opened.ok()) return status_of_errno(opened.error());
    velos::FileInfo info;
    // A folder, FIFO or device is turned away here, after the open, so that the check applies to
    // the very file that was opened.
    if (!file_.info(info).ok() || !info.regular) {
        file_.discard();
        return kStatusOther;
    }
    file_.advise_sequential();
    buffer_.make_for(info.size);
    // The offsets keep begin_ <= end_: unread bytes lie between them, and whole lines already
    // checked lie before checked_end_.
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
    file_.discard();  // read only: nothing to lose
}

// Moves the unread rest to the front and reads behind it, so spans handed out earlier no longer
// hold afterwards. The hook runs first, while they still do.
bool RecordReader::fill() {
    if (on_refill_) on_refill_();
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // The old mark refers to offsets from before the move; zero makes next_line check again.
    checked_end_ = 0;
    std::size_t n = 0;
    if (const velos::Status read = file_.read(buffer_.data() + end_, buffer_.size() - end_, n); !read.ok()) {
        status_ = status_of_errno(read.error());
        return false;
    }
    end_ += n;
    // Zero bytes mean the end of the file only because the read had room: fill() is called with
    // less than one line buffered, and the buffer holds at least one.
    if (n == 0) eof_ = true;
    return true;
}

// Finds how many lines from begin_ on have exactly the full length and end in CR LF, so they can
// be handed out without a search for each line end. With 450-character records a line takes 452
// bytes, and one stretch covers up to 144 lines. If the first line doesn't fit the pattern,
// checked_end_ equals begin_ and the slower path takes it.
void RecordReader::check_whole_lines() {
    // A stretch of some 64 KiB is checked while it is in the cache anyway.
    const std::size_t window = length_ + 2;
    const std::size_t limit = std::min(end_, begin_ + std::max<std::size_t>(window, std::size_t{64} << 10));
    std::size_t at = begin_;
    while (limit - at >= window) {
        const char* start = buffer_.data() + at;
        // The search for an earlier LF matters: a short line followed by another could have CR LF
        // at the right place by chance and be taken for one record.
        if (start[length_] != '\r' || start[length_ + 1] != '\n' || std::memchr(start, '\n', length_) != nullptr) break;
        at += window;
    }
    checked_end_ = at;
}

ReadResult RecordReader::next_line() {
    if (!file_.is_open()) {
        status_ = kStatusOther;
        return ReadResult::failure;
    }
    // Cleared so that a record without an in-place line doesn't inherit the one before it.
    line_ = {};
    // Ends because a refill adds bytes, marks the end of the file or fails, and once the end is
    // marked take_buffered_line returns a result.
    for (;;) {
        check_whole_lines();
        if (begin_ < checked_end_) return next();
        if (const std::optional<ReadResult> taken = take_buffered_line()) return *taken;
        if (!fill()) return ReadResult::failure;
    }
}

// Returns nothing only when the buffered bytes hold no line end, are fewer than a full line and
// more may follow; the caller then refills.
std::optional<ReadResult> RecordReader::take_buffered_line() {
    const std::size_t window = length_ + 2;  // record, CR, LF
    const std::size_t avail = end_ - begin_;
    char* start = buffer_.data() + begin_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', std::min(avail, window)));
    if (lf != nullptr) return take_line(start, lf);
    // Length 0 stands for "not known", since the line's end was never seen.
    if (avail >= window) return record_fault(RecordFault::too_long, 0);  // no line end within a record
    if (eof_) return avail == 0 ? ReadResult::end : take_last_line(start, avail);
    return std::nullopt;
}

// For 450-character records, an LF at offset 451 after a CR gives a full record that can be edited
// in place. An LF at offset 450 gives a full record without line_, as there is no CR LF to reuse.
// An LF at 451 without a CR makes 451 characters, which is too long.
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
    // Short lines are padded with blanks in a buffer of their own, which the next short line
    // overwrites. An empty line becomes a record of blanks.
    std::memcpy(padded_.data(), start, line);
    std::fill(padded_.begin() + static_cast<std::ptrdiff_t>(line), padded_.end(), ' ');
    record_ = {padded_.data(), length_};
    return ReadResult::record;
}

// Here a short line is a fault, not padded as in take_line: without a line end it can't be told
// from a file cut off in the middle. The caller passes at least one character, so looking at the
// last one is valid.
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
// The line end stands last, so a shorter pad is simply the tail of this line. A pad above kMaxPad
// would start before the array.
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
    velos::FileInfo info;
    if (const velos::Status s = velos::file_info(path, info); !s.ok())
        return s.error() == ENOENT ? kStatusOk : status_of_errno(s.error());
    if (!info.regular) return kStatusOther;
    // The mode bits are tested too because the system lets a superuser write to a file that has no
    // write bit set.
    if ((info.permissions & 0222) == 0 || !velos::can_write(path)) return kStatusNoPermission;
    return kStatusOk;
}

}  // namespace

RecordWriter::RecordWriter(std::size_t buffer_size) : buffer_(1024, buffer_size) {}

RecordWriter::~RecordWriter() {
    abandon();
}

// An earlier output is dropped first, and the target is checked before anything is created, so a
// target that can't be replaced fails before records are processed. Failures stay in status_,
// which makes later calls to add() refuse.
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
    reserved_ = file_.reserve_space(expected_size) ? expected_size : 0;
    return status_ = kStatusOk;
}

// Sends out all queued pieces, in as many writes as it takes. On failure too the queue and buffer
// are emptied together, because pieces may point into the buffer.
bool RecordWriter::flush() {
    if (!is_open() || !status_.ok()) {
        pieces_.clear();
        used_ = 0;
        return false;
    }
    std::size_t first = 0;
    while (first < pieces_.size()) {
        std::size_t n = 0;
        if (const velos::Status wrote = write_chunk(first, n); !wrote.ok()) {
            status_ = status_of_errno(wrote.error());
            break;
        }
        written_ += n;
        // Step over what went out; a short write leaves part of a piece.
        std::size_t left = n;
        while (first < pieces_.size() && left >= pieces_[first].size) left -= pieces_[first++].size;
        // If 600 bytes of two 452-byte pieces went out, the first is passed and 148 remain, so the
        // second starts 148 bytes further on with 304 left.
        if (left > 0) {
            pieces_[first].data += left;
            pieces_[first].size -= left;
        }
    }
    pieces_.clear();
    used_ = 0;
    if (status_.ok()) start_writeback();
    return status_.ok();
}

// Ends a write on a chunk boundary of the file where the queue reaches that far. The budget is
// counted from written_, so after a short write the next one aims at the same boundary.
velos::Status RecordWriter::write_chunk(std::size_t first, std::size_t& written) {
    // Up to the next chunk boundary of the file, cutting a piece that crosses it.
    std::size_t budget = kWriteChunk - static_cast<std::size_t>(written_ % kWriteChunk);
    std::size_t end = first;
    const std::size_t last = std::min(pieces_.size(), first + velos::kMaxWritePieces);
    while (end < last && pieces_[end].size <= budget) budget -= pieces_[end++].size;
    if (end == last || budget == 0)
        return velos::write_pieces(file_.fd(), pieces_.data() + first, end - first, written);
    // With 500 bytes left to the boundary and pieces of 452, the first goes whole and the second
    // is cut to 48. Its full size is put back after the write, because flush() steps through the
    // queue by full sizes and sends the rest next.
    const std::size_t whole = std::exchange(pieces_[end].size, budget);
    velos::Status wrote = velos::write_pieces(file_.fd(), pieces_.data() + first, end - first + 1, written);
    pieces_[end].size = whole;
    return wrote;
}

// Waits until 8 MiB have gathered since the last start, then covers exactly the bytes written
// since.
void RecordWriter::start_writeback() {
    if (written_ - writeback_from_ < kWritebackStep) return;
    writeback_.start(writeback_from_, written_);
    writeback_from_ = written_;
}

// Reserves room for a record and its CR LF and queues it before its characters are there. The
// caller must fill them in before the next call, which may flush. Returns null after an error, or
// for a record larger than the whole buffer.
char* RecordWriter::add(std::size_t size) {
    const std::size_t need = size + 2;
    if (!is_open() || !status_.ok() || need > buffer_.size()) {
        if (status_.ok()) status_ = kStatusOther;
        return nullptr;
    }
    // A flush empties the buffer and the queue, so the record then fits.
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

// Gives the caller the record's characters to change. A full line still in the reader's buffer is
// edited there and queued later by write_edited(); other records are copied into the writer's
// buffer and queued at once. An empty span means failure.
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
    // Taking the span out leaves it empty, so a second call can't queue the line twice.
    const std::span<char> line = std::exchange(edited_line_, {});
    if (line.empty()) return status_.ok();  // built in the buffer, already queued
    if (edited_pad_ == 0) return add_from(line.data(), line.size());
    // The line's own CR LF is left off and comes back after the blanks: 450 characters, then 75
    // blanks and CR LF, make 527 bytes, the same as the copied path gives.
    return add_from(line.data(), line.size() - 2) && add_from(kPadLine.data() + kMaxPad - edited_pad_, edited_pad_ + 2);
}

FileStatus RecordWriter::commit() {
    if (!is_open()) return kStatusOther;
    bool ok = status_.ok() && flush();
    // Space reserved beyond the last byte written must go before the file takes the target's
    // place, or it could keep a tail that was never written.
    if (ok && reserved_ > written_) {
        if (const velos::Status cut = file_.truncate(written_); !cut.ok()) {
            status_ = status_of_errno(cut.error());
            ok = false;
        }
    }
    // Writeback works on the same descriptor, so it stops before the file is committed or
    // abandoned.
    writeback_.stop();
    if (ok) {
        const velos::Status committed = file_.commit(true, velos::StagedFile::Sync::to_disk);
        if (!committed.ok()) {
            status_ = status_of_errno(committed.error());
            ok = false;
        }
    }
    if (!ok) {
        // Saved first, because abandon() resets status_ to ok and the cause would be lost.
        const FileStatus failed = status_;
        abandon();
        return failed;
    }
    return kStatusOk;
}

// Drops the staged output and leaves the writer ready for another open(). It also runs from the
// destructor, so an output that was never committed doesn't replace the target.
void RecordWriter::abandon() {
    writeback_.stop();
    file_.abandon();
    pieces_.clear();
    used_ = 0;
    status_ = kStatusOk;
}

}  // namespace velxfr::fileaud
