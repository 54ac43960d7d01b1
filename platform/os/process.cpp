#include "velos/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "velos/path.h"

extern char** environ;

namespace velos {
namespace {

// Programs started without waiting; reaped as they end so none stays a zombie.
std::mutex started_mutex;
// Holds only children of start_program(); a child that run_and_wait() waits for must not be
// listed, or another thread could reap it and its exit code would be lost.
std::vector<pid_t> started;

// WNOHANG keeps this from blocking: a running child gives 0 and stays listed. ECHILD means the pid
// is no longer there to wait for, so it is dropped too. Only listed pids are asked for, which
// leaves other children alone.
void reap_finished() {
    std::lock_guard lock(started_mutex);
    started.erase(std::remove_if(started.begin(), started.end(),
                                 [](pid_t pid) {
                                     int status = 0;
                                     const pid_t r = ::waitpid(pid, &status, WNOHANG);
                                     return r == pid || (r < 0 && errno == ECHILD);
                                 }),
                  started.end());
}

class SpawnAttributes {
public:
    SpawnAttributes() {
        ok_ = ::posix_spawnattr_init(&attr_) == 0;
        if (!ok_) return;
        // The child starts with no blocked signals and default handling of the
        // ones a network program commonly ignores, whatever this process set.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setsigdefault(&attr_, &defaults);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() {
        if (ok_) ::posix_spawnattr_destroy(&attr_);
    }
    // A copy would lead to the same attributes being destroyed twice.
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    // Null makes posix_spawn use its default attributes.
    const posix_spawnattr_t* get() const { return ok_ ? &attr_ : nullptr; }

private:
    posix_spawnattr_t attr_{};
    bool ok_ = false;
};

// Sets pid only for a program that was started; the caller then has to wait for it or record it.
Status spawn(const std::vector<std::string>& argv, pid_t& pid) {
    if (argv.empty() || argv[0].empty()) return Status::failure(EINVAL, "start a program");
    // The pointers lead into the strings of argv, which outlive the call, and the list must end
    // with a null pointer. An empty argument is passed on as an argument of its own.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SpawnAttributes attributes;
    // The child gets stdin, stdout and stderr only: an editor left open must
    // not hold this process's connections or lock files.
    posix_spawn_file_actions_t actions;
    const bool have_init = ::posix_spawn_file_actions_init(&actions) == 0;
    const bool have_actions = have_init && ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    // A bare name is looked up in PATH; anything with a "/" is used as given.
    const bool search = argv[0].find('/') == std::string::npos;
    const posix_spawn_file_actions_t* file_actions = have_actions ? &actions : nullptr;
    const int rc = search ? ::posix_spawnp(&pid, args[0], file_actions, attributes.get(), args.data(), environ)
                          : ::posix_spawn(&pid, args[0], file_actions, attributes.get(), args.data(), environ);
    if (have_init) ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and doesn't report through errno.
    if (rc != 0) return Status::failure(rc, "start " + argv[0]);
    return {};
}

// The regular file test is needed because X_OK also succeeds for a folder that may be searched.
bool executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Gives the path of the first match in PATH order, or an empty string. A name with a "/" is only
// checked, not searched for.
std::string find_in_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return executable_file(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // The last entry has no ":" after it, so npos is cut to the length. For "/a:/b" the
        // entries are 0 to 2 and 3 to 5, then start becomes 6 and the loop ends.
        const auto end = std::min(dirs.find(':', start), dirs.size());
        const std::string_view dir = dirs.substr(start, end - start);
        if (!dir.empty()) {  // an empty entry would mean the current directory; not for this
            std::string candidate = join(dir, name);
            if (executable_file(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

}  // namespace

namespace {

constexpr auto kWaitTick = std::chrono::milliseconds(20);

int exit_code_of(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

Status run_and_wait(const std::vector<std::string>& argv, int* exit_code) {
    return run_and_wait(argv, exit_code, nullptr);
}

Status run_and_wait(const std::vector<std::string>& argv, int* exit_code, const std::function<void()>& while_waiting) {
    reap_finished();
    pid_t pid = 0;
    if (Status s = spawn(argv, pid); !s) return s;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, while_waiting ? WNOHANG : 0);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return Status::failure(errno, "wait for " + argv[0]);
        if (r == 0) {
            while_waiting();
            std::this_thread::sleep_for(kWaitTick);
        }
    }
    if (exit_code != nullptr) *exit_code = exit_code_of(status);
    return {};
}

Status start_program(const std::vector<std::string>& argv) {
    int unused = 0;
    return start_program(argv, std::chrono::milliseconds(0), unused);
}

Status start_program(const std::vector<std::string>& argv, std::chrono::milliseconds watch, int& exit_code) {
    reap_finished();
    pid_t pid = 0;
    if (Status s = spawn(argv, pid); !s) return s;
    const auto deadline = std::chrono::steady_clock::now() + watch;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            exit_code = exit_code_of(status);
            return {};
        }
        if (r < 0 && errno != EINTR) return {};  // no longer ours to watch; it was started
        if (r == 0 && std::chrono::steady_clock::now() >= deadline) break;
        if (r == 0) std::this_thread::sleep_for(kWaitTick);
    }
    std::lock_guard lock(started_mutex);
    started.push_back(pid);
    return {};
}

std::vector<std::string> notepad_command(std::string_view windows_directory, std::string_view file) {
    return {join(windows_directory, "NOTEPAD.EXE"), std::string(file)};
}

// Only an existing document that isn't a folder is accepted, and program is changed only on
// success. An empty opener variable counts as unset.
Status find_associated_program(std::string_view document, std::string& program) {
    const std::string doc(document);
    struct stat st {};
    if (::stat(doc.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return Status::failure(ENOENT, "find a program for " + doc);
    const char* opener = std::getenv(kOpenerEnv);
    const std::string wanted = opener != nullptr && *opener != '\0' ? opener : "xdg-open";
    std::string found = find_in_path(wanted);
    if (found.empty()) return Status::failure(ENOENT, "find a program for " + doc + " (" + wanted + ")");
    program = std::move(found);
    return {};
}

}  // namespace velos
