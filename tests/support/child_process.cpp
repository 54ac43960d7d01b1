/*
 * Runs child programs for tests by fork and exec. A started child has pipes on its stdin and
 * stdout; read_line collects its output in pending_ and cuts it into lines, and running reaps it
 * once and notes that in exited_. stop ends the child and its group and resets the state, after
 * which start can be used again. run_program stands apart: it has no pipes, discards the output
 * and only waits for the exit status.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <thread>

namespace velxfr::test {

namespace {

using Clock = std::chrono::steady_clock;

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& stderr_file) {
    // pid_ stays set after the child has exited, so stop must be called before a second start.
    if (argv.empty() || pid_ > 0) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int in_pipe[2];
    int out_pipe[2];
    // Close-on-exec keeps the parent's pipe ends out of the new program. If the child held the
    // write end of its own stdin, it would never see EOF there. The copies made by dup2 lose the
    // flag and stay open.
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return false;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        return false;
    }
    int err_fd = -1;
    if (!stderr_file.empty()) {
        err_fd = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls until exec.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before the prctl call would send no death signal, so the child
        // compares the parent's id with the one taken before the fork.
        if (getppid() != parent) _exit(127);
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        if (err_fd >= 0) dup2(err_fd, 2);
        // execv does not search PATH. When it fails, the child exits with 127 and the parent sees
        // only EOF on stdout, after start has returned true.
        execv(args[0], args.data());
        _exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    if (err_fd >= 0) ::close(err_fd);
    if (child < 0) {
        ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        return false;
    }
    pid_ = child;
    setpgid(child, child);  // also from here, so the group exists before any kill
    stdin_fd_ = in_pipe[1];
    stdout_fd_ = out_pipe[0];
    exited_ = false;
    return true;
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Buffered text is looked at before the clock and the descriptor, so lines already
        // received are still returned after EOF or with a time-out of zero.
        const std::size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (stdout_fd_ < 0) return std::nullopt;
        // The deadline is fixed at the start, so signals and partial lines do not lengthen the
        // wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{stdout_fd_, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char buf[4096];
        const ssize_t n = ::read(stdout_fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close_fd(stdout_fd_);
            continue;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

bool ChildProcess::running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    // Once reaped, the id may be given to another process, so exited_ keeps later calls from
    // waiting on it.
    if (r == pid_) exited_ = true;
    return !exited_;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (pid_ > 0) {
        kill(-pid_, SIGTERM);
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + grace;
        while (running() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The group can outlive its leader, so this is sent even when the child itself went within
        // the grace time.
        kill(-pid_, SIGKILL);  // whatever the group still holds (forked sessions)
        if (running()) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        exited_ = true;
        pid_ = -1;
    }
    close_fd(stdin_fd_);
    close_fd(stdout_fd_);
    pending_.clear();
}

int run_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    if (child < 0) return -1;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(child, &status, WNOHANG);
        // Death by a signal gives -1, the same as a time-out.
        if (r == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (Clock::now() >= deadline) {
            kill(child, SIGKILL);
            // Collects the killed child, which would otherwise remain as a zombie.
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace velxfr::test
