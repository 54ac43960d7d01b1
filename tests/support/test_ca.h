// A throwaway certificate authority for TLS tests, made once per process in
// a temporary folder with the openssl command. Making it points OpenSSL's
// SSL_CERT_FILE at the CA, so clients that use the default trust store
// trust the test server and nothing else.
#pragma once

#include <string>

namespace velxfr::test {

struct CertAndKey {
    std::string cert;  // PEM file
    std::string key;   // PEM file
};

class TestCa {
public:
    // The process's CA; made on first use. ok() is false when openssl failed.
    static const TestCa& get();

    bool ok() const { return ok_; }
    const std::string& ca_file() const { return ca_file_; }
    // Issued by the CA for 127.0.0.1, ::1 and localhost.
    const CertAndKey& server() const { return server_; }
    // Issued by the CA, but only for other.invalid: the host name check fails.
    const CertAndKey& wrong_host() const { return wrong_host_; }
    // Self-signed for 127.0.0.1 and localhost: not trusted.
    const CertAndKey& untrusted() const { return untrusted_; }
    // Issued by the CA for 127.0.0.1 and localhost, valid only on 1 January 2020.
    const CertAndKey& expired() const { return expired_; }

private:
    TestCa();
    bool ok_ = false;
    std::string dir_;
    std::string ca_file_;
    CertAndKey server_;
    CertAndKey wrong_host_;
    CertAndKey untrusted_;
    CertAndKey expired_;
};

}  // namespace velxfr::test
