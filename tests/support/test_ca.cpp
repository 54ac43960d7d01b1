/*
 * Makes throwaway certificates by running the openssl command in one temporary folder. The first
 * call to get() runs the constructor, which makes the CA's key and certificate before any leaf,
 * because issue() and issue_expired() sign with the ca.key and ca.pem found in that folder. The
 * steps are chained with &&, so the first failure skips the rest and leaves ok_ false.
 * SSL_CERT_FILE is set for the whole process only once all steps have succeeded.
 */
#include "support/test_ca.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace velxfr::test {

namespace {

constexpr const char* kOpenssl = "/usr/bin/openssl";

bool openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.emplace_back(kOpenssl);
    for (const std::string& a : args) argv.push_back(a);
    return run_program(argv) == 0;
}

bool make_key(const std::string& key) {
    return openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key});
}

// A leaf certificate for the names in san, signed by the CA in dir.
bool issue(const std::string& dir, const std::string& name, const std::string& san, CertAndKey& out) {
    out.key = dir + "/" + name + ".key";
    out.cert = dir + "/" + name + ".pem";
    const std::string csr = dir + "/" + name + ".csr";
    const std::string ext = dir + "/" + name + ".ext";
    // openssl x509 -req does not take extensions from the request by default, so the names and key
    // usages are handed over in this file through -extfile.
    if (!write_file(ext, "subjectAltName=" + san +
                             "\nbasicConstraints=critical,CA:FALSE\n"
                             "keyUsage=critical,digitalSignature\n"
                             "extendedKeyUsage=serverAuth\n")) {
        return false;
    }
    // Each command reads what the one before it wrote: key, request, certificate. The serial comes
    // from the length of the name: "server" gives 6 * 7919 + 2 = 47516 and "wronghost" 9 * 7919 +
    // 2 = 71273. Two names of equal length would share a serial under the same CA.
    return make_key(out.key) && openssl({"req", "-new", "-key", out.key, "-subj", "/CN=" + name, "-out", csr}) &&
           openssl({"x509", "-req", "-in", csr, "-CA", dir + "/ca.pem", "-CAkey", dir + "/ca.key", "-set_serial",
                    std::to_string(name.size() * 7919 + 2), "-days", "3", "-extfile", ext, "-out", out.cert});
}

// A leaf for 127.0.0.1 and localhost whose validity ended long ago: only
// `openssl ca` sets dates in the past.
bool issue_expired(const std::string& dir, CertAndKey& out) {
    out.key = dir + "/expired.key";
    out.cert = dir + "/expired.pem";
    const std::string csr = dir + "/expired.csr";
    const std::string db = dir + "/ca-db";
    const std::string cnf = dir + "/ca.cnf";
    std::error_code ec;
    std::filesystem::create_directories(db, ec);
    // openssl ca keeps its state in files that must exist beforehand: an empty index and the next
    // serial in hex, so this certificate gets 0x1000. The policy asks only for a common name,
    // which the request's /CN=expired supplies.
    if (!write_file(db + "/index", "") || !write_file(db + "/serial", "1000\n") ||
        !write_file(cnf, "[ca]\ndefault_ca = test\n[test]\ndatabase = " + db + "/index\nnew_certs_dir = " + db +
                             "\nserial = " + db +
                             "/serial\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                             "copy_extensions = none\nx509_extensions = leaf\n[any]\ncommonName = supplied\n"
                             "[leaf]\nsubjectAltName = IP:127.0.0.1,DNS:localhost\n"
                             "basicConstraints = critical,CA:FALSE\nextendedKeyUsage = serverAuth\n")) {
        return false;
    }
    return make_key(out.key) && openssl({"req", "-new", "-key", out.key, "-subj", "/CN=expired", "-out", csr}) &&
           openssl({"ca", "-batch", "-config", cnf, "-cert", dir + "/ca.pem", "-keyfile", dir + "/ca.key", "-in", csr,
                    "-out", out.cert, "-notext", "-startdate", "20200101000000Z", "-enddate", "20200102000000Z"});
}

}  // namespace

const TestCa& TestCa::get() {
    // Built once even when several threads call together. A failed build is not tried again: later
    // callers get the same object with ok() false.
    static const TestCa ca;
    return ca;
}

TestCa::TestCa() {
    // Lives as long as the process; the files are small.
    static TempDir dir("velxfr-ca");
    dir_ = dir.path().string();
    ca_file_ = dir_ + "/ca.pem";
    const std::string ca_key = dir_ + "/ca.key";
    ok_ = make_key(ca_key) &&
          openssl({"req", "-x509", "-new", "-key", ca_key, "-subj", "/CN=VELXFR Test CA", "-days", "3", "-addext",
                   "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-out",
                   ca_file_}) &&
          issue(dir_, "server", "IP:127.0.0.1,IP:::1,DNS:localhost", server_) &&
          issue(dir_, "wronghost", "DNS:other.invalid", wrong_host_) && issue_expired(dir_, expired_);
    if (ok_) {
        untrusted_.key = dir_ + "/untrusted.key";
        untrusted_.cert = dir_ + "/untrusted.pem";
        // Signed with its own key and never by the CA, while its names match the test server's, so
        // a client refuses it for lack of trust and not for its host name.
        ok_ = make_key(untrusted_.key) &&
              openssl({"req", "-x509", "-new", "-key", untrusted_.key, "-subj", "/CN=localhost", "-days", "3",
                       "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-out", untrusted_.cert});
    }
    // The last argument, 1, replaces a value already in the environment.
    if (ok_) setenv("SSL_CERT_FILE", ca_file_.c_str(), 1);
}

}  // namespace velxfr::test
