#include "velos/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "velos/staged_file.h"

namespace velos {
namespace {

FileInfo file_info_of(const struct stat& st) {
    return FileInfo{S_ISREG(st.st_mode), S_ISDIR(st.st_mode), static_cast<std::uint64_t>(st.st_size),
                    static_cast<unsigned>(st.st_mode & 07777)};
}

// True only when nobody has a write bit: 0444 is read-only, 0644 is not, even if this process is
// not the owner.
bool mode_read_only(mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Copies the rest of in into out: copy_file_range where the kernel can, plain
// reads and writes where it cannot (other file systems, old kernels).
Status copy_data(int in, StagedFile& out, const std::string& source) {
    // Once off, it stays off for this copy. With null offsets copy_file_range moves the files' own
    // positions, so the read loop goes on where the kernel stopped.
    bool use_range = true;
    char buffer[1 << 16];
    for (;;) {
        if (use_range) {
            // Asks for up to 1 GiB a call; fewer bytes are normal, and only 0 means the end of the
            // source.
            const ssize_t n = ::copy_file_range(in, nullptr, out.fd(), nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) return {};
            if (errno == EINTR) continue;
            // These four say that the kernel cannot copy between this pair of files; any other
            // error is a real failure and ends the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return Status::failure(errno, "copy " + source);
            use_range = false;
        }
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::failure(errno, "read " + source);
        }
        if (Status s = out.write(buffer, static_cast<std::size_t>(n)); !s) return s;
    }
}

}  // namespace

Status create_folder(std::string_view path) {
    const std::string p(path);
    if (::mkdir(p.c_str(), 0777) != 0) return Status::failure(errno, "create folder " + p);
    return {};
}

Status copy_file(std::string_view source, std::string_view target, bool fail_if_exists) {
    const std::string src(source), dst(target);
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Status::failure(errno, "open " + src);
    struct stat st {};
    Status status;
    if (::fstat(in, &st) != 0) {
        status = Status::failure(errno, "open " + src);
    } else if (S_ISDIR(st.st_mode)) {
        status = Status::failure(EISDIR, "copy " + src);
    } else {
        struct stat target_st {};
        // Refuses before any data is copied. A stat that fails is not an error here, as a missing
        // target is the usual case; a missing target folder shows up when the staged file is
        // opened.
        if (::stat(dst.c_str(), &target_st) == 0) {
            if (fail_if_exists)
                status = Status::failure(EEXIST, "copy to " + dst);
            else if (S_ISDIR(target_st.st_mode))
                status = Status::failure(EISDIR, "copy to " + dst);
            else if (mode_read_only(target_st.st_mode))
                status = Status::failure(EACCES, "copy to read-only " + dst);
        }
    }
    if (status.ok()) {
        StagedFile out;
        status = out.open(dst);
        if (status.ok()) status = copy_data(in, out, src);
        // Set before commit, so the target never appears under its name without the source's
        // permissions. The mask drops the file type bits.
        if (status.ok() && ::fchmod(out.fd(), st.st_mode & 07777) != 0)
            status = Status::failure(errno, "copy to " + dst);
        // With fail_if_exists the commit must not replace either, which covers a target that
        // appeared after the test above.
        if (status.ok()) status = out.commit(!fail_if_exists);
    }
    ::close(in);
    return status;
}

Status delete_file(std::string_view path) {
    const std::string p(path);
    struct stat st {};
    // lstat looks at a link itself, so a link to a folder or to a read-only file can be deleted,
    // and its target stays.
    if (::lstat(p.c_str(), &st) != 0) return Status::failure(errno, "delete " + p);
    if (S_ISDIR(st.st_mode)) return Status::failure(EISDIR, "delete " + p);
    // unlink asks for write permission on the folder, not on the file, so without this test a
    // read-only file would be deleted.
    if (S_ISREG(st.st_mode) && mode_read_only(st.st_mode)) return Status::failure(EACCES, "delete read-only " + p);
    if (::unlink(p.c_str()) != 0) return Status::failure(errno, "delete " + p);
    return {};
}

// size is written only on success.
Status file_size(std::string_view path, std::uint64_t& size) {
    const std::string p(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return Status::failure(errno, "size of " + p);
    if (S_ISDIR(st.st_mode)) return Status::failure(EISDIR, "size of " + p);
    size = static_cast<std::uint64_t>(st.st_size);
    return {};
}

// Anything but a folder counts, devices included. Links are followed, so a dangling link does not
// exist here.
bool file_exists(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool folder_exists(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// False for a missing path; a folder without write bits counts as read-only too.
bool is_read_only(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && mode_read_only(st.st_mode);
}

bool can_write(std::string_view path) {
    return ::access(std::string(path).c_str(), W_OK) == 0;
}

Status file_info(std::string_view path, FileInfo& out) {
    const std::string p(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return Status::failure(errno, "look at " + p);
    out = file_info_of(st);
    return {};
}

Status descriptor_info(int fd, FileInfo& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Status::failure(errno, "look at an open file");
    out = file_info_of(st);
    return {};
}

Status rename_without_replacing(std::string_view from, std::string_view to) {
    const std::string f(from), t(to);
    if (::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) != 0)
        return Status::failure(errno, "rename " + f + " to " + t);
    return {};
}

}  // namespace velos
