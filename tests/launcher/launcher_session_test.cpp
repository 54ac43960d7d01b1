// XFRMENU run as the user runs it, in a demo folder, with the user's clicks
// from a steps file: CALLSCRN, the real engine's panels and velsim behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/demo_account.h"
#include "support/temp_dir.h"
#include "tests/engine/engine_fixture.h"
#include "tools/demo/demo_config.h"
#include "velos/clock.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;

// kAccount is built from kData, so the two keep this order: variables of one source file are
// initialised in the order they are defined.
const std::string kData = XFRDEMO_DATA;
const std::string kAccount = kData + "/demo-account";

// Read from the same account file that velsim gets with --user-file, so the password typed on the
// panel and the one the server expects can't drift apart.
std::string demo_password() {
    return demo_account_password(kAccount);
}

// A test starts velsim or takes a port without a listener, hands the port to prepare(), then plays
// its steps with run(). What it checks afterwards is the transcript, the files in the demo folder,
// or the server's log and root. gtest builds a new fixture for each test, so the demo folder isn't
// shared between tests, but several runs inside one test do share it.
class LauncherSession : public ::testing::Test {
protected:
    // A demo folder pointed at `port`, with the sample data files.
    void prepare(int port) {
        // ASSERT_EQ leaves prepare() alone: when the program fails, the calling test is marked as
        // failed but still goes on to its next statement.
        ASSERT_EQ(run_program({XFRDEMO_CONFIG, "--folder", dir.path().string(), "--port", std::to_string(port),
                               "--account", kAccount}),
                  0);
        // Some tests call prepare() twice on one folder. Without overwrite_existing the second
        // copy would throw on the data files already there.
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
        // Reading until no line comes is how the run waits for XFRMENU, so the transcript below is
        // read after that. The 90 seconds apply to each line, not to the whole run.
        while (child.read_line(std::chrono::seconds(90))) {
        }
        const std::string shown = read_or_empty(transcript);
        // A step left over means that an expected panel or message did not come up, even if
        // nothing else went wrong. EXPECT rather than ASSERT lets the transcript still reach the
        // caller.
        EXPECT_NE(shown.find("end: every step was used"), std::string::npos)
            << shown << read_or_empty(dir / "stderr.txt");
        return shown;
    }

    // velsim with the demo account and the demo's results waiting.
    static std::unique_ptr<VelsimServer> start_with_results(std::vector<std::string> extra = {}) {
        // Each seed becomes a pair of arguments, `--seed DATASET=FILE`: the data set's name on the
        // server and the local file with its contents.
        std::vector<std::string> args{"--user-file", kAccount};
        for (const demo::Seed& seed : demo::result_seeds()) {
            args.emplace_back("--seed");
            args.push_back(seed.data_set + "=" + kData + "/results/" + seed.file_name);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return start_velsim(args);
    }

    // Field 2 takes the password. Field 1, the user name, is left as the panel shows it; the
    // refused-logon test sets it when it needs another user.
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
    // velsim keeps the data sets it receives as files in its root. They are counted by the start
    // of their names, so the rest of a name may vary; SERV stands for a type that was not ticked
    // and must have left nothing.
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
    // Only the file of type 3 goes away. The file of type 1 is still there, so the test also shows
    // that one missing file holds back the whole send.
    fs::remove(dir / "data" / "PROVIDER.DAT");
    const std::string before = read_or_empty(dir / "VELXFR.CFG");
    const std::string shown =
        run("panel CALLSCRN\n  select 1 1\n  tick 1\n  tick 3\n  press &Process\n"
            "panel FTPERROR\n  expect 1 \"FFS PROV Upload File\"\n  press &Ok\n"
            "panel CALLSCRN\n  press &Exit\n");
    // Two signs that the engine was not reached: no logon panel was drawn, and the server saw no
    // USER command.
    EXPECT_EQ(shown.find("FTPLOGON"), std::string::npos);
    EXPECT_TRUE(log_of(*sim, "USER").empty());
    // Exit writes what start-up settled in memory, the e-mail lock; nothing else changed.
    std::string after = read_or_empty(dir / "VELXFR.CFG");
    // The size comes first because the lines below index into the record.
    ASSERT_EQ(after.size(), config::kSize);
    EXPECT_EQ(after[config::kEmailLock.offset], '0');
    // The one byte that may differ is set back to its old value, so comparing the whole record
    // then covers every other byte.
    after[config::kEmailLock.offset] = before[config::kEmailLock.offset];
    EXPECT_EQ(after, before);
}

TEST_F(LauncherSession, NoTransferTypeStillCallsTheEngine) {
    auto sim = start_velsim({"--user-file", kAccount});
    ASSERT_TRUE(sim);
    prepare(sim->port());
    // Box 1 is ticked but no row of list 1 is selected. The steps have no logon panel either, so
    // one coming up would find no answer here. The QUIT is waited for below because velsim is a
    // separate process and may log it a little later.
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
        // The block ends the life of this server before the second half, which needs a port
        // without a listener.
        auto sim = start_velsim({"--user-file", kAccount});
        ASSERT_TRUE(sim);
        prepare(sim->port());
        // Cancel on the logon panel does not end the call by itself: the engine's FTPSCRN still
        // has to be left with Exit before XFRMENU gives its message.
        run("panel CALLSCRN\n  select 1 1\n  tick 1\n  press &Process\n"
            "panel FTPLOGON\n  press &Cancel\n"
            "panel FTPSCRN\n  press &Exit\n"
            "message ok text=\"Failed to logon to FTP Server...\"\n"
            "panel CALLSCRN\n  press &Exit\n");
    }
    // The first run wrote its settings on Exit. Removing them makes the second half start from a
    // new configuration with the unused port.
    fs::remove(dir / "VELXFR.CFG");
    prepare(unused_port());
    run("panel CALLSCRN\n  select 1 2\n  tick 1\n  press &Process\n"
        "panel FTPERROR\n  expect 1 \"SSL Negotiation/Connection Failure!\"\n  press &Ok\n"
        "message ok text=\"Failed to establish a Connection...\"\n"
        "panel CALLSCRN\n  press &Exit\n");
}

TEST_F(LauncherSession, ProviderIdAsTypedForTheCallUpperCaseAtExit) {
    prepare(unused_port());
    // No server is needed: the ID is handed over with the call, before the connection fails. The
    // bare `message ok` accepts the failure notice without checking its text, which the test above
    // does.
    run("panel CALLSCRN\n  set 8 dem12345\n  select 1 2\n  tick 1\n  press &Process\n"
        "panel FTPERROR\n  press &Ok\n"
        "message ok\n"
        "panel CALLSCRN\n  press &Exit\n");
    const std::string cfg = read_or_empty(dir / "VELXFR.CFG");
    // Without this check a short or absent file would make substr throw instead of giving a clear
    // failure.
    ASSERT_EQ(cfg.size(), config::kSize);
    EXPECT_EQ(cfg.substr(config::kProviderId.offset, 8), "DEM12345");
    // The engine stored the ID it was called with, as typed.
    EXPECT_NE(read_or_empty(dir / "transcript.txt").find("set 8 \"dem12345\""), std::string::npos);
}

// The answers of a receive of the demo's results: log on, Ok, No to fetching
// the failed FFS PROV result again, Exit; XFRMENU's notice of the failure.
std::string receive_steps(const std::string& logon) {
    // The logon steps come in as a parameter because this is a free function and logon() belongs
    // to the fixture. Callers put their CALLSCRN steps in front and the expected result lines
    // behind, in the order the panels appear.
    return logon +
           "panel FTPSCRN\n  press &Ok\n"
           "message no style=23 text=\"download these files again?\"\n"
           "panel FTPSCRN\n  press &Exit\n"
           "message ok text=\"Error transfering indicated files...\"\n";
}

TEST_F(LauncherSession, ReceiveSelectedShowsEachTypesLineAndABackupCanBeSavedElsewhere) {
    auto sim = start_with_results();
    ASSERT_TRUE(sim);
    prepare(sim->port());
    const fs::path saved = dir / "restored.DAT";
    // Row 2 of list 1 receives the ticked types, here 1, 3 and 6. The backup's name carries the
    // run's fixed time as month, day, year, "@", hour and minute.
    run("panel CALLSCRN\n  select 1 2\n  press 61529\n"
        "panel CALLSCRN\n  tick 1\n  tick 3\n  tick 6\n  press &Process\n" +
        receive_steps(logon()) +
        "panel CALLSCRN\n"
        "  expect 11 \"Transfer Successful!\"\n"
        "  expect 13 \"Verification Error...Check Transaction Log!\"\n"
        "  expect 16 \"Transfer Successful!\"\n"
        "  press \"&View/Save Result Backups\"\n"
        "open " +
        (dir / "backups").string() +
        "/CASE_03112024@0930.RSLT title=\"Backup File to Restore\"\n"
        "save " +
        saved.string() +
        " title=\"where to Save File\"\n"
        "message ok style=notice2 text=\"Extracted file to selected location\"\n"
        "panel CALLSCRN\n  press &Exit\n");
    // A result that passed its check is in the download folder and gone from the server, while one
    // that failed stays there to be fetched again.
    EXPECT_TRUE(fs::exists(dir / "DOWNLOAD" / "VOUCHER.RSL"));
    EXPECT_FALSE(fs::exists(sim->root() / "VELP.RSLT.DEM12345.CASE"));
    EXPECT_TRUE(fs::exists(sim->root() / "VELP.RSLT.DEM12345.PROV"));  // failed its check: left on the server
    const std::string received = read_or_empty(dir / "DOWNLOAD" / "CASE.RSL");
    // read_or_empty gives an empty string for a missing file too, so without this line two missing
    // files would compare as equal.
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(read_or_empty(saved), received);
    // The save dialog proposed the backup's path up to its "_" with ".DAT".
    EXPECT_NE(read_or_empty(dir / "transcript.txt").find((dir / "backups" / "CASE.DAT").string()), std::string::npos);
}

TEST_F(LauncherSession, ReceiveAllTakesEveryTypeWithBoxesProtected) {
    auto sim = start_with_results();
    ASSERT_TRUE(sim);
    prepare(sim->port());
    // Row 3 receives every type. Just box 1 is ticked, and before the row is chosen, so
    // VOUCHER.RSL arriving below shows that the boxes don't limit this receive.
    run("panel CALLSCRN\n  tick 1\n  select 1 3\n  press 61529\n"
        "panel CALLSCRN\n  press &Process\n" +
        receive_steps(logon()) +
        "panel CALLSCRN\n"
        "  expect 11 \"Transfer Successful!\"\n"
        "  expect 13 \"Verification Error...Check Transaction Log!\"\n"
        "  expect 16 \"Transfer Successful!\"\n"
        "  press &Exit\n");
    EXPECT_TRUE(fs::exists(dir / "DOWNLOAD" / "CASE.RSL"));
    EXPECT_TRUE(fs::exists(dir / "DOWNLOAD" / "VOUCHER.RSL"));
}

// A box ticked before the receive item was chosen still takes part, and its
// download folder is checked, protected or not.
TEST_F(LauncherSession, AMissingDownloadFolderStopsAReceiveBeforeTheEngine) {
    auto sim = start_with_results();
    ASSERT_TRUE(sim);
    prepare(sim->port());
    fs::remove_all(dir / "DOWNLOAD");
    // Row 2 receives the ticked types, row 3 all of them. Both runs can share one server and
    // folder because neither gets as far as changing them.
    for (const char* row : {"2", "3"}) {
        SCOPED_TRACE(std::string("Transfer Type row ") + row);
        run(std::string("panel CALLSCRN\n  tick 1\n  select 1 ") + row +
            "\n  press 61529\n"
            "panel CALLSCRN\n  press &Process\n"
            "panel FTPERROR\n  expect 1 \"Case Download File\"\n  expect 1 \" does not exist!\"\n  press &Ok\n"
            "panel CALLSCRN\n  press &Exit\n");
    }
    // Checked once for both rows: nobody logged on, and the waiting result was not taken.
    EXPECT_TRUE(log_of(*sim, "USER").empty());
    EXPECT_TRUE(fs::exists(sim->root() / "VELP.RSLT.DEM12345.CASE"));
}

// The server's refusal is shown by the engine; the logon window closed
// afterwards keeps the refusal as the call's result, which XFRMENU shows as
// "Error!" with no result line.
TEST_F(LauncherSession, ARefusedLogonShowsTheServersReasonAndNoResultLine) {
    // An empty user means that the name already on the logon panel is kept. velsim_args are added
    // to the server's usual arguments for this case.
    struct Case {
        const char* name;
        std::vector<std::string> velsim_args;
        std::string user, password, error;
    };
    const Case cases[] = {
        {"unknown user (-21)", {}, "NOBODY", demo_password(), "The Username is unknown!"},
        {"wrong password (-22)", {}, "", "WRONG1", "The PASSWORD is not valid"},
        {"revoked (-25)", {"--revoked", "VELDEMO"}, "", demo_password(), "Password Revoked!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda is called on the spot to build this case's argument list. Each case gets its
        // own server, so a revoked user in one can't affect another.
        auto sim = start_velsim([&] {
            std::vector<std::string> a{"--user-file", kAccount};
            a.insert(a.end(), c.velsim_args.begin(), c.velsim_args.end());
            return a;
        }());
        ASSERT_TRUE(sim);
        fs::remove(dir / "VELXFR.CFG");
        prepare(sim->port());
        // With no user given the step is left out altogether; a `set 1` with nothing behind it
        // would not leave the field as it was.
        const std::string user = c.user.empty() ? "" : "  set 1 " + c.user + "\n";
        run("panel CALLSCRN\n  select 1 1\n  tick 1\n  press &Process\n"
            "panel FTPLOGON\n" +
            user + "  set 2 \"" + c.password +
            "\"\n  press &Ok\n"
            "panel FTPERROR\n  expect 1 \"" +
            c.error +
            "\"\n  press &Ok\n"
            "panel FTPLOGON\n  close\n"
            "panel FTPSCRN\n  press &Exit\n"
            "message ok text=\"Error!\"\n"
            "panel CALLSCRN\n  expect 11 \"\"\n  press &Exit\n");
        EXPECT_TRUE(log_of(*sim, "STOR").empty());
    }
}

TEST_F(LauncherSession, ADeletedBackupFolderTurnsBackupsOffInTheConfiguration) {
    prepare(unused_port());
    fs::remove_all(dir / "backups");
    // The same button is pressed twice. The first press finds the folder gone and turns backups
    // off; the second meets the flag already off and gives the other message. The check of the
    // file below shows that the change outlived the run.
    run("panel CALLSCRN\n  press \"&View/Save Result Backups\"\n"
        "panel FTPERROR\n  expect 1 \"Backup has been turned OFF!\"\n  press &Ok\n"
        "panel CALLSCRN\n  press \"&View/Save Result Backups\"\n"
        "panel FTPERROR\n  expect 1 \"Result File Backups are turned OFF!\"\n  press &Ok\n"
        "panel CALLSCRN\n  press &Exit\n");
    const std::string cfg = read_or_empty(dir / "VELXFR.CFG");
    ASSERT_EQ(cfg.size(), config::kSize);
    EXPECT_EQ(cfg[config::kBackupFlag.offset], '0');
}

}  // namespace
}  // namespace velxfr::test
