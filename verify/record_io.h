// Reading and writing the records of a data file, one record at a time.
//
// RecordReader reads a file of CR LF (or LF) lines through one buffer and
// hands out each record at its full length, a short line padded with blanks.
// RecordWriter collects rewritten records in one buffer and writes them to a
// staged file that replaces its target only on commit().
//
// Failures carry the two-character file status shown to the user.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velos/staged_file.h"

namespace velxfr::fileaud {

// The two-character file status of a failed operation.
struct FileStatus {
    char code[2] = {'0', '0'};
    [[nodiscard]] std::string_view text() const { return {code, 2}; }
    [[nodiscard]] bool ok() const { return code[0] == '0' && code[1] == '0'; }
};

inline constexpr FileStatus kStatusOk{{'0', '0'}};
inline constexpr FileStatus kStatusOther{{'3', '0'}};        // any other failure, record faults
inline constexpr FileStatus kStatusNoSpace{{'3', '4'}};
inline constexpr FileStatus kStatusNotFound{{'3', '5'}};
inline constexpr FileStatus kStatusNoPermission{{'3', '7'}};

[[nodiscard]] FileStatus status_of_errno(int error) noexcept;

enum class ReadResult { record, end, failure };

class RecordReader {
public:
    explicit RecordReader(std::size_t record_length, std::size_t buffer_size = 1 << 20);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    // Opens a regular file for reading.
    [[nodiscard]] FileStatus open(const std::string& path);
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    void close();

    // The next record, or the end of the file, or a failure (status()).
    [[nodiscard]] ReadResult next();
    // The record just read: record_length characters, valid until next().
    [[nodiscard]] std::span<const char> record() const { return record_; }
    [[nodiscard]] FileStatus status() const { return status_; }

private:
    [[nodiscard]] bool fill();  // false on a read error (status_ set)

    std::size_t length_;
    std::vector<char> buffer_;
    std::vector<char> padded_;
    std::size_t begin_ = 0;  // unread data is buffer_[begin_, end_)
    std::size_t end_ = 0;
    bool eof_ = false;
    int fd_ = -1;
    std::span<const char> record_;
    FileStatus status_ = kStatusOk;
};

class RecordWriter {
public:
    explicit RecordWriter(std::size_t buffer_size = 1 << 20);

    // Starts the temporary file that commit() renames to path.
    [[nodiscard]] FileStatus open(const std::string& path);
    [[nodiscard]] bool is_open() const { return open_; }

    // Writes `record`, then `pad` blanks, then CR LF.
    [[nodiscard]] FileStatus write(std::span<const char> record, std::size_t pad = 0);
    // Flushes, syncs and puts the file in place of its target.
    [[nodiscard]] FileStatus commit();
    // Drops the temporary file; the target stays as it was.
    void abandon();

private:
    [[nodiscard]] FileStatus flush();

    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool open_ = false;
    velos::StagedFile file_;
};

}  // namespace velxfr::fileaud
