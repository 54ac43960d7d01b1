// What the test servers run as child programs (velsim, vsftpd) share: a
// private folder, the process, the port it listens on once it is up, why it
// did not come up, and its log read as lines. The derived class starts the
// program and sets the port; the process is stopped when the object goes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace velxfr::test {

class ServerProcess {
public:
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ok() const { return port_ > 0; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    int pid() const { return static_cast<int>(process_.pid()); }
    // Where the server keeps the files a client puts and gets.
    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& log_file() const { return log_; }

    // The log as it stands now, one entry per non-empty line.
    std::vector<std::string> log_lines() const;
    // Polls the log until a line satisfies pred; false on time-out.
    bool wait_for_log(const std::function<bool(const std::string&)>& pred,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

protected:
    // The folder is made here; when it cannot be, error() says so and the
    // derived class starts nothing.
    explicit ServerProcess(std::string_view name);
    ~ServerProcess();

    // The server did not come up: error() is `why` with what the program
    // wrote to stderr_file (when given), and the process is stopped.
    void fail(const std::string& why, const std::filesystem::path& stderr_file = {});

    TempDir dir_;
    std::filesystem::path root_;
    std::filesystem::path log_;
    ChildProcess process_;
    int port_ = 0;
    std::string error_;
};

}  // namespace velxfr::test
