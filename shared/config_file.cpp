#include "shared/config_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "velos/file_ops.h"
#include "velos/open_file.h"
#include "velos/staged_file.h"

namespace velxfr::config {

namespace {

std::string error_text(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// The system's file operations, in the errno style of the test hooks.
int failed_with(const velos::Status& status) {
    errno = status.error();
    return -1;
}
std::ptrdiff_t system_write(int fd, const void* data, std::size_t size) {
    std::size_t written = 0;
    const velos::Status s = velos::write_some(fd, data, size, written);
    return s.ok() ? static_cast<std::ptrdiff_t>(written) : failed_with(s);
}
int system_fsync(int fd) {
    const velos::Status s = velos::sync_to_disk(fd);
    return s.ok() ? 0 : failed_with(s);
}
int system_rename_noreplace(const char* from, const char* to) {
    const velos::Status s = velos::rename_without_replacing(from, to);
    return s.ok() ? 0 : failed_with(s);
}

constexpr FileOps kSystemOps{&system_write, &system_fsync, &system_rename_noreplace};

enum class ReadOutcome { read, missing, wrong_size, unreadable };

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::read;
    std::string why;  // for wrong_size and unreadable
};

ReadResult unreadable(std::string why) {
    return {ReadOutcome::unreadable, std::move(why)};
}
ReadResult wrong_size(std::string why) {
    return {ReadOutcome::wrong_size, std::move(why)};
}

// Reads the whole record; anything but a plain file of exactly kSize bytes
// is refused, and only a file that was read and found the wrong size counts
// as damaged.
ReadResult try_read(const std::string& file, Record& out) {
    velos::OpenFile in;  // opened without waiting: a FIFO in its place must not hang the program
    if (const velos::Status opened = in.open_for_reading(file); !opened.ok()) {
        if (opened.error() == ENOENT) return {ReadOutcome::missing, {}};
        return unreadable("it could not be opened (" + error_text(opened.error()) + ")");
    }
    velos::FileInfo info;
    if (const velos::Status s = in.info(info); !s.ok())
        return unreadable("it could not be read (" + error_text(s.error()) + ")");
    if (!info.regular) return unreadable("it is not a plain file");
    if (info.size != kSize) {
        return wrong_size("it is " + std::to_string(info.size) + " bytes long instead of " + std::to_string(kSize));
    }
    Record buf;
    std::size_t got = 0;
    while (got < kSize) {
        std::size_t n = 0;
        if (const velos::Status s = in.read(buf.data() + got, kSize - got, n); !s.ok())
            return unreadable("it could not be read (" + error_text(s.error()) + ")");
        if (n == 0) return wrong_size("it ended after " + std::to_string(got) + " bytes");
        got += n;
    }
    char extra = 0;
    std::size_t more = 0;
    if (const velos::Status s = in.read(&extra, 1, more); !s.ok())
        return unreadable("it could not be read (" + error_text(s.error()) + ")");
    if (more > 0) return wrong_size("it is longer than " + std::to_string(kSize) + " bytes");
    out = buf;
    return {};
}

// Moves `file` to a free name beside it; the new name, or empty with errno set.
std::string keep_aside(const std::string& file, const FileOps& ops) {
    const std::string base = file + ".bad-" + utc_stamp();
    for (int i = 1; i <= 100; ++i) {
        const std::string target = i == 1 ? base : base + "-" + std::to_string(i);
        // Never replace an older kept file.
        if (ops.rename_noreplace(file.c_str(), target.c_str()) == 0) return target;
        // Only a taken name is worth another try. Other errors go back at once, with errno as the
        // rename left it.
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

bool write_all(const FileOps& ops, int fd, const char* data, std::size_t size, int& err) {
    std::size_t done = 0;
    while (done < size) {
        const std::ptrdiff_t n = ops.write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Splits the time at midnight UTC: 86461 seconds after the epoch is one whole day plus 61 seconds,
// which gives 19700102-000101.
std::string utc_stamp() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day ymd{day};
    const hh_mm_ss hms{now - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u-%02ld%02ld%02ld", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                  static_cast<long>(hms.seconds().count()));
    return buf;
}

LoadResult read_config(const std::string& file, Record& out) {
    return read_config(file, out, kSystemOps);
}

LoadResult read_config(const std::string& file, Record& out, const FileOps& ops) {
    LoadResult result;
    Record read_record;
    const ReadResult got = try_read(file, read_record);
    if (got.outcome == ReadOutcome::read) {
        out = read_record;
        return result;
    }
    out = default_record();
    if (got.outcome == ReadOutcome::missing) {
        result.status = LoadStatus::created;
        result.default_saved = rewrite_config(file, out, ops).ok();
        return result;
    }
    if (got.outcome == ReadOutcome::unreadable) {
        // Perhaps only for now, or only for this user: another user's
        // settings in a shared folder must survive this run.
        result.status = LoadStatus::unreadable;
        result.message = "The settings file " + file + " cannot be read: " + got.why +
                         ".\r\n\r\nThe default settings are in use for this run; the file is left as it is.";
        return result;
    }
    const std::string kept = keep_aside(file, ops);
    if (kept.empty()) {
        const int err = errno;
        result.status = LoadStatus::unusable;
        result.message = "The settings file " + file + " cannot be used: " + got.why +
                         ".\r\nIt could not be set aside (" + error_text(err) +
                         ").\r\n\r\nThe default settings are in use for now.";
        return result;
    }
    result.status = LoadStatus::kept_aside;
    result.kept_aside_path = kept;
    result.default_saved = rewrite_config(file, out, ops).ok();
    result.message = "The settings file " + file + " cannot be used: " + got.why + ".\r\nIt has been kept as " + kept +
                     ".\r\n\r\nThe default settings are in use; please check them under File Settings.";
    return result;
}

PeekStatus read_config_as_is(const std::string& file, Record& out, std::string* why) {
    Record read_record;
    ReadResult got = try_read(file, read_record);
    if (got.outcome == ReadOutcome::missing) return PeekStatus::missing;
    if (got.outcome != ReadOutcome::read) {
        if (why != nullptr) *why = std::move(got.why);
        return PeekStatus::unusable;
    }
    out = read_record;
    return PeekStatus::read;
}

SaveResult rewrite_config(const std::string& file, View record) {
    return rewrite_config(file, record, kSystemOps);
}

namespace {

SaveResult save_failure(const std::string& file, int err, std::string_view what) {
    SaveResult result;
    result.status = SaveStatus::failed;
    result.error = err;
    result.message = "The settings could not be saved to " + file + " (" + std::string(what) + error_text(err) +
                     ").\r\nThe file keeps its previous settings.";
    return result;
}

// A folder the user may not write, holding a VELXFR.CFG the user may: the
// record goes into the file itself, whole in one write, then to disk.
SaveResult write_in_place(const std::string& file, View record, const FileOps& ops) {
    velos::OpenFile out;
    if (const velos::Status s = out.open_for_writing(file); !s.ok()) return save_failure(file, s.error(), {});
    int err = 0;
    if (!write_all(ops, out.fd(), record.data(), record.size(), err)) return save_failure(file, err, {});
    if (const velos::Status s = out.truncate(record.size()); !s.ok()) return save_failure(file, s.error(), {});
    if (ops.fsync(out.fd()) != 0) return save_failure(file, errno, {});
    if (const velos::Status s = out.close(); !s.ok()) return save_failure(file, s.error(), {});
    return {};
}

bool folder_refuses_new_files(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

SaveResult write_staged(const std::string& file, View record, const FileOps& ops, const velos::FileInfo* old) {
    velos::StagedFile staged;
    const velos::Status opened = staged.open(file);
    if (!opened.ok()) {
        if (old != nullptr && folder_refuses_new_files(opened.error())) return write_in_place(file, record, ops);
        return save_failure(file, opened.error(), {});
    }
    // The new file takes the old one's permissions, else the default mode;
    // one that cannot take them still holds the settings.
    if (old != nullptr) (void)staged.set_permissions(old->permissions);
    int err = 0;
    if (!write_all(ops, staged.fd(), record.data(), record.size(), err)) return save_failure(file, err, {});
    if (ops.fsync(staged.fd()) != 0) return save_failure(file, errno, {});
    const velos::Status committed = staged.commit(true, velos::StagedFile::Sync::to_disk);
    if (!committed.ok()) return save_failure(file, committed.error(), {});
    return {};
}

}  // namespace

SaveResult rewrite_config(const std::string& given, View record, const FileOps& ops) {
    // A link to the settings file stays a link: the file it names is replaced.
    std::string file = given;
    std::error_code ec;
    if (std::filesystem::is_symlink(given, ec)) {
        const std::filesystem::path target = std::filesystem::canonical(given, ec);
        if (!ec) file = target.string();
    }
    velos::FileInfo old;
    const bool had_old = velos::file_info(file, old).ok() && old.regular;

    // A killed save leaves a staged file named by its owner; the next save removes it.
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    // One that stays is harmless.
    (void)velos::remove_stale_staged_files(parent.empty() ? std::string(".") : parent.string());
    // A read-only settings file is the user's decision: it is never replaced
    // (a rename over it would even change its owner).
    if (had_old && (velos::is_read_only(file) || !velos::can_write(file))) {
        return save_failure(file, EACCES, "the file is read-only: ");
    }
    return write_staged(file, record, ops, had_old ? &old : nullptr);
}

}  // namespace velxfr::config
