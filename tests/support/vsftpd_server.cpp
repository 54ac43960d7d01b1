/*
 * Runs vsftpd as a foreground child and finds out by probing when it is ready. The constructor
 * checks the binary, settles the certificate and prepares the folders, then tries one or more
 * ports. For each port start_once() writes a new configuration, starts the process and calls
 * greets() until a greeting arrives, the process ends or time runs out. port_ is set only after a
 * greeting, so a port other than 0 means that the server has answered.
 */
#include "support/vsftpd_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <thread>

#include "support/test_ca.h"

namespace velxfr::test {

namespace {

using Clock = std::chrono::steady_clock;

// Serves both directions: free_port() binds to it with port 0, and greets() connects to it with a
// real port. Port and address are stored in network byte order, as the socket calls expect.
sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// A port the kernel just handed out; another process may still take it
// before vsftpd binds, which start-up notices and retries.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr = loopback(0);
    int port = 0;
    socklen_t len = sizeof addr;
    // Binding to port 0 makes the kernel pick a port, and getsockname() reads back which one. If
    // either call fails the result stays 0, which the constructor's loop counts as a used attempt.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

// True once a connection to port gets a "220" greeting.
bool greets(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr = loopback(port);
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        pollfd p{fd, POLLIN, 0};
        char buf[4] = {};
        // Waits up to two seconds for the greeting to begin. MSG_WAITALL gathers the three bytes
        // even when they arrive in pieces, so a reply starting "220 " is seen as "220". A refused
        // connection never gets here and gives false at once.
        if (poll(&p, 1, 2000) == 1 && recv(fd, buf, 3, MSG_WAITALL) == 3) {
            ok = std::string(buf, 3) == "220";
        }
    }
    close(fd);
    return ok;
}

}  // namespace

VsftpdServer::VsftpdServer(VsftpdOptions options) : ServerProcess("vsftpd") {
    if (!error_.empty()) return;
    if (access(kBinary, X_OK) != 0) {
        error_ = std::string(kBinary) + " is not installed";
        return;
    }
    // If either path is empty both are replaced, so that certificate and key remain a matching
    // pair. A certificate given without its key is therefore not used.
    if (options.tls && (options.cert.empty() || options.key.empty())) {
        const TestCa& ca = TestCa::get();
        if (!ca.ok()) {
            error_ = "the test CA could not be made";
            return;
        }
        options.cert = ca.server().cert;
        options.key = ca.server().key;
    }
    // The anonymous session runs as the ftp user, chrooted to a folder that
    // vsftpd insists it cannot write; uploads go to its sub-folder "pub".
    anon_root_ = dir_ / "anon";
    root_ = anon_root_ / "pub";
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(dir_ / "empty");
    const auto reachable = std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                           std::filesystem::perms::others_exec;
    // Sets the mode to exactly 0755: the ftp user has to pass through both folders to reach "pub",
    // but only the owner may write in them.
    std::filesystem::permissions(dir_.path(), reachable);
    std::filesystem::permissions(anon_root_, reachable);
    // Without an ftp account the folder keeps its present owner and start-up goes on.
    if (const passwd* ftp = getpwnam("ftp")) {
        if (chown(root_.c_str(), ftp->pw_uid, ftp->pw_gid) != 0) {
            error_ = "cannot give the root folder to the ftp user";
            return;
        }
    }
    log_ = dir_ / "vsftpd.log";
    // A port chosen by the caller gets one attempt. Otherwise there are up to five, each with a
    // newly picked port, and the loop stops at the first that works.
    for (int attempt = 0; attempt < (options.port != 0 ? 1 : 5) && port_ == 0; ++attempt) {
        const int port = options.port != 0 ? options.port : free_port();
        if (port > 0 && start_once(options, port)) port_ = port;
    }
    // Only a fallback, for instance when free_port() gave 0 five times; a more exact message from
    // start_once() is kept.
    if (port_ == 0 && error_.empty()) error_ = "vsftpd did not start";
}

bool VsftpdServer::start_once(const VsftpdOptions& options, int port) {
    const std::filesystem::path conf = dir_ / "vsftpd.conf";
    {
        // Truncated on each attempt, because a retry names another port. The block closes the
        // stream, and so flushes the file, before vsftpd reads it.
        std::ofstream out(conf, std::ios::trunc);
        // background=NO keeps vsftpd in the process that process_ started. If it went into the
        // background, that process would end and the wait loop below would take it for a failed
        // start.
        out << "listen=YES\nlisten_ipv6=NO\nbackground=NO\n"
            << "listen_address=127.0.0.1\nlisten_port=" << port << "\n"
            << "pasv_enable=YES\npasv_address=127.0.0.1\n"
            << "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
            << "run_as_launching_user=NO\nsecure_chroot_dir=" << (dir_ / "empty").string() << "\n"
            << "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=NO\n"
            << "anon_root=" << anon_root_.string() << "\n"
            << "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
            << "anon_other_write_enable=YES\nanon_umask=022\nanon_world_readable_only=NO\n"
            << "dirmessage_enable=NO\nuse_localtime=NO\nconnect_from_port_20=NO\n"
            << "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\n"
            << "vsftpd_log_file=" << log_.string() << "\n"
            << "idle_session_timeout=120\ndata_connection_timeout=60\n";
        if (options.tls) {
            out << "ssl_enable=YES\nallow_anon_ssl=YES\n"
                << "force_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                << "require_ssl_reuse=YES\nssl_ciphers=HIGH\n"
                << "ssl_tlsv1=YES\nssl_sslv2=NO\nssl_sslv3=NO\n"
                << "rsa_cert_file=" << options.cert << "\nrsa_private_key_file=" << options.key << "\n"
                << "strict_ssl_read_eof=" << (options.strict_ssl_read_eof ? "YES" : "NO") << "\n";
        }
        for (const std::string& line : options.extra) out << line << "\n";
    }
    const std::string stderr_file = (dir_ / "vsftpd.stderr").string();
    if (!process_.start({kBinary, conf.string()}, stderr_file)) {
        error_ = "cannot start vsftpd";
        return false;
    }
    // The deadline is checked only between probes, so a probe that waits its full two seconds can
    // carry the wait a little past ten.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (!process_.running()) break;  // e.g. the port was taken meanwhile
        if (greets(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reached both when the process ended early and when the deadline passed.
    fail("vsftpd did not start:", stderr_file);
    return false;
}

}  // namespace velxfr::test
