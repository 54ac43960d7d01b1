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

#include "support/server_process.h"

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

class VsftpdServer : public ServerProcess {
public:
    explicit VsftpdServer(VsftpdOptions options = {});

    static constexpr const char* kBinary = "/usr/sbin/vsftpd";
    static constexpr const char* kUser = "anonymous";

    // root() is the anonymous user's folder "pub": files put there can be
    // fetched as "pub/NAME", uploads to "pub/NAME" land there. log_lines()
    // are vsftpd's own log with the protocol lines (log_ftp_protocol=YES).
    static constexpr const char* kFolder = "pub";

private:
    bool start_once(const VsftpdOptions& options, int port);
    std::filesystem::path anon_root_;
};

}  // namespace velxfr::test
