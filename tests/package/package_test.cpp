// The Debian package as cpack builds it from this tree: what it holds, what
// it declares, and that a provider's program builds against the header and
// the library it ships, through its pkg-config file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;

// stdout of argv, whole; "" when it does not start.
std::string output_of(const std::vector<std::string>& argv) {
    // The time limit holds for each line, not for the whole run, and a time-out ends the loop just
    // as the end of output does. The caller then gets what came so far and no exit status. Text
    // after the last newline is not returned, because read_line gives complete lines only.
    ChildProcess child;
    if (!child.start(argv)) return {};
    std::string out;
    while (auto line = child.read_line(std::chrono::seconds(120))) out += *line + "\n";
    return out;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The package is built once for the suite, since a cpack run is slow, and the tests share it
// through the two static pointers. work also holds what the tests unpack and compile, so
// everything goes when it is deleted.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = new TempDir("velxfr-package");
        const std::string log = output_of({VELXFR_CPACK, "-G", "DEB", "-B", work->path().string(), "--config",
                                           std::string(VELXFR_BINARY_DIR) + "/CPackConfig.cmake"});
        // The package is found by its extension alone, so a new version or architecture in its
        // file name needs no change here. output_of has read cpack's output before this scan
        // starts.
        for (const auto& e : fs::directory_iterator(work->path()))
            if (e.path().extension() == ".deb") deb = new fs::path(e.path());
        // A missing package is only printed here. SetUp turns it into a failure of each test, with
        // the cpack log already on stderr.
        if (deb == nullptr) std::fprintf(stderr, "cpack made no package:\n%s", log.c_str());
    }
    static void TearDownTestSuite() {
        delete deb;
        delete work;
        // Null again, so that a repeated run of the suite in one process builds afresh and its
        // check for a missing package still works.
        deb = nullptr;
        work = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the bodies can dereference deb
    // without a check.
    void SetUp() override { ASSERT_NE(deb, nullptr) << "no .deb was built"; }

    static TempDir* work;
    static fs::path* deb;
};
TempDir* Package::work = nullptr;
fs::path* Package::deb = nullptr;

TEST_F(Package, HoldsTheDistributionFolderUnderOptAndNothingOfTheTests) {
    const std::string files = output_of({VELXFR_DPKG_DEB, "-c", deb->string()});
    // dpkg-deb ends each line of the listing with the path. The newline added to the name ties the
    // match to the end, so a longer name such as VELXFR.SO.bak would not pass for VELXFR.SO.
    for (const char* f :
         {"./opt/velxfr/VELXFR.SO", "./opt/velxfr/XFRCALL.SO", "./opt/velxfr/SETUPXF", "./opt/velxfr/FILEAUD.SO",
          "./opt/velxfr/XFRGAUGE.SO", "./opt/velxfr/TLSCHK.SO", "./opt/velxfr/NOTEPAD.EXE", "./opt/velxfr/libvelftp.so",
          "./opt/velxfr/libvelpanels.so", "./opt/velxfr/SRVLIST.SO", "./opt/velxfr/ftpmanual.html",
          "./opt/velxfr/include/xfrcall.h", "./usr/share/pkgconfig/xfrcall.pc"})
        EXPECT_TRUE(has(files, std::string(f) + "\n")) << f << "\n" << files;
    // These are searched without a newline, so they are found in any folder and as part of a
    // longer name: "_test" catches every file with that in its path.
    for (const char* f : {"xfrdemo", "_test", "xfrcall_probe", "send_with_xfrcall", "SENDAUD"})
        EXPECT_FALSE(has(files, f)) << f << "\n" << files;
    // The menu program comes with its desktop entry, icon and launcher script.
    const bool menu = fs::exists(fs::path(VELXFR_DIST_DIR) / "XFRMENU");
    // Comparing with menu checks both directions: a tree built without the menu program must not
    // ship its desktop entry, icon or launcher either.
    EXPECT_EQ(has(files, "./opt/velxfr/XFRMENU\n"), menu);
    EXPECT_EQ(has(files, "./usr/share/applications/velxfr.desktop\n"), menu);
    EXPECT_EQ(has(files, "./usr/share/icons/hicolor/scalable/apps/velxfr.svg\n"), menu);
    EXPECT_EQ(has(files, "./usr/bin/velxfr\n"), menu);
}

TEST_F(Package, DeclaresItsNameAndTheLibrariesItNeeds) {
    const std::string info = output_of({VELXFR_DPKG_DEB, "-I", deb->string()});
    EXPECT_TRUE(has(info, "Package: velxfr\n")) << info;
    EXPECT_TRUE(has(info, "Architecture: amd64")) << info;
    // Only the start of the dependency has to match, so a version bound or a suffix after the name
    // does not matter; libssl3t64 would pass as libssl3.
    for (const char* dep : {"libssl3", "libqt6widgets6", "libstdc++6"})
        EXPECT_TRUE(has(info, dep)) << dep << "\n" << info;
    // View Log needs an editor or the desktop's opener to show the history log.
    EXPECT_TRUE(has(info, "Recommends: xdg-utils, mousepad | gnome-text-editor")) << info;
}

TEST_F(Package, AProviderProgramBuildsWithItsPkgConfigFile) {
    if (std::string(VELXFR_PKG_CONFIG).empty()) GTEST_SKIP() << "no pkg-config";
    const fs::path root = work->path() / "root";
    // -x only unpacks the files. Nothing is installed, so the test needs no root rights and leaves
    // the system's package database alone.
    ASSERT_EQ(run_program({VELXFR_DPKG_DEB, "-x", deb->string(), root.string()}), 0);
    // The package's own paths, read inside the unpacked tree.
    ASSERT_EQ(::setenv("PKG_CONFIG_PATH", (root / "usr/share/pkgconfig").c_str(), 1), 0);
    // pkg-config puts this folder in front of the paths it prints, so /opt/velxfr/include comes
    // out as root/opt/velxfr/include. Both variables reach pkg-config through the inherited
    // environment, and must be set before it starts.
    ASSERT_EQ(::setenv("PKG_CONFIG_SYSROOT_DIR", root.c_str(), 1), 0);
    const std::string flags = output_of({VELXFR_PKG_CONFIG, "--cflags", "--libs", "xfrcall"});
    ::unsetenv("PKG_CONFIG_PATH");
    ::unsetenv("PKG_CONFIG_SYSROOT_DIR");
    EXPECT_TRUE(has(flags, "-I" + (root / "opt/velxfr/include").string())) << flags;
    EXPECT_TRUE(has(flags, "-l:XFRCALL.SO")) << flags;

    const fs::path program = work->path() / "send_with_xfrcall";
    const std::string source = std::string(VELXFR_SOURCE_DIR) + "/examples/send_with_xfrcall.c";
    // With these options a construct outside C89, or any warning, in the example or the shipped
    // header it includes fails the test.
    std::vector<std::string> cc{VELXFR_C_COMPILER, "-std=c89", "-pedantic", "-Wall", "-Werror"};
    std::istringstream build_flags(VELXFR_C_FLAGS);
    // The flags are split at white space, so a quoted flag with a blank inside would come apart.
    for (std::string f; build_flags >> f;) cc.push_back(f);
    // The library stands after the source because the linker resolves symbols from left to right.
    // -l: takes the exact file name, as XFRCALL.SO has no "lib" prefix.
    cc.insert(cc.end(), {source, "-o", program.string(), "-I" + (root / "opt/velxfr/include").string(),
                         "-L" + (root / "opt/velxfr").string(), "-l:XFRCALL.SO"});
    EXPECT_EQ(run_program(cc), 0);
    EXPECT_TRUE(fs::exists(program));
}

}  // namespace
}  // namespace velxfr::test
