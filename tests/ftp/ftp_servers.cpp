/*
 * Starts either the VEL simulator or vsftpd and gives tests one way to reach it, so a test can run
 * unchanged against both. FtpServer makes one of the two servers and answers every question from
 * the one it holds. Client takes the port, TLS setting and logon data from it and owns one library
 * handle. OwnTrace and Client share a flag that decides who may set the library's trace file. A
 * test should check ok() before it connects.
 */
#include "ftp_servers.h"

#include <algorithm>
#include <cstdlib>

#include "support/test_ca.h"

namespace velxfr::test {

namespace {

constexpr const char* kVelsimUser = "VELT001";
constexpr const char* kVelsimPassword = "SECRET1";

}  // namespace

// For example, the simulator with TLS gives "VelsimTls" and vsftpd without it "VsftpdPlain".
std::string setup_name(const ServerSetup& setup) {
    return std::string(setup.kind == ServerKind::Velsim ? "Velsim" : "Vsftpd") + (setup.tls ? "Tls" : "Plain");
}

// Exactly one of the two pointers is set here, and the other methods tell the kind of server by
// whether velsim_ is set.
FtpServer::FtpServer(const ServerSetup& setup, std::vector<std::string> velsim_args) : setup_(setup) {
    if (setup.tls) velxfr::test::TestCa::get();  // trust store first
    if (setup.kind == ServerKind::Velsim) {
        std::vector<std::string> args = {"--user", std::string(kVelsimUser) + ":" + kVelsimPassword};
        if (setup.tls) {
            for (const std::string& a : velxfr::test::VelsimServer::tls_args()) args.push_back(a);
        }
        // The caller's arguments come after the user and TLS ones.
        args.insert(args.end(), velsim_args.begin(), velsim_args.end());
        velsim_ = std::make_unique<velxfr::test::VelsimServer>(args);
    } else {
        velxfr::test::VsftpdOptions options;
        options.tls = setup.tls;
        // With this on, vsftpd wants a TLS upload to end with a proper TLS close, so a client that
        // just drops the data connection fails.
        options.strict_ssl_read_eof = setup.tls;
        vsftpd_ = std::make_unique<velxfr::test::VsftpdServer>(options);
    }
}

bool FtpServer::ok() const {
    return velsim_ ? velsim_->ok() : vsftpd_->ok();
}
std::string FtpServer::error() const {
    return velsim_ ? velsim_->error() : vsftpd_->error();
}
int FtpServer::port() const {
    return velsim_ ? velsim_->port() : vsftpd_->port();
}
const char* FtpServer::user() const {
    return velsim_ ? kVelsimUser : velxfr::test::VsftpdServer::kUser;
}
const char* FtpServer::password() const {
    return velsim_ ? kVelsimPassword : "guest@example.invalid";
}

// For base ONE the simulator gives 'VELT.DATA.ONE' with its quotes, while stored_path looks for
// the file VELT.DATA.ONE without them. The two must keep the same prefix.
std::string FtpServer::server_name(const std::string& base) const {
    if (velsim_) return "'VELT.DATA." + base + "'";
    return std::string(velxfr::test::VsftpdServer::kFolder) + "/" + base;
}

std::filesystem::path FtpServer::stored_path(const std::string& base) const {
    if (velsim_) return velsim_->root() / ("VELT.DATA." + base);
    return vsftpd_->root() / base;
}

// For the simulator the star must stand inside the closing quote, as in 'VELT.DATA.AB*'.
std::string FtpServer::pattern(const std::string& prefix) const {
    if (velsim_) return "'VELT.DATA." + prefix + "*'";
    return std::string(velxfr::test::VsftpdServer::kFolder) + "/" + prefix + "*";
}

Client::~Client() {
    close();
}

namespace {
// A plain flag and not a count, so only one OwnTrace should live at a time.
bool trace_owned = false;  // by an OwnTrace
}  // namespace

OwnTrace::OwnTrace(const std::string& file) {
    ok_ = velftp_initialise(("trace=" + file).c_str(), 0) == 0;
    trace_owned = true;
}

OwnTrace::~OwnTrace() {
    trace_owned = false;
}

velftp_handle Client::connect(const FtpServer& server, int timeout_seconds) {
    // A client used again gives up its former session first, or that handle would be lost.
    close();
    // VELFTP_TEST_TRACE=FILE keeps the protocol trace of a failing test,
    // unless the test reads a trace of its own.
    const char* trace = std::getenv("VELFTP_TEST_TRACE");
    // Set before the connect, so the trace holds the session from its start.
    if (trace != nullptr && !trace_owned) {
        velftp_initialise(("trace=" + std::string(trace)).c_str(), 0);
    }
    handle_ =
        velftp_connect("127.0.0.1", server.port(), 0, 0, timeout_seconds, server.tls() ? VELFTP_OPTION_SECURE : 0, 0);
    return handle_;
}

bool Client::open(const FtpServer& server, int timeout_seconds) {
    connect(server, timeout_seconds);
    // After a failure the handle stays open, so reply() can still tell the reason.
    return velftp_is_connected(handle_) == 1 && velftp_log_on(handle_, server.user(), server.password(), 0) == 0;
}

std::string Client::reply() const {
    return last_reply(handle_);
}

void Client::close() {
    if (handle_ > 0) velftp_disconnect(handle_);
    // With -1 a second close, such as the destructor's, does nothing.
    handle_ = -1;
}

std::string last_reply(velftp_handle handle) {
    char buf[VELFTP_REPLY_BUFFER_SIZE] = {};
    velftp_last_reply_text(handle, buf, sizeof buf);
    return buf;
}

// Names are compared whole and come back in the order the directory gives them, which is not
// sorted.
std::vector<std::string> other_files(const std::filesystem::path& folder, const std::vector<std::string>& keep) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) found.push_back(name);
    }
    return found;
}

}  // namespace velxfr::test
