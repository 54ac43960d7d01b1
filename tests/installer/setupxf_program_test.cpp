// The SETUPXF program itself, started as a user starts it: from another
// folder, with or without the installation folder as its argument, the
// panels answered from a steps file. It installs the files of its own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;

class SetupxfProgram : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dist);
        // A copy of the program, so that its own folder is this distribution.
        fs::copy_file(fs::path(VELXFR_DIST_DIR) / "SETUPXF", dist / "SETUPXF");
        fs::create_symlink(fs::path(VELXFR_DIST_DIR) / "libvelpanels.so", dist / "libvelpanels.so");
        ASSERT_TRUE(write_file(dist / "VELXFR.SO", "engine"));
    }
    int run(const std::vector<std::string>& arguments, const std::string& steps) {
        EnvGuard panels("VELXFR_PANELS", "script:" + root.write("steps.txt", steps).string());
        EnvGuard transcript_file("VELXFR_PANELS_TRANSCRIPT", (root / "transcript.txt").string());
        std::vector<std::string> argv{(dist / "SETUPXF").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const int status = run_program(argv);
        transcript = read_file(root / "transcript.txt").value_or("");
        return status;
    }

    TempDir root{"setupxf-program"};
    fs::path dist = root / "dist";
    std::string transcript;
};

TEST_F(SetupxfProgram, InstallsItsOwnFolderIntoTheFolderItWasGiven) {
    const fs::path target = root / "apps";
    const std::string steps = "panel FTPINMAP\n  expect 1 \"" + target.string() +
                              "\"\n  press &Install\n"
                              "message ok style=22 text=\"does not exist\"\n"
                              "message ok style=00 text=\"Installation Complete...\"\n"
                              "panel FTPINMAP\n  press &Exit\n";
    EXPECT_EQ(run({target.string()}, steps), 0);
    EXPECT_EQ(read_file(target / "VELXFR.SO"), "engine") << transcript;
    EXPECT_TRUE(fs::exists(target / "libvelpanels.so"));
    EXPECT_FALSE(fs::exists(target / "SETUPXF"));
    EXPECT_NE(transcript.find("NOMAIN"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("error"), std::string::npos) << transcript;
}

TEST_F(SetupxfProgram, ProposesVelxfrInTheHomeFolderWithoutAnArgument) {
    EnvGuard home("HOME", root.path().string());
    EXPECT_EQ(run({}, "panel FTPINMAP\n  expect 1 \"" + (root / "VELXFR").string() + "\"\n  close\n"), 0);
    EXPECT_EQ(transcript.find("error"), std::string::npos) << transcript;
    EXPECT_FALSE(fs::exists(root / "VELXFR"));
}

}  // namespace
}  // namespace velxfr::test
