// Explicit TLS for one session: the client context that verifies the
// server's certificate and host name against the system trust store
// (OpenSSL's SSL_CERT_FILE and SSL_CERT_DIR apply), and keeps the control
// connection's TLS session so that every data connection resumes it, as
// servers that insist on session reuse require. Over TLS 1.3 a server may
// accept each ticket once only, so the tickets that every connection of the
// session receives are kept, and each data connection takes the newest.
#pragma once

#include <openssl/ssl.h>
#include <deque>
#include <memory>
#include <string>

#include "status.h"

namespace velftp {

// Frees the socket BIO method when no connection uses it (it is made again
// when needed).
void release_tls_method();

class TlsContext {
public:
    // A context for connections to host (a DNS name or an IP address).
    static Status create(const std::string& host, std::unique_ptr<TlsContext>& out);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // A new client connection on fd, set to verify the server. A data
    // connection offers the control connection's session for resumption.
    SSL* new_connection(int fd, bool control, std::string& error);

    // The host the context checks certificates for.
    const std::string& host() const { return host_; }
    // The server certificate of the last handshake that refused it; nullptr
    // when none was refused.
    X509* refused_certificate() const { return refused_; }

private:
    TlsContext() = default;
    static int on_new_session(SSL* ssl, SSL_SESSION* session);
    // Keeps the server's certificate when the check refuses it, so the
    // refusal can describe it; never changes the verdict.
    static int on_verify(int preverify_ok, X509_STORE_CTX* store);
    // The newest unused session, else the last one used (TLS 1.2 sessions
    // resume any number of times and bring no new ones); nullptr when none.
    SSL_SESSION* take_session();
    static constexpr std::size_t kMaxSessions = 8;
    SSL_CTX* ctx_ = nullptr;
    std::string host_;
    bool host_is_ip_ = false;
    std::deque<SSL_SESSION*> sessions_;
    SSL_SESSION* last_used_ = nullptr;
    X509* refused_ = nullptr;
};

// The reason for the last TLS failure on ssl (after a handshake, the
// certificate check comes first), with OpenSSL's error queue emptied. A
// refused certificate is described whole: why, subject, issuer, validity
// and SHA-256 fingerprint, and what to ask VEL.
std::string tls_failure_text(SSL* ssl);

// A certificate refusal as tls_failure_text gives it, for `verify_result`
// (an X509_V_ERR_* code) and the certificate the server showed (or nullptr).
std::string certificate_refusal_text(const std::string& host, long verify_result, X509* certificate);

}  // namespace velftp
