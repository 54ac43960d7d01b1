// The VEL simulator started for one test on 127.0.0.1 and a free port, with
// its own data set folder and command log; stopped when the object goes.
//
//   VelsimServer sim({"--user", "VELP001:SECRET1"});
//   ASSERT_TRUE(sim.ok()) << sim.error();
//   velftp_connect("127.0.0.1", sim.port(), ...);
//   sim.log_lines();  // one JSON object per command received
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace velxfr::test {

class VelsimServer {
public:
    // args are velsim's own options (--user, --tls ..., fault switches);
    // --root, --host, --port and --log are supplied unless args hold them.
    // Accounts given as --user go to velsim through a private file
    // (--user-file), never on its command line.
    explicit VelsimServer(std::vector<std::string> args = {});
    ~VelsimServer();
    VelsimServer(const VelsimServer&) = delete;
    VelsimServer& operator=(const VelsimServer&) = delete;

    // --tls --certfile --keyfile for the test CA's server certificate
    // (TestCa::get() sets SSL_CERT_FILE as a side effect).
    static std::vector<std::string> tls_args();

    bool ok() const { return port_ > 0; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    int pid() const { return static_cast<int>(process_.pid()); }
    // Where data sets live: one file per data set, named by its full name.
    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& log_file() const { return log_; }

    // The command log as it stands now, one JSON line per command.
    std::vector<std::string> log_lines() const;
    // Polls the log until a line satisfies pred; false on time-out.
    bool wait_for_log(const std::function<bool(const std::string&)>& pred,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

private:
    TempDir dir_{"velsim"};
    std::filesystem::path root_;
    std::filesystem::path log_;
    ChildProcess process_;
    int port_ = 0;
    std::string error_;
};

}  // namespace velxfr::test
