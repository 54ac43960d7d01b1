// Whole engine calls: VELXFR.SO loaded from the distribution folder, its
// panels answered by the scripted back end, the server played by velsim (or
// nobody listening), each call in a folder of its own.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/call_record.h"
#include "shared/config_record.h"
#include "shared/logs.h"
#include "support/test_ca.h"
#include "tests/engine/engine_fixture.h"
#include "velpanels/script.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;
using gs::script::Step;

inline constexpr std::uint16_t kOk = 1, kExit = 2, kViewLog = 7, kClearLog = 8, kServerView = 12,
                                 kToggleLock = 77;

Step error_panel(const std::string& fragment) {
    return gs::script::panel("FTPERROR").expect(1, fragment).press(1);
}
Step connection_failure() { return error_panel("SSL Negotiation/Connection Failure!"); }
Step exit_main_panel() { return gs::script::panel("FTPSCRN").press(kExit); }

std::string as_string(const config::Record& r) { return std::string(r.data(), r.size()); }

class EngineCall : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::setenv("VELXFR_FAKE_NOW", "2024-12-31T10:30", 1), 0); }
    void TearDown() override { ::unsetenv("VELXFR_FAKE_NOW"); }

    void write_config(const config::Record& cfg) const {
        ASSERT_TRUE(write_file(dir / "VELXFR.CFG", as_string(cfg)));
    }
    std::string saved_config() const { return read_or_empty(dir / "VELXFR.CFG"); }
    std::string history() const { return read_or_empty(dir / "VELXFR-H.LOG"); }

    // Runs the call with the steps; every step must be used.
    void run(CallRecord& record, std::vector<Step> steps) {
        gs::script::Session panels(std::move(steps));
        call_engine(dir.path(), record);
        EXPECT_FALSE(panels.failed()) << panels.error() << "\n" << panels.transcript();
        EXPECT_EQ(panels.steps_left(), 0u) << panels.transcript();
        transcript = panels.transcript();
        main_shows.clear();
        for (const gs::script::Entry* e : panels.shows("FTPSCRN"))
            if (e->function == 0) main_shows.push_back(*e);
        connecting_shows.clear();
        for (const gs::script::Entry* e : panels.shows("CONNMSG")) connecting_shows.push_back(*e);
    }

    TempDir dir{"engine-call"};
    std::string transcript;
    std::vector<gs::script::Entry> main_shows;
    std::vector<gs::script::Entry> connecting_shows;
};

TEST_F(EngineCall, FirstStartCreatesTheDefaultConfigurationAndBothLogs) {
    CallRecord call = make_call("", '5');
    run(call, {connection_failure()});

    EXPECT_EQ(saved_config(), as_string(config::default_record()));
    EXPECT_EQ(read_or_empty(dir / "FTPLOG.CSV"), logs::csv_header_line());
    // The defaults name no server: the failed connection is the log's one entry.
    EXPECT_EQ(history(), connection_failure_entry());
    EXPECT_EQ(callrec::overall_result(call), 0);
    ASSERT_FALSE(connecting_shows.empty());
    EXPECT_EQ(connecting_shows.front().function, 1);
}

TEST_F(EngineCall, WithoutAServerTheConnectedModesReturnMinus99AndOthersZero) {
    const struct {
        char mode;
        std::int32_t overall;
    } cases[] = {{'9', -99}, {'1', -99}, {'2', -99}, {'3', -99}, {'5', 0}, {'8', 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode);
        fs::remove(dir / "VELXFR-H.LOG");
        write_config(config_for_port(unused_port()));
        CallRecord call = make_call("VELP001", c.mode);
        run(call, {connection_failure()});
        EXPECT_EQ(callrec::overall_result(call), c.overall);
        EXPECT_TRUE(main_shows.empty()) << "the main panel is not shown without a connection";
        EXPECT_EQ(history(), connection_failure_entry());
    }
}

TEST_F(EngineCall, CallRecordCleanedEvenWhenTheConnectionFails) {
    write_config(config_for_port(unused_port()));
    CallRecord call = make_call("VELP001", '5', {{2, 0}, {2, 0}, {7, 0}});
    run(call, {connection_failure()});
    EXPECT_EQ(callrec::entry_type(call, 1), 2);
    EXPECT_EQ(callrec::entry_type(call, 2), 0);
    EXPECT_EQ(callrec::entry_type(call, 3), 0);
    EXPECT_EQ(callrec::overall_result(call), 0);
}

TEST_F(EngineCall, ProviderIdOfThreeLettersAndFiveBlanks) {
    write_config(config_for_port(unused_port()));
    CallRecord call = make_call("ABC     ", '5');
    run(call, {connection_failure()});
    EXPECT_EQ(std::string(call.data(), 8), std::string("ABC\0\0\0\0\0", 8));
    EXPECT_EQ(saved_config().substr(config::kProviderId.offset, 8), "ABC     ");
}

TEST_F(EngineCall, LogsGoToTheConfiguredLogFolder) {
    TempDir logs_dir("engine-logs");
    config::Record cfg = config_for_port(unused_port());
    set_text(field_span(cfg, config::kLogFolder), logs_dir.path().string(), '\0');
    write_config(cfg);
    CallRecord call = make_call("VELP001", '9');
    run(call, {connection_failure()});
    EXPECT_EQ(read_or_empty(logs_dir / "VELXFR-H.LOG"), connection_failure_entry());
    EXPECT_EQ(read_or_empty(logs_dir / "FTPLOG.CSV"), logs::csv_header_line());
    EXPECT_FALSE(fs::exists(dir / "VELXFR-H.LOG"));
}

TEST_F(EngineCall, DamagedConfigurationIsKeptAsideAndReported) {
    ASSERT_TRUE(write_file(dir / "VELXFR.CFG", "too short"));
    CallRecord call = make_call("", '5');
    run(call, {error_panel("VELXFR.CFG"), connection_failure()});
    EXPECT_EQ(saved_config(), as_string(config::default_record()));
    bool kept = false;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("VELXFR.CFG.bad", 0) == 0)
            kept = read_or_empty(e.path()) == "too short";
    EXPECT_TRUE(kept);
}

TEST_F(EngineCall, InvalidBackupFolderTurnsBackupsOff) {
    config::Record cfg = config_for_port(unused_port());
    field_span(cfg, config::kBackupFlag)[0] = '1';
    set_text(field_span(cfg, config::kBackupFolder), (dir / "no-such-folder").string(), '\0');
    write_config(cfg);
    CallRecord call = make_call("VELP001", '5');
    run(call, {error_panel("Results Data Backup Folder Invalid... Backup has been turned OFF!"),
               connection_failure()});
    EXPECT_EQ(saved_config()[config::kBackupFlag.offset], '0');
}

// ---- with the simulator ---------------------------------------------------

class EngineWithServer : public EngineCall {
protected:
    void SetUp() override {
        EngineCall::SetUp();
        sim = start_velsim(args());
        ASSERT_NE(sim, nullptr) << "velsim did not start";
        cfg = config_for_port(sim->port());
    }
    virtual std::vector<std::string> args() { return {}; }

    std::unique_ptr<VelsimServer> sim;
    config::Record cfg{};
};

TEST_F(EngineWithServer, ModeNineReportsTheTransactionNumberAndLeavesEmptyLogs) {
    set_text(field_span(cfg, config::kTransactionNumber), "000000042");
    write_config(cfg);
    CallRecord call = make_call("VELP001", '9');
    run(call, {});
    EXPECT_EQ(callrec::overall_result(call), 42);
    EXPECT_TRUE(fs::exists(dir / "VELXFR-H.LOG"));
    EXPECT_EQ(history(), "");
    EXPECT_EQ(read_or_empty(dir / "FTPLOG.CSV"), logs::csv_header_line());
    EXPECT_TRUE(sim->wait_for_log([](const std::string& line) { return line.find("QUIT") != std::string::npos; }))
        << "the engine disconnects at the end of the call";
}

TEST_F(EngineWithServer, ReceiveAllFillsTheDefinedTypesAndShowsTheLogonRequest) {
    fill(field_span(cfg, config::description_field(5)), '\0');  // types 1 to 4 defined
    write_config(cfg);
    CallRecord call = make_call("VELP001", '3', {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {6, -3}, {5, 0}});
    run(call, {gs::script::panel("FTPSCRN")
                   .expect(1, "Logon required for Transfer!\r\n(Click \"Connect\" on Menu bar to logon...)")
                   .press(kExit)});
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(callrec::entry_type(call, k), k);
    EXPECT_EQ(callrec::entry_type(call, 5), 6);
    EXPECT_EQ(callrec::entry_result(call, 5), -3);
    EXPECT_EQ(callrec::entry_type(call, 6), 5);
    EXPECT_EQ(callrec::overall_result(call), 0);

    ASSERT_EQ(main_shows.size(), 1u);
    const gs::script::Entry& shown = main_shows.front();
    EXPECT_EQ(shown.field(3), "Transfer Results from VEL via FTP");
    EXPECT_EQ(shown.field(4), "DisConnected");
    EXPECT_EQ(shown.field(2), "TRANSFER.GIF");
    EXPECT_TRUE(shown.is_disabled(kOk));
}

TEST_F(EngineWithServer, SendModeWritesItsHeaderOnceAcrossDisplays) {
    write_config(cfg);
    CallRecord call = make_call("VELP001", '1', {{1, 0}});
    // The hidden settings lock event shows the panel again without a new header.
    run(call, {gs::script::panel("FTPSCRN").press(kToggleLock), exit_main_panel()});
    ASSERT_EQ(main_shows.size(), 2u);
    EXPECT_EQ(main_shows[0].field(3), "Transfer Data to VEL via FTP");
    EXPECT_EQ(main_shows[1].field(1), main_shows[0].field(1));
    EXPECT_TRUE(main_shows[1].is_disabled(kOk));
    EXPECT_EQ(callrec::entry_result(call, 1), 0);
    EXPECT_EQ(callrec::overall_result(call), 0);
    EXPECT_EQ(history(), "");
}

TEST_F(EngineWithServer, ViewLogOpensTheHistoryLogAndWaits) {
    TempDir windows("engine-windows");
    // NOTEPAD.EXE stand-in: notes the file it was asked to show.
    const fs::path notepad = windows.write("NOTEPAD.EXE", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/shown\"\n");
    fs::permissions(notepad, fs::perms::owner_all);
    ASSERT_EQ(::setenv("VELXFR_WINDOWS_DIR", windows.path().c_str(), 1), 0);
    write_config(cfg);
    CallRecord call = make_call("VELP001", '1');
    run(call, {gs::script::panel("FTPSCRN").press(kViewLog), exit_main_panel()});
    ::unsetenv("VELXFR_WINDOWS_DIR");
    EXPECT_EQ(fs::path(read_or_empty(windows / "shown")), fs::canonical(dir.path()) / "VELXFR-H.LOG");
}

TEST_F(EngineWithServer, ClearLog) {
    const std::string old_log = "Transaction #: 000000007    Date: 12/30/2024  Time: 09:00\r\n\r\n";
    const struct {
        const char* name;
        bool disabled;
        bool read_only;
        std::vector<Step> between;  // after Clear Log, before Exit
        bool cleared;
    } cases[] = {
        {"disabled", true, false,
         {gs::script::message(gs::Reply::ok).with_style("30").with_text(
             "Clear Transaction Log functionality\r\nhas been disabled!")},
         false},
        {"answered No", false, false,
         {gs::script::message(gs::Reply::no).with_style("24").with_text(
             "Are you sure you want to delete the \r\nTransaction Logfile?")},
         false},
        {"read-only log", false, true,
         {gs::script::message(gs::Reply::yes).with_style("24"),
          error_panel("An Error occured clearing the FTP Logfile!\r\n\r\nFile may be Read-Only or User has insufficient rights!")},
         false},
        {"answered Yes", false, false, {gs::script::message(gs::Reply::yes).with_style("24")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "VELXFR-H.LOG");
        ASSERT_TRUE(write_file(dir / "VELXFR-H.LOG", old_log));
        if (c.read_only) fs::permissions(dir / "VELXFR-H.LOG", fs::perms(0444));
        field_span(cfg, config::kDisableClear)[0] = c.disabled ? '1' : ' ';
        write_config(cfg);

        std::vector<Step> steps{gs::script::panel("FTPSCRN").press(kClearLog)};
        steps.insert(steps.end(), c.between.begin(), c.between.end());
        steps.push_back(exit_main_panel());
        CallRecord call = make_call("VELP001", '1');
        run(call, steps);

        EXPECT_TRUE(fs::exists(dir / "VELXFR-H.LOG"));
        EXPECT_EQ(history(), c.cleared ? "" : old_log);
        EXPECT_EQ(read_or_empty(dir / "FTPLOG.CSV"), logs::csv_header_line());
        EXPECT_EQ(saved_config().substr(config::kTransactionNumber.offset, 9), "000000001");
    }
}

TEST_F(EngineWithServer, ServerViewWithoutSrvlistIsReported) {
    if (fs::exists(fs::path(VELXFR_DIST_DIR) / "SRVLIST.SO")) GTEST_SKIP() << "SRVLIST is built";
    write_config(cfg);
    CallRecord call = make_call("VELP001", '2');
    run(call, {gs::script::panel("FTPSCRN").press(kServerView),
               error_panel("FTP Server View/Delete is not available"), exit_main_panel()});
    EXPECT_EQ(callrec::overall_result(call), 0);
}

class EngineWithSecureServer : public EngineWithServer {
protected:
    std::vector<std::string> args() override {
        if (!TestCa::get().ok()) return {};
        return VelsimServer::tls_args();
    }
};

TEST_F(EngineWithSecureServer, SslFlagConnectsSecurely) {
    ASSERT_TRUE(TestCa::get().ok());
    // The secure-channel check runs first; its registry stays in the test's folder.
    TempDir registry("engine-registry");
    ASSERT_EQ(::setenv("VELXFR_REGISTRY_DIR", registry.path().c_str(), 1), 0);
    field_span(cfg, config::kSslFlag)[0] = '1';
    set_text(field_span(cfg, config::kTransactionNumber), "000000123");
    write_config(cfg);
    CallRecord call = make_call("VELP001", '9');
    run(call, {});
    EXPECT_EQ(callrec::overall_result(call), 123);
    EXPECT_TRUE(sim->wait_for_log([](const std::string& line) { return line.find("AUTH") != std::string::npos; }));
    ::unsetenv("VELXFR_REGISTRY_DIR");
}

}  // namespace
}  // namespace velxfr::test
