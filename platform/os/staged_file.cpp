/*
 * Writes a file under a temporary name beside its target and moves it to the target name in
 * commit(), so that others see the old content or the finished new one. open() claims the
 * temporary, the calls between work on its descriptor, and the object ends with commit() or
 * abandon(), the latter also run by the destructor. The temporary's name carries the program and
 * process id of its writer. remove_stale_staged_files() reads them back to delete what dead
 * processes left and to spare what a live one may still be writing.
 */
#include "velos/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "velos/process_id.h"

namespace velos {
namespace {

// The result is opened as a folder later, so a bare name gives "." and a file under the root gives
// "/", not an empty string.
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

constexpr std::string_view kSuffix = ".part";

// This program's name as the kernel keeps it (/proc/<pid>/comm), with the
// characters that would break the name's form made '_'.
std::string comm_of(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/comm");
    std::string name;
    std::getline(in, name);
    // Dots separate the fields of a staged name and a dash starts its sequence, so my.app-1
    // becomes my_app_1. owner_alive() compares names that both went through here, so the change
    // does not spoil the match.
    for (char& c : name) {
        if (c == '.' || c == '/' || c == '-' || static_cast<unsigned char>(c) < 0x21) c = '_';
    }
    return name;
}

const std::string& own_program() {
    // Read once and kept, so the names made by one process agree with each other.
    static const std::string name = [] {
        std::string n = comm_of("self");
        return n.empty() ? std::string("velxfr") : n;
    }();
    return name;
}

// Refuses an empty string too, so a name with nothing between its last dots, or with a dash and no
// number after it, is not taken for a staged one.
bool all_digits(std::string_view s) {
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Wall-clock seconds at which process pid started, or -1.
long long process_start(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The last bracket counts, as the name may hold brackets as well.
    const auto close = line.rfind(')');  // the name in brackets may hold blanks
    if (close == std::string::npos) return -1;
    // Skips the bracket and the blank, which puts the stream at field 3 of the line; hence the
    // count from 3 up to 22, the start time in clock ticks since boot.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
    }
    std::ifstream proc_stat("/proc/stat");
    long long boot = -1;
    for (std::string key; proc_stat >> key;) {
        if (key == "btime") {
            proc_stat >> boot;
            break;
        }
    }
    const long hz = sysconf(_SC_CLK_TCK);
    if (boot < 0 || hz <= 0) return -1;
    // With boot at 1000, 2550 ticks and 100 ticks a second, the process started at 1025.
    return boot + static_cast<long long>(ticks / static_cast<unsigned long long>(hz));
}

// Whether the process that named a staged file may still be writing it.
bool owner_alive(const StagedName& name, const struct stat& st) {
    if (!process_exists(name.pid)) return false;
    // The pid now belongs to some other program, so the writer is gone.
    if (comm_of(std::to_string(name.pid)) != name.program) return false;
    // The same program under a reused pid: a file last written before that
    // process started is not its own (a little slack for clock rounding).
    const long long started = process_start(name.pid);
    // For a process started at 1000, a file written at 998 still counts as its own and one from
    // 997 does not. An unknown start time counts as alive, so in doubt the file is kept.
    return started < 0 || st.st_mtim.tv_sec + 2 >= started;
}

// Flushes the folder's entries, which hold the new name; syncing the file alone does not cover
// them.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename stands; a folder that cannot be synced is not a failure
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

bool parse_staged_name(std::string_view name, StagedName& out) {
    if (name.size() < 2 + kSuffix.size() || name[0] != '.' || !name.ends_with(kSuffix)) return false;
    name.remove_suffix(kSuffix.size());
    const auto pid_dot = name.rfind('.');
    if (pid_dot == std::string_view::npos) return false;
    std::string_view pid = name.substr(pid_dot + 1);
    if (const auto dash = pid.find('-'); dash != std::string_view::npos) {
        if (!all_digits(pid.substr(dash + 1))) return false;
        pid = pid.substr(0, dash);
    }
    // A dot at index 0 has nothing before it, and subtracting 1 would wrap round to a search of
    // the whole name.
    const auto program_dot = pid_dot == 0 ? std::string_view::npos : name.rfind('.', pid_dot - 1);
    // Index 0 is the leading dot, so a program dot below 2 would mean an empty target.
    if (!all_digits(pid) || program_dot == std::string_view::npos || program_dot < 2) return false;
    out.program = std::string(name.substr(program_dot + 1, pid_dot - program_dot - 1));
    out.target = std::string(name.substr(1, program_dot - 1));
    out.pid = std::strtol(std::string(pid).c_str(), nullptr, 10);
    return !out.program.empty() && out.pid > 0;
}

// The first try has no number, later ones add -1, -2 and so on. The form must stay in step with
// parse_staged_name(), or leftovers would no longer be recognised.
std::string staged_name(std::string_view target_base, unsigned sequence) {
    std::string name =
        "." + std::string(target_base) + "." + own_program() + "." + std::to_string(current_process_id());
    if (sequence > 0) name += "-" + std::to_string(sequence);
    return name + std::string(kSuffix);
}

std::size_t remove_stale_staged_files(std::string_view folder) {
    const std::string dir_path = folder.empty() ? std::string(".") : std::string(folder);
    DIR* dir = ::opendir(dir_path.c_str());
    if (dir == nullptr) return 0;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        StagedName name;
        if (!parse_staged_name(entry->d_name, name)) continue;
        struct stat st {};
        // Without following links, so that a link is judged as itself and then passed over as not
        // a regular file.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // All three tests guard the deletion: a plain file, owned by the effective user, whose
        // writer is not alive.
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || owner_alive(name, st)) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temp_path_(std::move(other.temp_path_)),
      target_path_(std::move(other.target_path_)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        // Drops this object's own unfinished file before taking over the other's; its descriptor
        // and temporary would otherwise be lost.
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
    // Without a last name part there is no file to write.
    if (target_path_.empty() || target_path_.back() == '/') return Status::failure(EISDIR, "write " + target_path_);
    const std::string folder = folder_of(target_path_);
    std::string base = target_path_.substr(target_path_.rfind('/') + 1);
    if (base.size() > 200) base.resize(200);  // room for the owner within a name's 255 bytes
    // Avoids a double slash for a target right under the root.
    const std::string prefix = folder == "/" ? std::string() : folder;
    for (unsigned sequence = 0; sequence < 100; ++sequence) {
        std::string candidate = prefix + "/" + staged_name(base, sequence);
        // O_EXCL makes the claim atomic: a name already taken, perhaps by another StagedFile of
        // this process for the same target, fails with EEXIST and the next number is tried. Any
        // other error ends the search at once.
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
        // The kernel may take less than it was given: if 4 of 10 bytes went, the next round offers
        // the other 6.
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

Status StagedFile::set_permissions(unsigned permissions) {
    if (fd_ < 0) return Status::failure(EBADF, "write " + target_path_);
    // fchmod is not subject to the umask, unlike the mode given to open(). The mask drops file
    // type bits, so a full st_mode can be passed.
    if (::fchmod(fd_, static_cast<mode_t>(permissions & 07777)) != 0)
        return Status::failure(errno, "set the permissions of " + target_path_);
    return {};
}

// False means only that nothing was reserved; writing can go on without it. On success the file is
// at least size bytes long, so a caller that then writes less has to cut the rest with truncate().
bool StagedFile::reserve_space(std::uint64_t size) noexcept {
    if (fd_ < 0 || size == 0) return false;
    struct statfs fs {};
    if (::fstatfs(fd_, &fs) != 0 || fs.f_type == TMPFS_MAGIC || fs.f_type == HUGETLBFS_MAGIC) return false;
    return ::fallocate(fd_, 0, 0, static_cast<off_t>(size)) == 0;
}

// Changes the length only; the position for the next write() stays where it was.
Status StagedFile::truncate(std::uint64_t size) {
    if (fd_ < 0) return Status::failure(EBADF, "write " + target_path_);
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Status::failure(errno, "write " + target_path_);
    return {};
}

Status StagedFile::commit(bool replace, Sync sync) {
    if (fd_ < 0) return Status::failure(EBADF, "write " + target_path_);
    Status status;
    // The data must reach the disk before the rename, or a crash could leave the target name on
    // incomplete content.
    if (sync == Sync::to_disk && ::fsync(fd_) != 0) status = Status::failure(errno, "write " + target_path_);
    // close can report a deferred write error (NFS, quotas); it counts.
    if (::close(std::exchange(fd_, -1)) != 0 && status.ok()) status = Status::failure(errno, "write " + target_path_);
    // The descriptor is closed and forgotten by now, whatever close returned, so abandon() below
    // cannot close it again.
    if (status.ok()) {
        int rc = 0;
        if (replace) {
            rc = ::rename(temp_path_.c_str(), target_path_.c_str());
        } else {
            // Checks and renames in one step: an existing target gives EEXIST, with no gap in
            // which another process could create it.
            rc = ::renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, target_path_.c_str(), RENAME_NOREPLACE);
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without no-replace renames: a hard link refuses an
                // existing target just the same.
                rc = ::link(temp_path_.c_str(), target_path_.c_str());
                // Both names point at the same file, so removing the temporary one leaves the
                // target complete.
                if (rc == 0) (void)::unlink(temp_path_.c_str());  // a leftover is swept as stale
            }
        }
        if (rc != 0) status = Status::failure(errno, "write " + target_path_);
    }
    if (status.ok()) {
        // The temporary name is no longer this object's, so the destructor must not unlink it.
        temp_path_.clear();
        if (sync == Sync::to_disk) sync_folder(folder_of(target_path_));
    } else {
        // Removes the temporary after any failure; the target keeps what it had. A new attempt has
        // to begin with open().
        abandon();
    }
    return status;
}

// Can be called at any time and repeatedly: after a commit or an earlier abandon there is no
// descriptor and no name, and nothing happens. The target itself is not touched.
void StagedFile::abandon() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temp_path_.empty()) {
        (void)::unlink(temp_path_.c_str());  // a leftover carries our name and is swept as stale
        temp_path_.clear();
    }
}

}  // namespace velos
