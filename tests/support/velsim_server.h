// The VEL simulator started for one test on 127.0.0.1 and a free port, with
// its own data set folder (root(): one file per data set, named by its full
// name) and command log (log_lines(): one JSON object per command received);
// stopped when the object goes.
//
//   VelsimServer sim({"--user", "VELP001:SECRET1"});
//   ASSERT_TRUE(sim.ok()) << sim.error();
//   velftp_connect("127.0.0.1", sim.port(), ...);
//   sim.log_lines();  // one JSON object per command received
#pragma once

#include <string>
#include <vector>

#include "support/server_process.h"

namespace velxfr::test {

class VelsimServer : public ServerProcess {
public:
    // args are velsim's own options (--user, --tls ..., fault switches);
    // --root, --host, --port and --log are supplied unless args hold them.
    // Accounts given as --user go to velsim through a private file
    // (--user-file), never on its command line.
    explicit VelsimServer(std::vector<std::string> args = {});

    // --tls --certfile --keyfile for the test CA's server certificate
    // (TestCa::get() sets SSL_CERT_FILE as a side effect).
    static std::vector<std::string> tls_args();
};

}  // namespace velxfr::test
