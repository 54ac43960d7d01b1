// Whole engine calls: VELXFR.SO loaded from the distribution folder, its
// panels answered by the scripted back end, the server played by velsim (or
// nobody listening), each call in a folder of its own.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/call_record.h"
#include "shared/config_record.h"
#include "shared/logs.h"
#include "support/test_ca.h"
#include "tests/engine/engine_fixture.h"
#include "velos/registry.h"
#include "velpanels/script.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;
using gs::script::Step;

// Event numbers of FTPSCRN: press() sends them to the engine, and is_disabled() takes the same
// numbers.
inline constexpr std::uint16_t kOk = 1, kExit = 2, kViewLog = 7, kClearLog = 8, kServerView = 12, kToggleLock = 77;

Step connection_failure() {
    // Matches the heading alone. Tests that care about the cause compare the history log, or
    // expect the longer text themselves.
    return error_panel("SSL Negotiation/Connection Failure!");
}
Step exit_main_panel() {
    return gs::script::panel("FTPSCRN").press(kExit);
}

// Takes the full record size, NULs included, so that a comparison with the saved file covers all
// its bytes.
std::string as_string(const config::Record& r) {
    return std::string(r.data(), r.size());
}

// The account that serve() gives to each velsim it starts, so this step leads to a session unless
// a test has changed the server.
Step log_on() {
    return gs::script::panel("FTPLOGON").set(1, "VELP001").set(2, "SECRET1").press("&Ok");
}

TEST_F(EngineCall, FirstStartCreatesTheDefaultConfigurationAndBothLogs) {
    // No VELXFR.CFG is written beforehand, and the provider ID is empty: the engine has nothing
    // but its own defaults to start from.
    CallRecord call = make_call("", '5');
    run(call, {connection_failure()});

    EXPECT_EQ(saved_config(), as_string(config::default_record()));
    EXPECT_EQ(read_or_empty(dir / "FTPLOG.CSV"), logs::csv_header_line());
    // The defaults name no server: the failed connection is the log's one entry.
    EXPECT_EQ(history(), connection_failure_entry(kNoServerCause));
    EXPECT_EQ(callrec::overall_result(call), 0);
    ASSERT_FALSE(connecting_shows.empty());
    // Function 1 shows a panel without waiting for an answer, which is why the script has no step
    // for CONNMSG.
    EXPECT_EQ(connecting_shows.front().function, 1);
}

TEST_F(EngineCall, WithoutAServerTheConnectedModesReturnMinus99AndOthersZero) {
    const struct {
        char mode;
        std::int32_t overall;
    } cases[] = {{'9', -99}, {'1', -99}, {'2', -99}, {'3', -99}, {'5', 0}, {'8', 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode);
        // The engine appends to its history log, and the check below compares the whole file with
        // a single entry. Without the removal the second mode would find two. In the first round
        // there is nothing to remove, which is no error.
        fs::remove(dir / "VELXFR-H.LOG");
        const int port = unused_port();
        write_config(config_for_port(port));
        CallRecord call = make_call("VELP001", c.mode);
        std::vector<Step> steps{connection_failure()};
        // Mode '8' shows the settings, connected or not.
        if (c.mode == '8') steps.push_back(gs::script::panel("FTPSPECS").press("&Exit"));
        run(call, steps);
        EXPECT_EQ(callrec::overall_result(call), c.overall);
        EXPECT_TRUE(main_shows.empty()) << "the main panel is not shown without a connection";
        EXPECT_EQ(history(), connection_failure_entry(refused_port_cause(port)));
    }
}

// A port field that names no port fails the connection, never falls back
// to the default port; the panel and the log say which setting to mend.
TEST_F(EngineCall, PortFieldThatIsNoPortFailsTheConnection) {
    const int port = unused_port();
    // The first row is the counterpart: a well-formed port with no listener gives the refusal
    // text. "0000" consists of digits but lies below 1, and "2x21" has a letter inside, so a
    // parser that stopped there would take it for port 2. Both must give the other cause.
    const struct {
        std::string port_field;
        std::string cause;
    } cases[] = {
        {std::to_string(port), refused_port_cause(port)},
        {"0000", std::string(kBadPortCause)},
        {"2x21", std::string(kBadPortCause)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port_field);
        fs::remove(dir / "VELXFR-H.LOG");
        config::Record cfg = config_for_port(port);
        // Overwrites the port that config_for_port() put there, while the host stays 127.0.0.1. A
        // failure of the last two rows therefore comes from the port field and not from a missing
        // server name.
        set_text(field_span(cfg, config::kPort), c.port_field);
        write_config(cfg);
        CallRecord call = make_call("VELP001", '1');
        run(call, {gs::script::panel("FTPERROR")
                       .expect(1, std::string(logs::kConnectionFailureText) + "\r\n\r\n" + c.cause)
                       .press(1)});
        EXPECT_EQ(callrec::overall_result(call), -99);
        EXPECT_EQ(history(), connection_failure_entry(c.cause));
    }
}

TEST_F(EngineCall, CallRecordCleanedEvenWhenTheConnectionFails) {
    write_config(config_for_port(unused_port()));
    // Entry 2 repeats the type of entry 1, and type 7 lies outside the six file types. The engine
    // keeps the first 2 and sets the other two types to 0. The overall result also has to change,
    // from the 12345 of make_call() to 0.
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
    // The two records pad differently: the caller gets its ID back with NULs in place of the five
    // blanks, while the configuration file keeps the blanks. The explicit length 8 is needed,
    // since a string built from the literal alone would end after "ABC".
    EXPECT_EQ(std::string(call.data(), 8), std::string("ABC\0\0\0\0\0", 8));
    EXPECT_EQ(saved_config().substr(config::kProviderId.offset, 8), "ABC     ");
}

TEST_F(EngineCall, LogsGoToTheConfiguredLogFolder) {
    TempDir logs_dir("engine-logs");
    const int port = unused_port();
    config::Record cfg = config_for_port(port);
    // The folder is an absolute path, so it holds although the engine runs with another current
    // directory.
    set_text(field_span(cfg, config::kLogFolder), logs_dir.path().string(), '\0');
    write_config(cfg);
    CallRecord call = make_call("VELP001", '9');
    run(call, {connection_failure()});
    EXPECT_EQ(read_or_empty(logs_dir / "VELXFR-H.LOG"), connection_failure_entry(refused_port_cause(port)));
    EXPECT_EQ(read_or_empty(logs_dir / "FTPLOG.CSV"), logs::csv_header_line());
    // Both logs have moved; a copy left in the call's folder would mean that the setting was
    // applied after the log had been opened.
    EXPECT_FALSE(fs::exists(dir / "VELXFR-H.LOG"));
}

TEST_F(EngineCall, DamagedConfigurationIsKeptAsideAndReported) {
    ASSERT_TRUE(write_file(dir / "VELXFR.CFG", "too short"));
    CallRecord call = make_call("", '5');
    // Two panels in this order: the damaged file is reported first, then the call goes on with the
    // default record, which names no server, and so the connection fails too.
    run(call, {error_panel("VELXFR.CFG"), connection_failure()});
    EXPECT_EQ(saved_config(), as_string(config::default_record()));
    // Only the start of the name is compared, so the engine is free to add something after ".bad".
    // The content must still be the nine characters written above; a renamed but emptied file
    // would leave this false.
    bool kept = false;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("VELXFR.CFG.bad", 0) == 0) kept = read_or_empty(e.path()) == "too short";
    EXPECT_TRUE(kept);
}

TEST_F(EngineCall, InvalidBackupFolderTurnsBackupsOff) {
    config::Record cfg = config_for_port(unused_port());
    field_span(cfg, config::kBackupFlag)[0] = '1';
    set_text(field_span(cfg, config::kBackupFolder), (dir / "no-such-folder").string(), '\0');
    write_config(cfg);
    CallRecord call = make_call("VELP001", '5');
    // The folder is checked before the connection is tried, so this panel comes even though no
    // server answers.
    run(call, {error_panel("Results Data Backup Folder Invalid... Backup has been turned OFF!"), connection_failure()});
    // Read from the saved file: the switch to '0' outlasts the call, so a later call starts with
    // backups off.
    EXPECT_EQ(saved_config()[config::kBackupFlag.offset], '0');
}

// ---- with the simulator ---------------------------------------------------

TEST_F(EngineWithServer, ModeNineReportsTheTransactionNumberAndLeavesEmptyLogs) {
    set_text(field_span(cfg, config::kTransactionNumber), "000000042");
    write_config(cfg);
    CallRecord call = make_call("VELP001", '9');
    // An empty script: mode '9' must get through without a single panel to answer, not even the
    // logon. The result is the stored number without its leading zeros, so "000000042" gives 42.
    run(call, {});
    EXPECT_EQ(callrec::overall_result(call), 42);
    // Checked apart from history(), which returns the same empty string for a log that was never
    // created.
    EXPECT_TRUE(fs::exists(dir / "VELXFR-H.LOG"));
    EXPECT_EQ(history(), "");
    EXPECT_EQ(read_or_empty(dir / "FTPLOG.CSV"), logs::csv_header_line());
    // The line may reach velsim's log after run() has returned, so the test waits for it instead
    // of reading once.
    EXPECT_TRUE(sim->wait_for_log([](const std::string& line) { return line.find("QUIT") != std::string::npos; }))
        << "the engine disconnects at the end of the call";
}

TEST_F(EngineWithServer, CancelledLogonStillShowsTheMainPanelAndReceiveAllFillsTheDefinedTypes) {
    fill(field_span(cfg, config::description_field(5)), '\0');  // types 1 to 4 defined
    write_config(cfg);
    // Four entries of type 0 are free for the engine to fill, and exactly four types are defined.
    // The last two are already in use: {6, -3} must keep both type and result, and {5, 0} must
    // stay although type 5 has just been undefined.
    CallRecord call = make_call("VELP001", '3', {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {6, -3}, {5, 0}});
    run(call, {gs::script::panel("FTPLOGON").press("&Cancel"),
               gs::script::panel("FTPSCRN")
                   .expect(1, "Logon required for Transfer!\r\n(Click \"Connect\" on Menu bar to logon...)")
                   .press(kExit)});
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(callrec::entry_type(call, k), k);
    EXPECT_EQ(callrec::entry_type(call, 5), 6);
    EXPECT_EQ(callrec::entry_result(call, 5), -3);
    EXPECT_EQ(callrec::entry_type(call, 6), 5);
    // A cancelled logon gives -5, even though the main panel was shown afterwards and left with
    // Exit.
    EXPECT_EQ(callrec::overall_result(call), -5);

    ASSERT_EQ(main_shows.size(), 1u);
    const gs::script::Entry& shown = main_shows.front();
    EXPECT_EQ(shown.field(3), "Transfer Results from VEL via FTP");
    EXPECT_EQ(shown.field(4), "DisConnected");
    EXPECT_EQ(shown.field(2), "TRANSFER.GIF");
    EXPECT_TRUE(shown.is_disabled(kOk));
    // The connection itself was made, as no failure panel came up; the cancel stopped the
    // conversation before USER.
    EXPECT_TRUE(log_of(*sim, "USER").empty()) << "nothing was sent for a cancelled logon";
}

TEST_F(EngineWithServer, SendModeWritesItsHeaderOnceAcrossDisplays) {
    write_config(cfg);
    CallRecord call = make_call("VELP001", '1', {{1, 0}});
    // The hidden settings lock event shows the panel again without a new header.
    run(call, {log_on(), gs::script::panel("FTPSCRN").press(kToggleLock), exit_main_panel()});
    // One wait ends with the lock event and one with Exit. Field 1 accumulates text during a call,
    // so a header written for each display would make the second text longer than the first, and
    // the comparison below would fail.
    ASSERT_EQ(main_shows.size(), 2u);
    EXPECT_EQ(main_shows[0].field(3), "Transfer Data to VEL via FTP");
    EXPECT_EQ(main_shows[0].field(1),
              "Transaction #: 000000001    Date: 12/31/2024  Time: 10:30\r\n"
              "Click OK to begin File Verification and Transfer...\r\n\r\n");
    EXPECT_EQ(main_shows[1].field(1), main_shows[0].field(1));
    EXPECT_FALSE(main_shows[1].is_disabled(kOk));
    // Leaving without OK transfers nothing: the entry keeps its 0 and the history log stays empty.
    EXPECT_EQ(callrec::entry_result(call, 1), 0);
    EXPECT_EQ(callrec::overall_result(call), 0);
    EXPECT_EQ(history(), "");
}

TEST_F(EngineWithServer, ViewLogOpensTheHistoryLogAndWaits) {
    TempDir windows("engine-windows");
    // NOTEPAD.EXE stand-in: notes the file it was asked to show.
    const fs::path notepad =
        windows.write("NOTEPAD.EXE", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/shown\"\n");
    fs::permissions(notepad, fs::perms::owner_all);
    // Must be set before run(), because the engine looks for NOTEPAD.EXE in this folder during the
    // call.
    ASSERT_EQ(::setenv("VELXFR_WINDOWS_DIR", windows.path().c_str(), 1), 0);
    write_config(cfg);
    CallRecord call = make_call("VELP001", '1');
    run(call, {log_on(), gs::script::panel("FTPSCRN").press(kViewLog), exit_main_panel()});
    ::unsetenv("VELXFR_WINDOWS_DIR");
    // Read straight after run() without polling, which works because the engine waits for the
    // viewer to end. canonical() resolves links in the temporary path, as the engine names the log
    // by the real path of its current directory.
    EXPECT_EQ(fs::path(read_or_empty(windows / "shown")), fs::canonical(dir.path()) / "VELXFR-H.LOG");
}

TEST_F(EngineWithServer, ViewerThatFailsOrIsMissingIsReportedWithTheLogPath) {
    TempDir windows("engine-windows");
    const fs::path failing = windows.write("NOTEPAD.EXE", "#!/bin/sh\nexit 3\n");
    fs::permissions(failing, fs::perms::owner_all);
    TempDir empty("engine-windows-empty");
    // One viewer starts but ends with code 3, the other folder has no viewer at all. The rows hold
    // pointers, so both TempDir objects must outlive the loop.
    const struct {
        const fs::path* folder;
        const char* why;
    } cases[] = {{&windows.path(), "exit code 3"}, {&empty.path(), "NOTEPAD.EXE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(::setenv("VELXFR_WINDOWS_DIR", c.folder->c_str(), 1), 0);
        write_config(cfg);
        CallRecord call = make_call("VELP001", '1');
        run(call, {log_on(), gs::script::panel("FTPSCRN").press(kViewLog),
                   error_panel("The Transaction Logfile cannot be shown!\r\n\r\n" +
                               (fs::canonical(dir.path()) / "VELXFR-H.LOG").string()),
                   exit_main_panel()});
        ::unsetenv("VELXFR_WINDOWS_DIR");
        // The scripted step matched the text up to the log path; the reason follows further on in
        // the same field and is checked here, where it differs from row to row.
        const auto errors = waits("FTPERROR");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(has(errors[0].field(1), c.why)) << errors[0].field(1);
    }
}

// A read-only VELXFR.CFG is the user's to keep: the run says once that its
// settings could not be saved and leaves the file as it was.
TEST_F(EngineWithServer, ReadOnlyConfigurationIsKeptAndItsSaveFailureShownOnce) {
    write_config(cfg);
    // Mode 0444 leaves the file readable, so the engine still gets its server from it and fails
    // only when saving.
    ASSERT_EQ(::chmod((dir / "VELXFR.CFG").c_str(), 0444), 0);
    CallRecord call = make_call("VELP001", '1');
    // The provider ID and the user ID both want saving at once.
    run(call, {error_panel("The settings could not be saved to"), log_on(), exit_main_panel()});
    // Compared with cfg as a whole: not even the new user ID may have reached the file.
    EXPECT_EQ(saved_config(), as_string(cfg));
    EXPECT_EQ(callrec::overall_result(call), 0);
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
        {"disabled",
         true,
         false,
         {gs::script::message(gs::Reply::ok)
              .with_style("30")
              .with_text("Clear Transaction Log functionality\r\nhas been disabled!")},
         false},
        {"answered No",
         false,
         false,
         {gs::script::message(gs::Reply::no)
              .with_style("24")
              .with_text("Are you sure you want to delete the \r\nTransaction Logfile?")},
         false},
        {"read-only log",
         false,
         true,
         {gs::script::message(gs::Reply::yes).with_style("24"),
          error_panel("An Error occured clearing the FTP Logfile!\r\n\r\nFile may be Read-Only or User has "
                      "insufficient rights!")},
         false},
        {"answered Yes", false, false, {gs::script::message(gs::Reply::yes).with_style("24")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The read-only round leaves a log that could not be overwritten. Removing it works all
        // the same, since that needs write permission on the folder and not on the file.
        fs::remove(dir / "VELXFR-H.LOG");
        ASSERT_TRUE(write_file(dir / "VELXFR-H.LOG", old_log));
        if (c.read_only) fs::permissions(dir / "VELXFR-H.LOG", fs::perms(0444));
        // cfg lives across the rounds, so the flag is written both ways; otherwise the '1' of the
        // first row would disable clearing in the rows after it.
        field_span(cfg, config::kDisableClear)[0] = c.disabled ? '1' : ' ';
        write_config(cfg);

        std::vector<Step> steps{log_on(), gs::script::panel("FTPSCRN").press(kClearLog)};
        steps.insert(steps.end(), c.between.begin(), c.between.end());
        steps.push_back(exit_main_panel());
        CallRecord call = make_call("VELP001", '1');
        run(call, steps);

        // Clearing empties the log but does not remove it. history() alone could not tell the two
        // apart.
        EXPECT_TRUE(fs::exists(dir / "VELXFR-H.LOG"));
        EXPECT_EQ(history(), c.cleared ? "" : old_log);
        EXPECT_EQ(read_or_empty(dir / "FTPLOG.CSV"), logs::csv_header_line());
        // Neither clearing nor refusing to clear may touch the transaction number; the file still
        // holds the first one.
        EXPECT_EQ(saved_config().substr(config::kTransactionNumber.offset, 9), "000000001");
    }
}

// A broken installation: the engine's folder lacks SRVLIST.SO, and the
// call's folder has none either.
TEST_F(EngineWithServer, ServerViewWithoutSrvlistIsReported) {
    TempDir installed("engine-installed");
    ASSERT_NO_FATAL_FAILURE(copy_dist_without(installed.path(), "SRVLIST.SO"));
    // Makes sure the copy did take place: from an empty folder the engine itself would not load,
    // and the test would fail for the wrong reason.
    ASSERT_TRUE(fs::exists(installed / "VELXFR.SO"));
    // run() reads this member, so the engine is loaded from the copy and finds the modules lying
    // beside it there.
    modules = installed.path();
    write_config(cfg);
    CallRecord call = make_call("VELP001", '2');
    run(call, {log_on(), gs::script::panel("FTPSCRN").press(kServerView),
               error_panel("FTP Server View/Delete is not available:\r\nthe SRVLIST module cannot be loaded."
                           "\r\n\r\nload module SRVLIST.SO"),
               exit_main_panel()});
    // The missing module costs the user this one function: the main panel comes back, and the call
    // ends with 0.
    EXPECT_EQ(callrec::overall_result(call), 0);
}

// TLSCHK runs before a secure connection only. It adds the provider to the
// registry store's list; the store and the system directory it looks in are
// the test's own.
TEST_F(EngineWithServer, SslFlagRunsTheSecureChannelCheckAndLogsOnOverTls) {
    ASSERT_TRUE(TestCa::get().ok());
    // Replaces the plain velsim of SetUp(). serve() also moves cfg to the new port, so
    // write_config() has to come after it.
    ASSERT_NO_FATAL_FAILURE(serve(VelsimServer::tls_args()));
    ASSERT_TRUE(fs::exists(fs::path(VELXFR_DIST_DIR) / "TLSCHK.SO"));
    TempDir registry("engine-registry");
    TempDir system("engine-system");
    // An empty file is enough here, so the check goes by the name being present in the system
    // directory.
    ASSERT_TRUE(write_file(system / "libssl.so.3", ""));
    ASSERT_EQ(::setenv("VELXFR_REGISTRY_DIR", registry.path().c_str(), 1), 0);
    ASSERT_EQ(::setenv("VELXFR_SYSTEM_DIR", system.path().c_str(), 1), 0);
    constexpr std::string_view key = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\SecurityProviders";
    constexpr std::string_view providers = "msapsspc.dll, digest.dll";

    const struct {
        char flag;
        bool secure;
    } cases[] = {{'1', true}, {'0', false}, {' ', false}};
    // One velsim serves all three rounds and its log keeps growing, so the AUTH count is a running
    // total. Only the first row is secure, which gives 1, 1 and 1.
    std::size_t tls_sessions = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("SSL flag '") + c.flag + "'");
        // The value is put back in each round. Without that, the entry added in the secure first
        // round would still be there in the two plain ones and would look like their doing.
        ASSERT_EQ(velos::create_registry_key(key), velos::RegistryResult::ok);
        velos::RegistryKey k;
        ASSERT_EQ(k.open(key), velos::RegistryResult::ok);
        ASSERT_EQ(k.set("SecurityProviders", velos::kRegSz, providers), velos::RegistryResult::ok);
        field_span(cfg, config::kSslFlag)[0] = c.flag;
        write_config(cfg);

        CallRecord call = make_call("VELP001", '1');
        run(call, {log_on(), gs::script::panel("FTPSCRN").expect(4, "Connected").press(kExit)});
        EXPECT_EQ(callrec::overall_result(call), 0);

        // Zeroed, so the text is terminated whatever its length. The longest one expected has 24 +
        // 13 = 37 characters, the added part being ",schannel.dll" with no blank after the comma.
        std::array<char, 200> value{};
        ASSERT_EQ(k.query("SecurityProviders", value.data(), value.size()), velos::RegistryResult::ok);
        EXPECT_EQ(std::string(value.data()),
                  c.secure ? std::string(providers) + ",schannel.dll" : std::string(providers));
        if (c.secure) ++tls_sessions;
        EXPECT_EQ(log_of(*sim, "AUTH").size(), tls_sessions);
        // c refers into the array, so the difference is the row's index: 0, 1 and 2 become 1, 2
        // and 3 logons in the shared log. Each round logs on once, secure or not.
        EXPECT_EQ(log_of(*sim, "PASS").size(), static_cast<std::size_t>(&c - cases + 1));
    }
    ::unsetenv("VELXFR_REGISTRY_DIR");
    ::unsetenv("VELXFR_SYSTEM_DIR");
}

}  // namespace
}  // namespace velxfr::test
