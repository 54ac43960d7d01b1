// Reading and writing the records of a data file, one record at a time.
//
// RecordReader reads a file of CR LF (or LF) lines through one buffer and
// hands out each record at its full length, a short line padded with blanks.
// RecordWriter collects rewritten records in one buffer and writes them to a
// temporary file that replaces its target only on commit(), synced to disk:
// the engine may delete or replace the input once the rewrite is in place.
//
// Failures carry the two-character file status shown to the user.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velos/background_writeback.h"
#include "velos/gathered_write.h"
#include "velos/open_file.h"
#include "velos/staged_file.h"

namespace velxfr::fileaud {

// The two-character file status of a failed operation.
struct [[nodiscard]] FileStatus {
    char code[2] = {'0', '0'};
    [[nodiscard]] std::string_view text() const { return {code, 2}; }
    [[nodiscard]] bool ok() const { return code[0] == '0' && code[1] == '0'; }
};

inline constexpr FileStatus kStatusOk{{'0', '0'}};
inline constexpr FileStatus kStatusOther{{'3', '0'}};  // any other failure, record faults
inline constexpr FileStatus kStatusNoSpace{{'3', '4'}};
inline constexpr FileStatus kStatusNotFound{{'3', '5'}};
inline constexpr FileStatus kStatusNoPermission{{'3', '7'}};

[[nodiscard]] FileStatus status_of_errno(int error) noexcept;

enum class ReadResult { record, end, failure };

// A buffer of records, made at the first open() no larger than the file
// needs (up to its limit) and left uninitialised: a pass over a few lines
// neither allocates nor clears a whole MiB.
class RecordBuffer {
public:
    RecordBuffer(std::size_t least, std::size_t limit) : least_(least), limit_(std::max(limit, least)) {}
    // Made for a file of about `expected` bytes; kept as it is once made.
    void make_for(std::uint64_t expected) {
        if (bytes_) return;
        size_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(expected + 1, least_, limit_));
        bytes_.reset(new char[size_]);  // NOLINT(cppcoreguidelines-owning-memory): not zeroed on purpose
    }
    [[nodiscard]] char* data() { return bytes_.get(); }
    [[nodiscard]] const char* data() const { return bytes_.get(); }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::size_t limit() const { return limit_; }

private:
    std::size_t least_;
    std::size_t limit_;
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Why a read failed when the file itself is at fault rather than the disk.
enum class RecordFault {
    none,
    too_long,   // a line longer than a record
    cut_short,  // the last line is shorter than a record and has no line end
};

class RecordReader {
public:
    explicit RecordReader(std::size_t record_length, std::size_t buffer_size = 1 << 20);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    // Opens a regular file for reading.
    [[nodiscard]] FileStatus open(const std::string& path);
    [[nodiscard]] bool is_open() const { return file_.is_open(); }
    void close();

    // The next record, or the end of the file, or a failure (status()).
    [[nodiscard]] ReadResult next() {
        // Most files are whole CR LF lines, checked a stretch at a time.
        if (begin_ < checked_end_) {
            char* start = buffer_.data() + begin_;
            record_ = {start, length_};
            line_ = {start, length_ + 2};
            begin_ += length_ + 2;
            return ReadResult::record;
        }
        return next_line();
    }
    // The record just read: record_length characters, valid until next().
    [[nodiscard]] std::span<const char> record() const { return record_; }
    // The same record with its CR LF, where it lies whole in the buffer (a
    // full-length line ended by CR LF); empty otherwise. A caller may change
    // it in place and hand it on, until the buffer is refilled.
    [[nodiscard]] std::span<char> line_in_place() const { return line_; }
    // Called before the buffer is refilled, while what was handed out still
    // holds; a writer that refers to the buffer writes it out here.
    void on_refill(std::function<void()> hook) { on_refill_ = std::move(hook); }
    [[nodiscard]] FileStatus status() const { return status_; }
    // After a failure: the record fault, if that was the cause, and the
    // characters its line held (0 when more than could be counted).
    [[nodiscard]] RecordFault fault() const { return fault_; }
    [[nodiscard]] std::size_t fault_length() const { return fault_length_; }

private:
    [[nodiscard]] bool fill();  // false on a read error (status_ set)
    [[nodiscard]] ReadResult record_fault(RecordFault fault, std::size_t length);
    [[nodiscard]] ReadResult next_line();
    // The line at begin_ when the buffer holds all of it (or the file ends
    // there); nothing when more must be read first.
    [[nodiscard]] std::optional<ReadResult> take_buffered_line();
    // A line that ends with the LF at `lf` (after a CR or not).
    [[nodiscard]] ReadResult take_line(char* start, const char* lf);
    // The last line of a file that lacks its line end: a whole record only.
    [[nodiscard]] ReadResult take_last_line(const char* start, std::size_t size);
    // Moves checked_end_ over the whole CR LF lines that follow begin_.
    void check_whole_lines();

    std::size_t length_;
    RecordBuffer buffer_;
    std::vector<char> padded_;
    std::size_t begin_ = 0;  // unread data is buffer_[begin_, end_)
    std::size_t end_ = 0;
    // buffer_[begin_, checked_end_) holds only whole lines: record_length
    // characters without a LF, then CR LF.
    std::size_t checked_end_ = 0;
    bool eof_ = false;
    velos::OpenFile file_;
    std::span<const char> record_;
    std::span<char> line_;
    std::function<void()> on_refill_;
    FileStatus status_ = kStatusOk;
    RecordFault fault_ = RecordFault::none;
    std::size_t fault_length_ = 0;
};

class RecordWriter {
public:
    explicit RecordWriter(std::size_t buffer_size = 1 << 20);
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    ~RecordWriter();

    // Starts a temporary file beside `path` that commit() renames to it.
    // `expected_size`, when known, reserves the file's space at once. A
    // target that could not be replaced (a folder or other non-file of that
    // name, a read-only file) is refused here, before any record is read.
    [[nodiscard]] FileStatus open(const std::string& path, std::uint64_t expected_size = 0);
    [[nodiscard]] bool is_open() const { return file_.fd() >= 0; }

    // Room for one record of `size` characters followed by CR LF, to be
    // filled in place; nullptr after a write failure (status()).
    [[nodiscard]] char* add(std::size_t size);
    // Bytes written as they are, from memory that stays unchanged until the
    // next flush(); false after a write failure.
    [[nodiscard]] bool add_from(const char* data, std::size_t size) {
        if (!is_open() || !status_.ok()) return false;
        if (pieces_.size() >= kMaxPieces && !flush()) return false;
        queue(data, size);
        return true;
    }
    // Writes out what has been added; false after a write failure.
    bool flush();
    // Writes `record`, then `pad` blanks, then CR LF.
    [[nodiscard]] FileStatus write(std::span<const char> record, std::size_t pad = 0);

    // The reader's current record, to be changed and then written by
    // write_edited(), followed by `pad` blanks and CR LF. A whole CR LF line
    // is changed where the reader holds it and written from there; any other
    // record is copied into this writer's buffer. Empty after a write failure.
    [[nodiscard]] std::span<char> edit(const RecordReader& reader, std::size_t pad);
    // Writes the record edit() handed out; false after a write failure.
    [[nodiscard]] bool write_edited();
    [[nodiscard]] FileStatus status() const { return status_; }

    // Flushes, syncs the file to disk and renames it over its target, then
    // syncs the folder, so after a power cut the target is the old file or
    // the whole new one.
    [[nodiscard]] FileStatus commit();
    // Drops the temporary file; the target stays as it was.
    void abandon();

private:
    // Pieces gathered for one flush: a few writev calls' worth.
    static constexpr std::size_t kMaxPieces = 4096;
    // Each write ends on a boundary of this size in the file: the page cache
    // then gets folios of the size cp's in-kernel copy makes, where a 1 MiB
    // write has the kernel look for folios that large (slow on a busy machine).
    static constexpr std::size_t kWriteChunk = std::size_t{128} << 10;

    void queue(const char* data, std::size_t size) {
        // Lines that follow each other in memory go out as one piece.
        if (!pieces_.empty()) {
            velos::WritePiece& last = pieces_.back();
            if (last.data + last.size == data) {
                last.size += size;
                return;
            }
        }
        pieces_.push_back({data, size});
    }

    // Hands what has been written since the last call to the disk, every
    // few MiB, so the sync in commit() has little left to wait for.
    void start_writeback();
    // One gathered write of the pieces from `first` on, up to the next chunk
    // boundary; `written` gets how many bytes went out.
    [[nodiscard]] velos::Status write_chunk(std::size_t first, std::size_t& written);

    RecordBuffer buffer_;
    std::vector<velos::WritePiece> pieces_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t reserved_ = 0;
    std::uint64_t writeback_from_ = 0;
    std::span<char> edited_line_;  // edit()'s record where the reader holds it
    std::size_t edited_pad_ = 0;
    velos::StagedFile file_;
    velos::BackgroundWriteback writeback_;  // stopped before file_ closes
    FileStatus status_ = kStatusOk;
};

}  // namespace velxfr::fileaud
