// Reading and rewriting VELXFR.CFG, the one file that holds the
// configuration record (exactly 2721 bytes, no line end).
//
// - A missing file is created with the default record.
// - A file that was read and found not 2721 bytes long is never
//   overwritten: it is kept aside as VELXFR.CFG.bad-YYYYMMDD-HHMMSS (UTC;
//   "-2", "-3" ... added when that name is taken), a new default file is
//   written, and the caller gets a message to show (FTPERROR).
// - A file that cannot be read at all (no permission, too many open files,
//   an I/O error, not a plain file) is left alone: the defaults are used in
//   memory and the caller gets a message to show.
// - A rewrite goes to a temporary file in the same folder (velos::StagedFile),
//   is flushed to disk and then renamed over the old file, so a crash or a
//   full disk during a save leaves the old file whole. In a folder the user
//   may not write, a VELXFR.CFG the user may write is rewritten in place (one
//   write of the whole record, then fsync). A read-only VELXFR.CFG is never
//   replaced: the save fails.
// Results are values; nothing here throws.
#pragma once

#include <cstddef>
#include <string>

#include "shared/config_record.h"

namespace velxfr::config {

enum class LoadStatus {
    read,        // the file was read as it is
    created,     // the file was missing; the default record was written
    kept_aside,  // a bad file was moved aside; defaults are in use
    unusable,    // a bad file could not be moved aside; defaults are in use
    unreadable,  // the file could not be read (permissions, I/O): defaults in
                 // memory, the file left as it is and never written by this run
};

struct [[nodiscard]] LoadResult {
    LoadStatus status = LoadStatus::read;
    // For kept_aside and unusable: a CR LF text for the user. Empty otherwise.
    std::string message;
    // For kept_aside: where the old file now is.
    std::string kept_aside_path;
    // For created and kept_aside: false when the default file could not be
    // written (the defaults are still in use).
    bool default_saved = true;

    [[nodiscard]] bool has_message() const noexcept { return !message.empty(); }
};

enum class SaveStatus { saved, failed };

struct [[nodiscard]] SaveResult {
    SaveStatus status = SaveStatus::saved;
    int error = 0;        // errno of the failing step
    std::string message;  // empty when saved

    [[nodiscard]] bool ok() const noexcept { return status == SaveStatus::saved; }
};

// The file operations a save and a keep-aside go through. Tests put
// failing ones here to show that a failed save leaves the old file whole;
// everyone else uses the default, which calls the system.
struct FileOps {
    // Bytes written, or -1 with errno set.
    std::ptrdiff_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    // Like rename, but fails with EEXIST rather than replace `to`.
    int (*rename_noreplace)(const char* from, const char* to);
};

// The time now (UTC) as YYYYMMDD-HHMMSS, for the names of kept copies.
[[nodiscard]] std::string utc_stamp();

// Reads the record from `file` (usually "VELXFR.CFG" in the current
// directory) into `out`. `out` always ends up holding a usable record.
[[nodiscard]] LoadResult read_config(const std::string& file, Record& out);
[[nodiscard]] LoadResult read_config(const std::string& file, Record& out, const FileOps& ops);

// For deliverables that only read the settings (SRVLIST, and FILEAUD and
// the installer before they write): reads the record and changes nothing on
// disk. `out` is written only when the result is `read`; `why` (optional)
// gets the reason a present file cannot be used.
enum class PeekStatus { read, missing, unusable };
[[nodiscard]] PeekStatus read_config_as_is(const std::string& file, Record& out, std::string* why = nullptr);

// Replaces `file` with `record` as a whole.
[[nodiscard]] SaveResult rewrite_config(const std::string& file, View record);
[[nodiscard]] SaveResult rewrite_config(const std::string& file, View record, const FileOps& ops);

}  // namespace velxfr::config
