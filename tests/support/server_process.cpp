/*
 * Keeps what is common to servers run as child programs: starting state, failure report, log
 * reading and shutdown. A port above 0 marks success, so fail sets it back to 0.
 */
#include "support/server_process.h"

#include <fstream>
#include <thread>

namespace velxfr::test {

ServerProcess::ServerProcess(std::string_view name) : dir_(name) {
    if (dir_.path().empty()) error_ = "cannot make a temporary folder";
}

ServerProcess::~ServerProcess() {
    // Stopped here, while dir_ still exists, as members are destroyed only after this body.
    process_.stop();
}

void ServerProcess::fail(const std::string& why, const std::filesystem::path& stderr_file) {
    error_ = why;
    if (!stderr_file.empty()) {
        if (auto err = read_file(stderr_file)) error_ += "\n" + *err;
    }
    port_ = 0;
    process_.stop();
}

std::vector<std::string> ServerProcess::log_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

bool ServerProcess::wait_for_log(const std::function<bool(const std::string&)>& pred,
                                 std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const std::string& line : log_lines()) {
            if (pred(line)) return true;
        }
        // Checked after a full pass over the log, so even a zero timeout looks once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace velxfr::test
