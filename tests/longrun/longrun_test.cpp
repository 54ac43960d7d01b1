// Many engine calls in one process, as a provider's own software makes them
// all day: each call binds VELXFR by its program name, asks for the
// transaction number (mode '9': connect, log the connection, end) and
// releases the engine again. Open files and memory must stay flat, and under
// the asan preset LeakSanitizer reports anything a call leaves behind.
//
// VELXFR_LONGRUN_CALLS sets the number of calls of each kind (plain and
// TLS); CI runs a few hundred, a soak run 1000 or more.
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "shared/call_record.h"
#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/velsim_server.h"
#include "tests/engine/engine_fixture.h"

namespace velxfr::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;  // ASan's quarantine holds freed memory: RSS says nothing there
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif
#else
constexpr bool kUnderAsan = false;
#endif

int calls_per_kind() {
    const char* env = std::getenv("VELXFR_LONGRUN_CALLS");
    const int n = env != nullptr ? std::atoi(env) : 0;
    return n > 0 ? n : 150;
}

int open_descriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d) != nullptr) ++n;
        ::closedir(d);
    }
    return n - 3;  // ".", ".." and the one opendir holds
}

// Bytes the heap holds in use: what a call leaves behind in libraries that
// stay loaded (libcrypto's tables) shows here, a few bytes at a time.
std::size_t heap_in_use() {
    return mallinfo2().uordblks;
}

long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

enum class Channel { plain, tls };

void PrintTo(Channel c, std::ostream* os) {
    *os << (c == Channel::tls ? "Tls" : "Plain");
}

std::string channel_name(const ::testing::TestParamInfo<Channel>& info) {
    return info.param == Channel::tls ? "Tls" : "Plain";
}

class LongRun : public EngineWithServer, public ::testing::WithParamInterface<Channel> {
protected:
    void SetUp() override {
        EngineWithServer::SetUp();
        if (GetParam() != Channel::tls) return;
        ASSERT_TRUE(TestCa::get().ok());
        ASSERT_NO_FATAL_FAILURE(serve(VelsimServer::tls_args()));
        // The secure channel check before each TLS call works on stores of the test's own.
        ASSERT_TRUE(write_file(system_dir / "libssl.so.3", ""));
        ASSERT_EQ(::setenv("VELXFR_REGISTRY_DIR", registry.path().c_str(), 1), 0);
        ASSERT_EQ(::setenv("VELXFR_SYSTEM_DIR", system_dir.path().c_str(), 1), 0);
        field_span(cfg, config::kSslFlag)[0] = '1';
    }
    void TearDown() override {
        ::unsetenv("VELXFR_REGISTRY_DIR");
        ::unsetenv("VELXFR_SYSTEM_DIR");
        EngineWithServer::TearDown();
    }

    // One mode '9' call; false (with the reason recorded) when it did not report 42.
    bool one_call() {
        CallRecord call = make_call("VELP001", '9');
        call_engine(dir.path(), call);
        EXPECT_EQ(callrec::overall_result(call), 42);
        return callrec::overall_result(call) == 42;
    }

    TempDir registry{"longrun-registry"};
    TempDir system_dir{"longrun-system"};
};

TEST_P(LongRun, ModeNineCallsLeaveNoFilesOpenAndMemoryFlat) {
    ASSERT_NE(sim, nullptr);
    set_text(field_span(cfg, config::kTransactionNumber), "000000042");
    write_config(cfg);
    const int calls = calls_per_kind();
    // The first calls load what stays loaded for good (OpenSSL's tables, the
    // panel runtime): measure from there.
    constexpr int kWarmUp = 10;
    for (int i = 0; i < kWarmUp; ++i) ASSERT_TRUE(one_call()) << "call " << i;
    const int fds_before = open_descriptors();
    const long rss_before = resident_kib();
    const std::size_t heap_before = heap_in_use();
    for (int i = kWarmUp; i < calls; ++i) ASSERT_TRUE(one_call()) << "call " << i;
    const double per_call = (static_cast<double>(heap_in_use()) - static_cast<double>(heap_before)) / (calls - kWarmUp);
    std::cout << "heap in use: " << per_call << " bytes more per call over " << calls - kWarmUp << " calls\n";
    RecordProperty("heap_bytes_per_call", std::to_string(per_call));
    EXPECT_EQ(open_descriptors(), fds_before) << "after " << calls << " calls";
    if (GetParam() == Channel::tls) {
        EXPECT_EQ(log_of(*sim, "AUTH").size(), static_cast<std::size_t>(calls));
    }
    if (!kUnderAsan) {
        // A leak of a few hundred bytes a call shows after a few hundred calls
        // only under LeakSanitizer; this catches the large ones in every build.
        EXPECT_LT(resident_kib() - rss_before, 8 * 1024) << "KiB more resident after " << calls << " calls";
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, LongRun, ::testing::Values(Channel::plain, Channel::tls), channel_name);

}  // namespace
}  // namespace velxfr::test
