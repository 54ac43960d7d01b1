#include "velos/staged_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

namespace velos {
namespace {

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string random_suffix() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet: the pid and a clock still make a clash unlikely, and
        // O_EXCL makes one harmless.
        const auto seed = static_cast<unsigned long long>(getpid()) * 1000003ULL ^
                          static_cast<unsigned long long>(std::time(nullptr));
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += kDigits[b % (sizeof kDigits - 1)];
    return suffix;
}

void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename stands; a folder that cannot be synced is not a failure
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temp_path_(std::move(other.temp_path_)),
      target_path_(std::move(other.target_path_)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        abandon();
        fd_ = std::exchange(other.fd_, -1);
        temp_path_ = std::move(other.temp_path_);
        target_path_ = std::move(other.target_path_);
    }
    return *this;
}

StagedFile::~StagedFile() {
    abandon();
}

Status StagedFile::open(std::string_view target_path, unsigned mode) {
    abandon();
    target_path_ = std::string(target_path);
    if (target_path_.empty() || target_path_.back() == '/') return Status::failure(EISDIR, "write " + target_path_);
    const std::string folder = folder_of(target_path_);
    std::string base = target_path_.substr(target_path_.rfind('/') + 1);
    if (base.size() > 200) base.resize(200);  // room for the suffix within a name's 255 bytes
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = (folder == "/" ? std::string() : folder) + "/." + base + "." + random_suffix() + ".tmp";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) {
            fd_ = fd;
            temp_path_ = std::move(candidate);
            return {};
        }
        if (errno != EEXIST) return Status::failure(errno, "create a file in " + folder);
    }
    return Status::failure(EEXIST, "create a file in " + folder);
}

Status StagedFile::write(const void* data, std::size_t size) {
    if (fd_ < 0) return Status::failure(EBADF, "write " + target_path_);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::failure(errno, "write " + target_path_);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

Status StagedFile::commit(bool replace, Sync sync) {
    if (fd_ < 0) return Status::failure(EBADF, "write " + target_path_);
    Status status;
    if (sync == Sync::to_disk && ::fsync(fd_) != 0) status = Status::failure(errno, "write " + target_path_);
    // close can report a deferred write error (NFS, quotas); it counts.
    if (::close(std::exchange(fd_, -1)) != 0 && status.ok()) status = Status::failure(errno, "write " + target_path_);
    if (status.ok()) {
        int rc = 0;
        if (replace) {
            rc = ::rename(temp_path_.c_str(), target_path_.c_str());
        } else {
            rc = ::renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, target_path_.c_str(), RENAME_NOREPLACE);
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without no-replace renames: a hard link refuses an
                // existing target just the same.
                rc = ::link(temp_path_.c_str(), target_path_.c_str());
                if (rc == 0) (void)::unlink(temp_path_.c_str());
            }
        }
        if (rc != 0) status = Status::failure(errno, "write " + target_path_);
    }
    if (status.ok()) {
        temp_path_.clear();
        if (sync == Sync::to_disk) sync_folder(folder_of(target_path_));
    } else {
        abandon();
    }
    return status;
}

void StagedFile::abandon() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temp_path_.empty()) {
        (void)::unlink(temp_path_.c_str());
        temp_path_.clear();
    }
}

}  // namespace velos
