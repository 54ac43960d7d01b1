#include "local_file.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "socket.h"
#include "velftp_options.h"

namespace velftp {

namespace {

Status file_error(const std::string& what, const std::string& path, int err) {
  return Status::fail(VELFTP_ERROR_LOCAL_FILE, what + " " + path + ": " + error_text(err));
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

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
  return Status::ok();
}

Status SourceFile::read(char* buf, std::size_t len, std::size_t& got) {
  for (;;) {
    const ssize_t n = ::read(fd_, buf, len);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return Status::ok();
    }
    if (errno != EINTR) return file_error("Cannot read", path_, errno);
  }
}

PartialFile::~PartialFile() { discard(); }

Status PartialFile::create(const std::string& target) {
  target_ = target;
  const std::string folder = folder_of(target);
  const std::string name = name_of(target);
  if (name.empty() || name == "." || name == "..") {
    return Status::fail(VELFTP_ERROR_LOCAL_FILE, "Not a file name: " + target);
  }
  std::random_device rd;
  for (int attempt = 0; attempt < 20; ++attempt) {
    char suffix[9];
    const unsigned v = rd();
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) suffix[i] = kHex[(v >> (i * 4)) & 0xfu];
    suffix[8] = '\0';
    // Hidden, in the target's own folder so that the rename cannot cross
    // file systems; the mode follows the user's umask like any new file.
    temp_ = folder + "/." + name + "." + suffix + ".part";
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return Status::ok();
    if (errno != EEXIST) {
      const int err = errno;
      temp_.clear();
      return file_error("Cannot create a file in", folder, err);
    }
  }
  temp_.clear();
  return Status::fail(VELFTP_ERROR_LOCAL_FILE, "Cannot create a temporary file in " + folder);
}

Status PartialFile::write(const char* buf, std::size_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd_, buf, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return file_error("Cannot write", target_, errno);
    }
    buf += n;
    len -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  // Start writing finished stretches to disk while the transfer goes on,
  // so that the fsync before the rename has little left to wait for.
  if (written_ - flushed_ >= kWritebackStep) {
    sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_),
                    SYNC_FILE_RANGE_WRITE);
    flushed_ = written_;
  }
  return Status::ok();
}

Status PartialFile::commit() {
  if (fsync(fd_) != 0) return file_error("Cannot write", target_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return file_error("Cannot write", target_, errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return file_error("Cannot replace", target_, errno);
  temp_.clear();
  const int dir = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return Status::ok();
}

void PartialFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace velftp
