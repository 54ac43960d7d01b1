// XFRMENU run as the user runs it, in a demo folder, with the user's clicks
// from a steps file: CALLSCRN, the real engine's panels and velsim behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "tests/engine/engine_fixture.h"
#include "velos/clock.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;

const std::string kData = XFRDEMO_DATA;
const std::string kAccount = kData + "/demo-account";

std::string demo_password() {
    std::ifstream in(kAccount);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') break;
    return line.substr(line.find(':') + 1);
}

class LauncherSession : public ::testing::Test {
protected:
    // A demo folder pointed at `port`, with the sample data files.
    void prepare(int port) {
        ASSERT_EQ(run_program({XFRDEMO_CONFIG, "--folder", dir.path().string(), "--port", std::to_string(port),
                               "--account", kAccount}),
                  0);
        fs::copy(kData + "/upload", dir / "data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // XFRMENU in the demo folder until it ends; the transcript afterwards.
    std::string run(const std::string& steps) {
        const fs::path steps_file = dir.write("steps.txt", steps);
        const fs::path transcript = dir / "transcript.txt";
        ChildProcess child;
        EXPECT_TRUE(
            child.start({"/usr/bin/env", "-C", dir.path().string(), "VELXFR_PANELS=script:" + steps_file.string(),
                         "VELXFR_PANELS_TRANSCRIPT=" + transcript.string(),
                         std::string(velos::kFakeNowEnv) + "=2024-03-11T09:30", XFRMENU},
                        (dir / "stderr.txt").string()));
        while (child.read_line(std::chrono::seconds(90))) {
        }
        const std::string shown = read_or_empty(transcript);
        EXPECT_NE(shown.find("end: every step was used"), std::string::npos)
            << shown << read_or_empty(dir / "stderr.txt");
        return shown;
    }

    std::string logon() const { return "panel FTPLOGON\n  set 2 \"" + demo_password() + "\"\n  press &Ok\n"; }

    TempDir dir{"xfrmenu"};
};

TEST_F(LauncherSession, SendOfTwoTypesShowsTheirResultLines) {
    auto sim = start_velsim({"--user-file", kAccount});
    ASSERT_TRUE(sim);
    prepare(sim->port());
    const std::string shown =
        run("panel CALLSCRN\n  select 1 1\n  press 61529\n"
            "panel CALLSCRN\n  tick 1\n  tick 3\n  press &Process\n" +
            logon() +
            "panel FTPSCRN\n  expect 4 Connected\n  press &Ok\n"
            "panel FTPSCRN\n  press &Exit\n"
            "panel CALLSCRN\n"
            "  expect 11 \"Transfer Successful!\"\n"
            "  expect 13 \"Transfer Successful!\"\n"
            "  press &Exit\n");
    std::vector<std::string> sent;
    for (const auto& e : fs::directory_iterator(sim->root())) sent.push_back(e.path().filename().string());
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& n) { return n.starts_with("VELP.CASE."); }),
              1);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& n) { return n.starts_with("VELP.PROV."); }),
              1);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& n) { return n.starts_with("VELP.SERV."); }),
              0);
    // The engine's panels were drawn under the launcher's NOMAIN.
    EXPECT_LT(shown.find("show NOMAIN"), shown.find("show FTPSCRN"));
}

TEST_F(LauncherSession, AMissingUploadFileStopsBeforeTheEngineAndLeavesTheFileAsItWas) {
    auto sim = start_velsim({"--user-file", kAccount});
    ASSERT_TRUE(sim);
    prepare(sim->port());
    fs::remove(dir / "data" / "PROVIDER.DAT");
    const std::string before = read_or_empty(dir / "VELXFR.CFG");
    const std::string shown =
        run("panel CALLSCRN\n  select 1 1\n  tick 1\n  tick 3\n  press &Process\n"
            "panel FTPERROR\n  expect 1 \"FFS PROV Upload File\"\n  press &Ok\n"
            "panel CALLSCRN\n  press &Exit\n");
    EXPECT_EQ(shown.find("FTPLOGON"), std::string::npos);
    EXPECT_TRUE(log_of(*sim, "USER").empty());
    // Exit writes what start-up settled in memory, the e-mail lock; nothing else changed.
    std::string after = read_or_empty(dir / "VELXFR.CFG");
    ASSERT_EQ(after.size(), config::kSize);
    EXPECT_EQ(after[config::kEmailLock.offset], '0');
    after[config::kEmailLock.offset] = before[config::kEmailLock.offset];
    EXPECT_EQ(after, before);
}

TEST_F(LauncherSession, NoTransferTypeStillCallsTheEngine) {
    auto sim = start_velsim({"--user-file", kAccount});
    ASSERT_TRUE(sim);
    prepare(sim->port());
    const std::string shown =
        run("panel CALLSCRN\n  tick 1\n  press &Process\n"
            "message ok style=notice1 text=\"Error: Transfer Type not selected!\"\n"
            "panel CALLSCRN\n  press &Exit\n");
    // The engine connected and left again without a transfer.
    EXPECT_TRUE(sim->wait_for_log([](const std::string& l) { return l.find("\"QUIT\"") != std::string::npos; }));
    EXPECT_EQ(shown.find("FTPSCRN"), std::string::npos);
}

TEST_F(LauncherSession, RefusedOrCancelledLogonAndNoServerGiveTheirMessages) {
    {
        auto sim = start_velsim({"--user-file", kAccount});
        ASSERT_TRUE(sim);
        prepare(sim->port());
        run("panel CALLSCRN\n  select 1 1\n  tick 1\n  press &Process\n"
            "panel FTPLOGON\n  press &Cancel\n"
            "panel FTPSCRN\n  press &Exit\n"
            "message ok text=\"Failed to logon to FTP Server...\"\n"
            "panel CALLSCRN\n  press &Exit\n");
    }
    fs::remove(dir / "VELXFR.CFG");
    prepare(unused_port());
    run("panel CALLSCRN\n  select 1 2\n  tick 1\n  press &Process\n"
        "panel FTPERROR\n  expect 1 \"SSL Negotiation/Connection Failure!\"\n  press &Ok\n"
        "message ok text=\"Failed to establish a Connection...\"\n"
        "panel CALLSCRN\n  press &Exit\n");
}

TEST_F(LauncherSession, ProviderIdAsTypedForTheCallUpperCaseAtExit) {
    prepare(unused_port());
    run("panel CALLSCRN\n  set 8 dem12345\n  select 1 2\n  tick 1\n  press &Process\n"
        "panel FTPERROR\n  press &Ok\n"
        "message ok\n"
        "panel CALLSCRN\n  press &Exit\n");
    const std::string cfg = read_or_empty(dir / "VELXFR.CFG");
    ASSERT_EQ(cfg.size(), config::kSize);
    EXPECT_EQ(cfg.substr(config::kProviderId.offset, 8), "DEM12345");
    // The engine stored the ID it was called with, as typed.
    EXPECT_NE(read_or_empty(dir / "transcript.txt").find("set 8 \"dem12345\""), std::string::npos);
}

}  // namespace
}  // namespace velxfr::test
