// The fixtures themselves: a broken fixture would make every server test
// fail for the wrong reason.
#include <gtest/gtest.h>
#include <filesystem>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/velsim_server.h"
#include "support/vsftpd_server.h"

namespace velxfr::test {
namespace {

TEST(TempDir, WritesReadsAndRemovesEverything) {
    std::filesystem::path kept;
    {
        TempDir dir("support");
        kept = dir.path();
        // The length is given because a plain literal would end at the null byte; this shows that
        // binary content survives both ways.
        const auto file = dir.write("a.bin", std::string("x\0y", 3));
        EXPECT_EQ(read_file(file), std::string("x\0y", 3));
        std::filesystem::create_directories(dir / "sub/deeper");
    }
    // The guard has gone out of scope, and its folder with it, though it held a file and nested
    // folders.
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_EQ(read_file(kept / "a.bin"), std::nullopt);
}

TEST(ChildProcess, ReadsLinesAndStops) {
    ChildProcess child;
    ASSERT_TRUE(child.start({"/bin/sh", "-c", "echo one; echo two; exec sleep 60"}));
    EXPECT_EQ(child.read_line(std::chrono::seconds(5)), "one");
    EXPECT_EQ(child.read_line(std::chrono::seconds(5)), "two");
    // The sleep keeps stdout open, so this nullopt comes from the time-out and not from EOF.
    EXPECT_EQ(child.read_line(std::chrono::milliseconds(50)), std::nullopt);
    child.stop();
    EXPECT_FALSE(child.running());
    EXPECT_EQ(run_program({"/bin/sh", "-c", "exit 3"}), 3);
}

TEST(TestCa, IssuesCertificatesAndSetsTrustStore) {
    const TestCa& ca = TestCa::get();
    ASSERT_TRUE(ca.ok());
    for (const std::string& f :
         {ca.ca_file(), ca.server().cert, ca.server().key, ca.wrong_host().cert, ca.untrusted().cert}) {
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
    }
    EXPECT_EQ(run_program({"/usr/bin/openssl", "verify", "-CAfile", ca.ca_file(), ca.server().cert}), 0);
    // A failed start would give -1 and pass here too, but the check above has shown that openssl
    // runs.
    EXPECT_NE(run_program({"/usr/bin/openssl", "verify", "-CAfile", ca.ca_file(), ca.untrusted().cert}), 0);
    const char* env = std::getenv("SSL_CERT_FILE");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env, ca.ca_file());
}

TEST(VsftpdServer, StartsPlainAndTls) {
    // Each round makes its own server, and the first is gone before the second starts.
    for (const bool tls : {false, true}) {
        VsftpdOptions options;
        options.tls = tls;
        VsftpdServer server(options);
        ASSERT_TRUE(server.ok()) << server.error();
        EXPECT_GT(server.port(), 0);
        EXPECT_TRUE(std::filesystem::is_directory(server.root()));
    }
}

TEST(VelsimServer, StartsAndReportsItsPort) {
    if (!std::filesystem::exists(VELXFR_VELSIM)) GTEST_SKIP() << "velsim is not there yet";
    VelsimServer sim({"--user", "VELT001:SECRET1"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    EXPECT_GT(sim.port(), 0);
    // The arguments in this file are separated by null bytes, which std::string keeps, so find
    // searches all of them.
    EXPECT_TRUE(std::filesystem::is_directory(sim.root()));
    // Any local user can read a command line: the password must not be on it.
    const std::string args = read_file("/proc/" + std::to_string(sim.pid()) + "/cmdline").value_or("");
    // Also proves that the command line was read: an empty string would pass the password check
    // below by itself.
    EXPECT_NE(args.find("--user-file"), std::string::npos);
    EXPECT_EQ(args.find("SECRET1"), std::string::npos);
}

}  // namespace
}  // namespace velxfr::test
