// A stock vsftpd started for one test in the foreground on 127.0.0.1 and a
// free port, with a generated configuration: anonymous logon (user
// "anonymous", any password) that may upload, overwrite and delete in its
// folder "pub"; optionally explicit TLS with the test CA's certificate,
// required for logon and data, with require_ssl_reuse=YES and TLS 1.3
// allowed. Stopped, with every session it forked, when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace velxfr::test {

struct VsftpdOptions {
    bool tls = false;
    // Uploads must end with a TLS close_notify, not a bare TCP FIN.
    bool strict_ssl_read_eof = false;
    // Certificate and key; empty means the test CA's server certificate.
    std::string cert;
    std::string key;
    // Extra "name=value" lines appended to the configuration.
    std::vector<std::string> extra;
    // The port to listen on; 0 takes a free one. A port of the caller's
    // choice is tried once (a configuration's 4-digit field holds only some).
    int port = 0;
};

class VsftpdServer {
public:
    explicit VsftpdServer(VsftpdOptions options = {});
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;

    static constexpr const char* kBinary = "/usr/sbin/vsftpd";
    static constexpr const char* kUser = "anonymous";

    bool ok() const { return port_ > 0; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // The anonymous user's folder "pub": files put here can be fetched as
    // "pub/NAME", uploads to "pub/NAME" land here.
    const std::filesystem::path& root() const { return root_; }
    static constexpr const char* kFolder = "pub";
    // vsftpd's own log with the protocol lines (log_ftp_protocol=YES).
    std::vector<std::string> log_lines() const;

private:
    bool start_once(const VsftpdOptions& options, int port);
    TempDir dir_{"vsftpd"};
    std::filesystem::path anon_root_;
    std::filesystem::path root_;
    std::filesystem::path log_;
    ChildProcess process_;
    int port_ = 0;
    std::string error_;
};

}  // namespace velxfr::test
