#include "local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "socket.h"
#include "velftp_options.h"
#include "velos/background_writeback.h"

namespace velftp {

namespace {

Status file_error(const std::string& what, const std::string& path, int err) {
    return Status::fail(VELFTP_ERROR_LOCAL_FILE, what + " " + path + ": " + error_text(err));
}

// velos texts name what was attempted ("write /x/NAME: reason").
Status local_error(const velos::Status& status) {
    if (status.ok()) return Status::success();
    return Status::fail(VELFTP_ERROR_LOCAL_FILE, "Cannot " + status.text());
}

// "/a/b" gives "b", and "/a/" gives an empty name, which create refuses.
std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SourceFile::~SourceFile() {
    if (fd_ >= 0) ::close(fd_);
}

Status SourceFile::open(const std::string& path) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return file_error("Cannot open", path, errno);
    struct stat st {};
    if (fstat(fd_, &st) != 0) return file_error("Cannot read", path, errno);
    if (!S_ISREG(st.st_mode)) return Status::fail(VELFTP_ERROR_LOCAL_FILE, "Not a file: " + path);
    size_ = static_cast<std::uint64_t>(st.st_size);
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return Status::success();
}

Status SourceFile::read(char* buf, std::size_t len, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::read(fd_, buf, len);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return Status::success();
        }
        if (errno != EINTR) return file_error("Cannot read", path_, errno);
    }
}

Status PartialFile::check_space() {
    std::uint64_t avail = 0;
    // No answer from the system counts as room: the writes will tell.
    if (velos::room_for(file_.fd(), kSpaceStep, &avail)) return Status::success();
    return Status::fail(VELFTP_ERROR_LOCAL_FILE, "Not enough free disk space for " + target_ + ": " +
                                                     std::to_string(avail >> 20) + " MiB left, the download stopped");
}

Status PartialFile::create(const std::string& target) {
    const std::string name = name_of(target);
    // Refused before the server is asked for anything.
    if (name.empty() || name == "." || name == "..") {
        return Status::fail(VELFTP_ERROR_LOCAL_FILE, "Not a file name: " + target);
    }
    target_ = target;
    // The directory keeps its slash, so "/x" gives "/" and not an empty string. A failed cleanup
    // does not stop the download.
    const std::size_t slash = target.rfind('/');
    // One that stays is harmless.
    (void)velos::remove_stale_staged_files(slash == std::string::npos ? "." : target.substr(0, slash + 1));
    return local_error(file_.open(target));
}

Status PartialFile::write(const char* buf, std::size_t len) {
    if (!space_known_ || written_ + len - space_checked_ >= kSpaceStep) {
        Status space = check_space();
        if (!space) return space;
        space_known_ = true;
        space_checked_ = written_;
    }
    Status s = local_error(file_.write(buf, len));
    if (!s) return s;
    written_ += len;
    // Start writing finished stretches to disk while the transfer goes on,
    // so that the fsync before the rename has little left to wait for.
    if (written_ - flushed_ >= kWritebackStep) {
        velos::start_writeback(file_.fd(), flushed_, written_);
        flushed_ = written_;
    }
    return Status::success();
}

Status PartialFile::commit() {
    return local_error(file_.commit());
}

}  // namespace velftp
