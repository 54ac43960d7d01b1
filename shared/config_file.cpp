#include "shared/config_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "velos/file_ops.h"
#include "velos/staged_file.h"

namespace velxfr::config {

namespace {

std::string error_text(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }
    int close() noexcept {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }
    void reset() noexcept {
        if (fd_ >= 0) (void)::close(fd_);  // read only: nothing to lose
        fd_ = -1;
    }

private:
    int fd_;
};

ssize_t system_write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int system_fsync(int fd) {
    return ::fsync(fd);
}
int system_rename_noreplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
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
    // O_NONBLOCK: a FIFO in its place must not hang the program.
    Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) return {ReadOutcome::missing, {}};
        return unreadable("it could not be opened (" + error_text(errno) + ")");
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return unreadable("it could not be read (" + error_text(errno) + ")");
    if (!S_ISREG(st.st_mode)) return unreadable("it is not a plain file");
    if (st.st_size != static_cast<off_t>(kSize)) {
        return wrong_size("it is " + std::to_string(st.st_size) + " bytes long instead of " + std::to_string(kSize));
    }
    Record buf;
    std::size_t got = 0;
    while (got < kSize) {
        const ssize_t n = ::read(fd.get(), buf.data() + got, kSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable("it could not be read (" + error_text(errno) + ")");
        if (n == 0) return wrong_size("it ended after " + std::to_string(got) + " bytes");
        got += static_cast<std::size_t>(n);
    }
    char extra = 0;
    ssize_t more = 0;
    do {
        more = ::read(fd.get(), &extra, 1);
    } while (more < 0 && errno == EINTR);
    if (more > 0) return wrong_size("it is longer than " + std::to_string(kSize) + " bytes");
    if (more < 0) return unreadable("it could not be read (" + error_text(errno) + ")");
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
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

bool write_all(const FileOps& ops, int fd, const char* data, std::size_t size, int& err) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ops.write(fd, data + done, size - done);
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
    Fd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.valid()) return save_failure(file, errno, {});
    int err = 0;
    if (!write_all(ops, fd.get(), record.data(), record.size(), err)) return save_failure(file, err, {});
    if (::ftruncate(fd.get(), static_cast<off_t>(record.size())) != 0) return save_failure(file, errno, {});
    if (ops.fsync(fd.get()) != 0) return save_failure(file, errno, {});
    if (fd.close() != 0) return save_failure(file, errno, {});
    return {};
}

bool folder_refuses_new_files(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

SaveResult write_staged(const std::string& file, View record, const FileOps& ops, const struct stat* old) {
    velos::StagedFile staged;
    const velos::Status opened = staged.open(file);
    if (!opened.ok()) {
        if (old != nullptr && folder_refuses_new_files(opened.error())) return write_in_place(file, record, ops);
        return save_failure(file, opened.error(), {});
    }
    // The new file takes the old one's permissions.
    if (old != nullptr) (void)::fchmod(staged.fd(), old->st_mode & 07777);  // else the default mode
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
    struct stat old {};
    const bool had_old = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    // A killed save leaves a staged file named by its owner; the next save removes it.
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    // One that stays is harmless.
    (void)velos::remove_stale_staged_files(parent.empty() ? std::string(".") : parent.string());
    // A read-only settings file is the user's decision: it is never replaced
    // (a rename over it would even change its owner).
    if (had_old && (velos::is_read_only(file) || ::access(file.c_str(), W_OK) != 0)) {
        return save_failure(file, EACCES, "the file is read-only: ");
    }
    return write_staged(file, record, ops, had_old ? &old : nullptr);
}

SaveResult advance_transaction_number_and_save(const std::string& file, Span record) {
    (void)advance_transaction_number(record);  // the record holds the new number
    return rewrite_config(file, record);
}

}  // namespace velxfr::config
