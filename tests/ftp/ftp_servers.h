// The two real servers the library is tested against, behind one face: the
// VEL simulator (data sets named 'HLQ.NAME', files named by the data set)
// and a stock vsftpd (plain file names), each plain or with explicit TLS.
#pragma once

#include <ostream>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/velsim_server.h"
#include "support/vsftpd_server.h"
#include "velftp.h"
#include "velftp_options.h"

namespace velxfr::test {

enum class ServerKind { Velsim, Vsftpd };

struct ServerSetup {
    ServerKind kind;
    bool tls;
};

std::string setup_name(const ServerSetup& setup);
// Test listings show the setup by name.
inline void PrintTo(const ServerSetup& setup, std::ostream* os) {
    *os << setup_name(setup);
}

class FtpServer {
public:
    explicit FtpServer(const ServerSetup& setup, std::vector<std::string> velsim_args = {});

    bool ok() const;
    std::string error() const;
    int port() const;
    bool tls() const { return setup_.tls; }
    ServerKind kind() const { return setup_.kind; }
    const char* user() const;
    const char* password() const;
    // The name a client uses for a file called base, and where it lies.
    std::string server_name(const std::string& base) const;
    std::filesystem::path stored_path(const std::string& base) const;
    // A pattern matching every name made from bases that start with prefix.
    std::string pattern(const std::string& prefix) const;
    velxfr::test::VelsimServer* velsim() { return velsim_.get(); }

private:
    ServerSetup setup_;
    std::unique_ptr<velxfr::test::VelsimServer> velsim_;
    std::unique_ptr<velxfr::test::VsftpdServer> vsftpd_;
};

// A session on the server, disconnected when it goes.
class Client {
public:
    Client() = default;
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Connects (with the TLS flag when the server has TLS) and logs on.
    bool open(const FtpServer& server, int timeout_seconds = 30);
    velftp_handle connect(const FtpServer& server, int timeout_seconds = 30);
    velftp_handle handle() const { return handle_; }
    std::string reply() const;
    void close();

private:
    velftp_handle handle_ = -1;
};

std::string last_reply(velftp_handle handle);

// A test that reads the protocol trace itself: while it lives, the trace
// goes to its file and VELFTP_TEST_TRACE does not take it over.
class OwnTrace {
public:
    explicit OwnTrace(const std::string& file);
    ~OwnTrace();
    OwnTrace(const OwnTrace&) = delete;
    OwnTrace& operator=(const OwnTrace&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Files in folder whose names are not in keep (temporary leftovers).
std::vector<std::string> other_files(const std::filesystem::path& folder, const std::vector<std::string>& keep);

}  // namespace velxfr::test
