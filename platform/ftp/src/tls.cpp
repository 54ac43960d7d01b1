#include "tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "connect_failure.h"
#include "velftp_options.h"

namespace velftp {

namespace {

// The control connection's SSL carries this as its app data, so that its
// sessions are kept; the context carries its TlsContext. App data is the
// slot libcrypto reserves: an ex_data index of our own would be registered
// again on every load of the library and never be freed.
char control_marker = 'c';

// A socket BIO that sends with MSG_NOSIGNAL: OpenSSL's own writes with
// write(), which raises SIGPIPE on a connection the peer has closed and
// would end the caller's process.
int socket_fd(BIO* bio) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

int bio_write(BIO* bio, const char* buf, int len) {
    BIO_clear_retry_flags(bio);
    for (;;) {
        const ssize_t n = ::send(socket_fd(bio), buf, static_cast<std::size_t>(len), MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
        return -1;
    }
}

int bio_read(BIO* bio, char* buf, int len) {
    BIO_clear_retry_flags(bio);
    for (;;) {
        const ssize_t n = ::recv(socket_fd(bio), buf, static_cast<std::size_t>(len), 0);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(bio);
        return -1;
    }
}

long bio_ctrl(BIO*, int cmd, long, void*) {
    switch (cmd) {
        case BIO_CTRL_FLUSH:
        case BIO_CTRL_DUP:
            return 1;
        default:
            return 0;
    }
}

// The BIO method lives while BIOs use it; it is freed when the library is
// released or unloaded and none is left, so dlopen/dlclose cycles leak nothing.
std::recursive_mutex method_mutex;  // BIO_new and BIO_free call back with it held
BIO_METHOD* socket_bio_method = nullptr;
std::size_t live_bios = 0;
bool unloading = false;

void free_method_if_unused() {
    if (live_bios == 0 && socket_bio_method != nullptr) {
        BIO_meth_free(socket_bio_method);
        socket_bio_method = nullptr;
    }
}

int bio_create(BIO* bio) {
    BIO_set_init(bio, 1);
    const std::lock_guard<std::recursive_mutex> lock(method_mutex);
    ++live_bios;
    return 1;
}

int bio_destroy(BIO*) {
    const std::lock_guard<std::recursive_mutex> lock(method_mutex);
    --live_bios;
    if (unloading) free_method_if_unused();
    return 1;
}

// A new BIO on the socket method; made under the lock, so that a release
// cannot free the method in between.
BIO* new_socket_bio() {
    const std::lock_guard<std::recursive_mutex> lock(method_mutex);
    if (socket_bio_method == nullptr) {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "velftp socket");
        if (m == nullptr) return nullptr;
        BIO_meth_set_write(m, bio_write);
        BIO_meth_set_read(m, bio_read);
        BIO_meth_set_ctrl(m, bio_ctrl);
        BIO_meth_set_create(m, bio_create);
        BIO_meth_set_destroy(m, bio_destroy);
        socket_bio_method = m;
    }
    return BIO_new(socket_bio_method);
}

__attribute__((destructor)) void on_unload() {
    const std::lock_guard<std::recursive_mutex> lock(method_mutex);
    unloading = true;  // the last BIO still open frees the method
    free_method_if_unused();
}

std::string drain_errors() {
    std::string text;
    unsigned long e = 0;
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (text.empty()) text = buf;
    }
    return text;
}

}  // namespace

void release_tls_method() {
    const std::lock_guard<std::recursive_mutex> lock(method_mutex);
    free_method_if_unused();
}

Status TlsContext::create(const std::string& host, std::unique_ptr<TlsContext>& out) {
    std::unique_ptr<TlsContext> c(new TlsContext());
    c->host_ = host;
    unsigned char addr[16];
    c->host_is_ip_ = inet_pton(AF_INET, host.c_str(), addr) == 1 || inet_pton(AF_INET6, host.c_str(), addr) == 1;
    c->ctx_ = SSL_CTX_new(TLS_client_method());
    if (c->ctx_ == nullptr) {
        return Status::fail(VELFTP_ERROR_TLS, "Cannot set up TLS: " + drain_errors());
    }
    SSL_CTX_set_min_proto_version(c->ctx_, TLS1_2_VERSION);
    SSL_CTX_set_verify(c->ctx_, SSL_VERIFY_PEER, &TlsContext::on_verify);
    if (SSL_CTX_set_default_verify_paths(c->ctx_) != 1) {
        return Status::fail(VELFTP_ERROR_TLS, "Cannot load the trusted certificates: " + drain_errors());
    }
    SSL_CTX_set_mode(c->ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Whole bursts per receive instead of a record header and body apart;
    // safe because reads wait on the socket only after OpenSSL wants more.
    SSL_CTX_set_read_ahead(c->ctx_, 1);
    SSL_CTX_set_default_read_buffer_len(c->ctx_, std::size_t{64} * 1024);
    SSL_CTX_set_session_cache_mode(c->ctx_, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(c->ctx_, &TlsContext::on_new_session);
    SSL_CTX_set_app_data(c->ctx_, c.get());
    out = std::move(c);
    return Status::success();
}

TlsContext::~TlsContext() {
    for (SSL_SESSION* session : sessions_) SSL_SESSION_free(session);
    if (last_used_ != nullptr) SSL_SESSION_free(last_used_);
    if (refused_ != nullptr) X509_free(refused_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
}

int TlsContext::on_verify(int preverify_ok, X509_STORE_CTX* store) {
    if (preverify_ok == 1) return 1;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* self = ssl == nullptr ? nullptr : static_cast<TlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    X509* shown = X509_STORE_CTX_get0_cert(store);  // the server's own, whatever depth failed
    if (self != nullptr && shown != nullptr && X509_up_ref(shown) == 1) {
        if (self->refused_ != nullptr) X509_free(self->refused_);
        self->refused_ = shown;
    }
    return preverify_ok;
}

int TlsContext::on_new_session(SSL* ssl, SSL_SESSION* session) {
    auto* self = static_cast<TlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (self == nullptr || SSL_SESSION_is_resumable(session) != 1) return 0;
    // Data connections only get here by resuming the control connection's
    // session, so their tickets continue the same one.
    if (SSL_get_app_data(ssl) != &control_marker && SSL_session_reused(ssl) != 1) {
        return 0;
    }
    self->sessions_.push_back(session);
    if (self->sessions_.size() > kMaxSessions) {
        SSL_SESSION_free(self->sessions_.front());
        self->sessions_.pop_front();
    }
    return 1;  // the reference is ours now
}

SSL_SESSION* TlsContext::take_session() {
    if (!sessions_.empty()) {
        if (last_used_ != nullptr) SSL_SESSION_free(last_used_);
        last_used_ = sessions_.back();
        sessions_.pop_back();
    }
    return last_used_;
}

SSL* TlsContext::new_connection(int fd, bool control, std::string& error) {
    ERR_clear_error();
    SSL* ssl = SSL_new(ctx_);
    if (ssl == nullptr) {
        error = "Cannot set up TLS: " + drain_errors();
        return nullptr;
    }
    BIO* bio = new_socket_bio();
    bool ok = bio != nullptr;
    if (ok) {
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
        SSL_set_bio(ssl, bio, bio);  // ssl owns it now
    }
    if (host_is_ip_) {
        ok = ok && X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host_.c_str()) == 1;
    } else {
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        ok = ok && SSL_set1_host(ssl, host_.c_str()) == 1 &&
             SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                      const_cast<char*>(host_.c_str())) == 1;  // SSL_set_tlsext_host_name
    }
    if (control) {
        ok = ok && SSL_set_app_data(ssl, &control_marker) == 1;
    } else if (SSL_SESSION* session = take_session()) {
        ok = ok && SSL_set_session(ssl, session) == 1;
    }
    if (!ok) {
        error = "Cannot set up TLS: " + drain_errors();
        SSL_free(ssl);
        return nullptr;
    }
    return ssl;
}

namespace {

// What the refusal means for the user, after "The server certificate of HOST ".
std::string refusal_reason(long verify_result) {
    switch (verify_result) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return "has expired";
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return "is not valid yet";
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return "is issued for another name";
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            return "is not signed by a certificate authority this PC trusts";
        default:
            return std::string("is not trusted (") + X509_verify_cert_error_string(verify_result) + ")";
    }
}

// What a BIO printer wrote, as one safe line.
template <typename Print>
std::string printed(Print print) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio == nullptr) return "?";
    std::string text;
    if (print(bio)) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        if (n > 0 && data != nullptr) text.assign(data, static_cast<std::size_t>(n));
    }
    BIO_free(bio);
    return text.empty() ? std::string("?") : one_line(text);
}

std::string name_text(const X509_NAME* name) {
    // "CN = vel.example, O = VEL", as openssl x509 -subject shows it; control
    // characters escaped, UTF-8 kept.
    constexpr unsigned long kFlags = XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB;
    return printed([&](BIO* bio) { return X509_NAME_print_ex(bio, name, 0, kFlags) >= 0; });
}

std::string time_text(const ASN1_TIME* time) {
    return printed([&](BIO* bio) { return time != nullptr && ASN1_TIME_print(bio, time) == 1; });
}

// "AB:CD:...", as openssl x509 -fingerprint -sha256 prints it.
std::string sha256_fingerprint(X509* certificate) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(certificate, EVP_sha256(), md, &n) != 1) return "?";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < n; ++i) {
        if (i > 0) text += ':';
        text += kHex[md[i] >> 4];
        text += kHex[md[i] & 0x0f];
    }
    return text;
}

}  // namespace

std::string certificate_refusal_text(const std::string& host, long verify_result, X509* certificate) {
    std::string text = std::string(kCertificateRefused) + host + " " + refusal_reason(verify_result) +
                       ", so the connection was refused.";
    if (certificate != nullptr) {
        text += "\r\nSubject: " + name_text(X509_get_subject_name(certificate));
        text += "\r\nIssuer: " + name_text(X509_get_issuer_name(certificate));
        text += "\r\nValid from " + time_text(X509_get0_notBefore(certificate)) + " to " +
                time_text(X509_get0_notAfter(certificate));
        text += "\r\nSHA-256 fingerprint: " + sha256_fingerprint(certificate);
    }
    text += "\r\n";
    text += kTrustAdvice;
    return text;
}

std::string tls_failure_text(SSL* ssl) {
    std::string detail = drain_errors();
    if (ssl != nullptr) {
        const long verify = SSL_get_verify_result(ssl);
        if (verify != X509_V_OK) {
            const auto* self = static_cast<const TlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
            return certificate_refusal_text(self != nullptr ? self->host() : std::string("the server"), verify,
                                            self != nullptr ? self->refused_certificate() : nullptr);
        }
    }
    return detail.empty() ? std::string("TLS failure") : "TLS failure: " + detail;
}

}  // namespace velftp
