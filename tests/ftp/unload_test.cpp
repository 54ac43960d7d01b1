// libvelftp.so loaded and unloaded many times in one process, with a TLS
// session each time, as a caller that binds the library for one call and
// lets it go again. The library must really leave memory at dlclose (else
// the check below sees nothing), and under the asan preset LeakSanitizer
// must find nothing that a load cycle left behind.
//
// This program does not link libvelftp.so: it opens it by path.
#include <dlfcn.h>
#include <openssl/ssl.h>

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/velsim_server.h"
#include "velftp.h"
#include "velftp_options.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELXFR_UNDER_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELXFR_UNDER_LSAN 1
#endif
#endif
#ifdef VELXFR_UNDER_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace velxfr::test {
namespace {

const std::string kLibrary = std::string(VELXFR_DIST_DIR) + "/libvelftp.so";
constexpr int kCycles = 20;

// The entries a load cycle uses, looked up in one loaded copy.
struct Library {
    void* handle = nullptr;
    decltype(&velftp_initialise) initialise = nullptr;
    decltype(&velftp_release) release = nullptr;
    decltype(&velftp_connect) connect = nullptr;
    decltype(&velftp_is_connected) is_connected = nullptr;
    decltype(&velftp_log_on) log_on = nullptr;
    decltype(&velftp_transfer_type) transfer_type = nullptr;
    decltype(&velftp_get_file) get_file = nullptr;
    decltype(&velftp_disconnect) disconnect = nullptr;

    bool open() {
        handle = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return false;
        initialise = find<decltype(initialise)>("velftp_initialise");
        release = find<decltype(release)>("velftp_release");
        connect = find<decltype(connect)>("velftp_connect");
        is_connected = find<decltype(is_connected)>("velftp_is_connected");
        log_on = find<decltype(log_on)>("velftp_log_on");
        transfer_type = find<decltype(transfer_type)>("velftp_transfer_type");
        get_file = find<decltype(get_file)>("velftp_get_file");
        disconnect = find<decltype(disconnect)>("velftp_disconnect");
        return initialise && release && connect && is_connected && log_on && transfer_type && get_file && disconnect;
    }

    template <typename Fn>
    Fn find(const char* name) const {
        return reinterpret_cast<Fn>(::dlsym(handle, name));
    }
};

bool still_loaded() {
    void* h = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return false;
    ::dlclose(h);
    return true;
}

enum class Ending { release_then_unload, unload_only };

const char* name_of(Ending e) {
    return e == Ending::release_then_unload ? "ReleaseThenUnload" : "UnloadOnly";
}

// Readable in test listings, not raw bytes.
void PrintTo(Ending e, std::ostream* os) {
    *os << name_of(e);
}

std::string ending_name(const ::testing::TestParamInfo<Ending>& info) {
    return name_of(info.param);
}

class Unload : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override {
        ASSERT_FALSE(still_loaded()) << "this program must not link libvelftp.so";
        ASSERT_TRUE(TestCa::get().ok());
        std::vector<std::string> args = VelsimServer::tls_args();
        args.insert(args.end(), {"--user", "VELT001:SECRET1"});
        sim_ = std::make_unique<VelsimServer>(args);
        ASSERT_TRUE(sim_->ok()) << sim_->error();
        ASSERT_TRUE(write_file(sim_->root() / "VELT.DATA.SMALL", pattern_bytes(70000)));
    }

    // One TLS session with a download (a control and a data connection,
    // each with a socket BIO of its own).
    void one_session(const Library& lib) const {
        ASSERT_EQ(lib.initialise("", 0), 0);
        const velftp_handle h = lib.connect("127.0.0.1", sim_->port(), 0, 0, 10, VELFTP_OPTION_SECURE, 0);
        ASSERT_EQ(lib.is_connected(h), 1);
        ASSERT_EQ(lib.log_on(h, "VELT001", "SECRET1", 0), 0);
        ASSERT_EQ(lib.transfer_type(h, VELFTP_TYPE_BINARY), 0);
        EXPECT_EQ(lib.get_file(h, dir_.file("SMALL").c_str(), "'VELT.DATA.SMALL'", 0, 0), 0);
        lib.disconnect(h);
    }

    TempDir dir_{"unload"};
    std::unique_ptr<VelsimServer> sim_;
};

// The next free ex_data indexes of SSL and SSL_CTX (taking them): libssl
// stays loaded and never frees an index, so a library that registers one of
// its own on every load makes them grow with the load cycles.
std::pair<int, int> next_ex_data_indexes() {
    return {SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr),
            SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr)};
}

TEST_P(Unload, TlsSessionsInManyLoadCyclesLeaveNothingBehind) {
    const auto [ssl_index, ctx_index] = next_ex_data_indexes();
    for (int i = 0; i < kCycles; ++i) {
        Library lib;
        ASSERT_TRUE(lib.open()) << ::dlerror();
        one_session(lib);
        if (GetParam() == Ending::release_then_unload) lib.release();
        ASSERT_EQ(::dlclose(lib.handle), 0);
        // A library the loader keeps would hide what a cycle leaves behind.
        ASSERT_FALSE(still_loaded()) << "libvelftp.so stays loaded after dlclose (cycle " << i << ")";
    }
    EXPECT_EQ(read_file(dir_ / "SMALL"), pattern_bytes(70000));
    EXPECT_EQ(next_ex_data_indexes(), std::make_pair(ssl_index + 1, ctx_index + 1))
        << "libssl tables grew with every load of the library";
#ifdef VELXFR_UNDER_LSAN
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found memory the load cycles left behind";
#endif
}

INSTANTIATE_TEST_SUITE_P(Endings, Unload, ::testing::Values(Ending::release_then_unload, Ending::unload_only),
                         ending_name);

}  // namespace
}  // namespace velxfr::test
