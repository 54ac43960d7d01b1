// A child program started for a test: its stdout can be read line by line
// with a bounded wait, its stdin stays open until the object goes (some
// servers stop on stdin EOF), and it is ended with its whole process group.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velxfr::test {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a full path) with the rest as arguments; stderr goes to
    // stderr_file when given, else it is inherited. Returns false when the
    // program could not be started.
    bool start(const std::vector<std::string>& argv, const std::string& stderr_file = {});

    // The next stdout line without its line end, or nullopt on time-out or EOF.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);

    // True while the child has not exited.
    bool running();

    // SIGTERM to the group, then SIGKILL when it has not gone within grace.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int stdout_fd_ = -1;
    std::string pending_;
    bool exited_ = false;
};

// Runs argv to the end (bounded by timeout) and gives its exit status, -1 on
// failure to start or on time-out (the child is then killed).
int run_program(const std::vector<std::string>& argv,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

}  // namespace velxfr::test
