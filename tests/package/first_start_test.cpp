// A new user's first day, run from the package's own files: the .deb built
// from this tree is unpacked with dpkg-deb -x into a temporary root, and the
// `velxfr` command (its install path pointed into that root) is started from
// a fresh HOME, its panels answered by a steps file, against velsim. The site
// folder is named by VELXFR_SITE_DIR; nothing is installed and /etc is never
// touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shared/config_record.h"
#include "support/child_process.h"
#include "support/demo_account.h"
#include "support/in_directory.h"
#include "support/temp_dir.h"
#include "tests/engine/engine_fixture.h"
#include "tools/demo/demo_config.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The sample files come from the demo's data folder in the source tree, not from the package.
const std::string kData = XFRDEMO_DATA;
const std::string kAccount = kData + "/demo-account";

std::string demo_password() {
    return demo_account_password(kAccount);
}

// Sets the password alone; the user name stays as the logon panel shows it, which is the one from
// the settings.
std::string logon() {
    return "panel FTPLOGON\n  set 2 \"" + demo_password() + "\"\n  press &Ok\n";
}

// Pick a send of the Case type, Process, log on, Ok, Exit: the steps of one send.
std::string send_case() {
    // Ends with the engine's Exit, so the caller's steps go on at the CALLSCRN that follows,
    // usually with kCaseSent.
    return "panel CALLSCRN\n  select 1 1\n  press 61529\n"
           "panel CALLSCRN\n  tick 1\n  press &Process\n" +
           logon() + "panel FTPSCRN\n  press &Ok\npanel FTPSCRN\n  press &Exit\n";
}
// The panel is left open at its end: the caller adds an indented line such as "  press &Exit" that
// still belongs to this CALLSCRN.
const std::string kCaseSent = "panel CALLSCRN\n  expect 11 \"Transfer Successful!\"\n";

// The search goes on behind the inserted text, so a replacement may contain what it replaces. That
// happens below: "/opt/velxfr/" becomes a path that itself ends in "/opt/velxfr/", and searching
// from the same place again would not end. `from` must not be empty, since an empty string is
// found at every position.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

struct Result {
    int status = -1;
    std::string out, err, transcript;
};

// Building and unpacking the package is slow, so it's done once for the suite and its paths are
// kept in static members. Each test gets a home folder of its own, which keeps settings and logs
// apart. An empty `deb` is the sign that the package could not be made; SetUp turns it into a
// failure of each test.
class FirstStart : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = new TempDir("velxfr-first-start");
        // The exit status of cpack is not used. What counts is whether a .deb turns up in this
        // folder, which is looked up next.
        const fs::path out = work->path() / "deb";
        (void)run_program({VELXFR_CPACK, "-G", "DEB", "-B", out.string(), "--config",
                           std::string(VELXFR_BINARY_DIR) + "/CPackConfig.cmake"},
                          300s);
        // With the error code a missing folder gives an empty loop; without it the iterator would
        // throw when cpack produced nothing.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(out, ec))
            if (e.path().extension() == ".deb") deb = e.path().string();
        if (deb.empty()) return;
        const fs::path root = work->path() / "root";
        // A package that can't be unpacked is treated like one that was not built: clearing `deb`
        // makes SetUp stop the tests.
        if (run_program({VELXFR_DPKG_DEB, "-x", deb, root.string()}) != 0) deb.clear();
        // The package's launcher script names its install folder /opt/velxfr;
        // here that folder is inside the unpacked root.
        const std::string script = read_or_empty(root / "usr/bin/velxfr");
        // The changed copy of the script is written beside the root, so the unpacked files stay as
        // the package delivers them. The trailing slash in the replacement limits it to paths
        // inside the install folder.
        opt = (root / "opt/velxfr").string();
        velxfr = (work->path() / "velxfr").string();
        (void)write_file(velxfr, replace_all(script, "/opt/velxfr/", opt + "/"));
        ::chmod(velxfr.c_str(), 0755);
    }
    static void TearDownTestSuite() {
        delete work;
        work = nullptr;
    }
    // A failed ASSERT in SetUp keeps the test body from running. The second check makes sure the
    // replacement took effect; otherwise the script could start a VELXFR installed on this machine
    // instead of the unpacked one.
    void SetUp() override {
        ASSERT_FALSE(deb.empty()) << "no .deb was built and unpacked";
        ASSERT_NE(read_or_empty(velxfr).find(opt + "/XFRMENU"), std::string::npos) << read_or_empty(velxfr);
    }

    // `velxfr ARGS` from the fresh HOME, with the steps given (none: no panel may show).
    Result velxfr_run(const std::vector<std::string>& args, const std::string& steps = {},
                      const std::vector<std::string>& env = {}) {
        // Without steps the file is still written, but empty, so a panel that does show finds no
        // answer.
        const fs::path steps_file = home.write("steps.txt", steps);
        Result r;
        // XDG_DATA_HOME is removed because a value from the tester's session would move the data
        // folder away from HOME/.local/share/velxfr, where `data` expects it. OUT and ERR are
        // there for the shell command below.
        std::vector<std::string> argv{"/usr/bin/env",
                                      "-u",
                                      "XDG_DATA_HOME",
                                      "HOME=" + home.path().string(),
                                      "VELXFR_SITE_DIR=" + site.string(),
                                      "VELXFR_PANELS=script:" + steps_file.string(),
                                      "VELXFR_PANELS_TRANSCRIPT=" + (home / "transcript.txt").string(),
                                      "OUT=" + (home / "out.txt").string(),
                                      "ERR=" + (home / "err.txt").string()};
        // Extra settings must come before /bin/sh: `env` takes the first word that is not an
        // assignment as the command to run.
        argv.insert(argv.end(), env.begin(), env.end());
        // `sh -c` takes the word after its script as $0, here the velxfr command, and the rest as
        // "$@", so arguments pass through without being split again. With exec the shell is
        // replaced, and the exit status is that of velxfr itself.
        argv.insert(argv.end(), {"/bin/sh", "-c", R"(exec "$0" "$@" >"$OUT" 2>"$ERR")", velxfr});
        argv.insert(argv.end(), args.begin(), args.end());
        // A test may run the command several times. Removing the old transcript keeps a run that
        // draws nothing from being judged by the text of the one before.
        fs::remove(home / "transcript.txt");
        r.status = run_program(argv, 120s);
        r.out = read_or_empty(home / "out.txt");
        r.err = read_or_empty(home / "err.txt");
        r.transcript = read_or_empty(home / "transcript.txt");
        // Runs without steps are not held to this closing line; their callers look at the
        // transcript and status themselves.
        if (!steps.empty()) {
            EXPECT_NE(r.transcript.find("end: every step was used"), std::string::npos) << r.transcript << r.err;
        }
        return r;
    }

    // The demo's settings for a data folder at `folder`, server on `port`.
    static config::Record demo_record(const std::string& folder, int port) {
        // If the record can't be built, the reason is reported and the default record returned, so
        // the caller has a valid record to go on with while the test is already marked as failed.
        std::string why;
        auto r = demo::build_config(folder, port, "VELDEMO", why);
        EXPECT_TRUE(r) << why;
        return r.value_or(config::default_record());
    }
    // The string is made with an explicit length because fields can be padded with NUL bytes;
    // built from the pointer alone it would end at the first one.
    void write_config(const fs::path& file, const config::Record& r) {
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(write_file(file, std::string(r.data(), r.size())));
    }
    // The data file of the Case type, and the folders the demo's settings name.
    void put_case_file(const fs::path& folder) {
        // DOWNLOAD and backups are made under `data` whatever `folder` is; just the file to send
        // goes into `folder`. Overwriting lets a test call this once per case.
        for (const char* f : {"DOWNLOAD", "backups"}) fs::create_directories(data / f);
        fs::create_directories(folder);
        fs::copy_file(kData + "/upload/CASE.DAT", folder / "CASE.DAT", fs::copy_options::overwrite_existing);
    }
    std::string cfg() const { return read_or_empty(data / "VELXFR.CFG"); }
    // Returns the field at its full width, padding included. A record too short to reach the field
    // makes substr throw, which gtest reports as a failure.
    static std::string field(const std::string& record, Field f) { return record.substr(f.offset, f.width); }

    static TempDir* work;
    static std::string deb, opt, velxfr;
    // `home` must stay ahead of `data` and `site`: members are initialised in the order of
    // declaration, and both paths are made from it.
    TempDir home{"velxfr-home"};
    fs::path data = home / ".local/share/velxfr";
    fs::path site = home / "site";
};
TempDir* FirstStart::work = nullptr;
std::string FirstStart::deb;
std::string FirstStart::opt;
std::string FirstStart::velxfr;

TEST_F(FirstStart, HelpVersionAndAnUnknownOptionOpenNoWindowAndWriteNothing) {
    // No steps are given in these three runs, since each of them should end before a panel is
    // needed.
    const Result help = velxfr_run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const std::string& part : std::vector<std::string>{"Usage: velxfr [--import PATH]", "velxfr --help",
                                                            "velxfr --version", data.string(), "VELXFR_SITE_DIR"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    const Result version = velxfr_run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "velxfr " VELXFR_VERSION "\n");
    const Result bad = velxfr_run({"--frobnicate"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--frobnicate"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("Usage: velxfr"), std::string::npos) << bad.err;
    // A transcript that was not written reads as empty, which also counts as no window shown.
    for (const Result* r : {&help, &version, &bad}) EXPECT_EQ(r->transcript.find("show "), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "VELXFR.CFG"));
}

TEST_F(FirstStart, TheSiteFileIsCopiedOnTheFirstStart) {
    auto sim = start_velsim({"--user-file", kAccount});
    ASSERT_TRUE(sim);
    // The settings exist in the site folder alone, yet name the user's data folder. Since cfg()
    // reads from the data folder, finding the provider ID there shows that the file was copied.
    write_config(site / "VELXFR.CFG", demo_record(data.string(), sim->port()));
    put_case_file(data / "data");
    velxfr_run({}, send_case() + kCaseSent + "  press &Exit\n");
    EXPECT_EQ(field(cfg(), config::kProviderId), "DEM12345");
    EXPECT_EQ(log_of(*sim, "STOR").size(), 1u);
}

TEST_F(FirstStart, ASiteFileOfTheWrongSizeIsRefusedAndTheDefaultsUsed) {
    fs::create_directories(site);
    // Ten characters plus CR and LF make the 12 bytes that the message has to name.
    ASSERT_TRUE(write_file(site / "VELXFR.CFG", "VELXFR.CFG\r\n"));
    velxfr_run({},
               "panel FTPERROR\n  expect 1 \"12 bytes long instead of 2721\"\n  expect 1 \"default settings\"\n"
               "  press &Ok\npanel CALLSCRN\n  press &Exit\n");
    // The refused file must not end up in the data folder: what is written there has the full
    // size, the first transaction number and a blank provider ID, unlike the demo's DEM12345.
    ASSERT_EQ(cfg().size(), config::kSize);
    EXPECT_EQ(field(cfg(), config::kTransactionNumber), "000000001");
    // FieldView points into the string that cfg() returns, and that string lives just until the
    // end of this statement, so the view can't be kept for later.
    EXPECT_TRUE(is_all_blank(FieldView(cfg().data() + config::kProviderId.offset, 8)));
}

// A folder copied from a Windows installation: VELXFR.CFG with C:\VELXFR\...
// folders, the logs with CR LF line ends, a result backup.
TEST_F(FirstStart, AWindowsFolderIsImportedWithItsPathsMappedAndItsHistoryKeptThenSends) {
    auto sim = start_velsim({"--user-file", kAccount});
    ASSERT_TRUE(sim);
    // The demo's folders, named as they were under C:\VELXFR on Windows.
    config::Record vel = demo_record("/W", sim->port());
    // The fields that hold a path: backup and log folder, plus an upload and a download folder for
    // each of the six types, 14 in all.
    std::vector<Field> folders{config::kBackupFolder, config::kLogFolder};
    for (int t = 1; t <= 6; ++t)
        folders.insert(folders.end(),
                       {config::spec_field(t, config::kUploadFolder), config::spec_field(t, config::kDownloadFolder)});
    for (const Field f : folders) {
        const std::string unix_path(text_to_nul(field_view(vel, f)));
        // "/W" is a marker that demo_record was given as its folder. Cutting its two characters
        // and turning the slashes round makes "/W/data" into "C:\VELXFR\data"; a field that
        // doesn't start with the marker is left alone.
        if (unix_path.starts_with("/W"))
            set_text(field_span(vel, f), "C:\\VELXFR" + replace_all(unix_path.substr(2), "/", "\\"), '\0');
    }
    // The next number to be used. The imported history ends at 416, so the send after the import
    // has to be logged as 417.
    set_text(field_span(vel, config::kTransactionNumber), "000000417");
    const std::string record(vel.data(), vel.size());
    const fs::path windows = home / "from-windows";
    fs::create_directories(windows / "backups");
    ASSERT_TRUE(write_file(windows / "VELXFR.CFG", record));
    const std::string history = "Transaction #: 000000416    Date: 12/30/2026  Time: 09:00\r\nsent on Windows\r\n";
    ASSERT_TRUE(write_file(windows / "VELXFR-H.LOG", history));
    ASSERT_TRUE(write_file(windows / "FTPLOG.CSV", "old csv line\r\n"));
    ASSERT_TRUE(write_file(windows / "backups" / "CASE_12302026@0900.RSLT", "backup bytes"));
    // The file to send is put where the mapped upload folder will point, so the send works only if
    // C:\VELXFR\data was turned into this folder.
    put_case_file(data / "data");
    // The user's first start is the import: nothing to replace, so no question.
    velxfr_run({"--import", windows.string()},
               "panel XFRIMPRT\n  expect 1 \"C:\\\\VELXFR\\\\data  ->  " + (data / "data").string() +
                   "\"\n  press &Import\nmessage ok text=imported\n" + send_case() + kCaseSent + "  press &Exit\n");
    EXPECT_EQ(
        std::string(text_to_nul(FieldView(cfg().data() + config::spec_field(1, config::kUploadFolder).offset, 100))),
        (data / "data").string());
    EXPECT_EQ(read_or_empty(data / "backups" / "CASE_12302026@0900.RSLT"), "backup bytes");
    // The old text must still stand unchanged at the start, CR LF included, with the new send's
    // entry after it.
    const std::string log = read_or_empty(data / "VELXFR-H.LOG");
    EXPECT_TRUE(log.starts_with(history)) << log;
    EXPECT_NE(log.find("Transaction #: 000000417"), std::string::npos) << log;
    EXPECT_TRUE(read_or_empty(data / "FTPLOG.CSV").starts_with("old csv line\r\n"));
    EXPECT_EQ(log_of(*sim, "STOR").size(), 1u);
}

TEST_F(FirstStart, ARelativeImportPathNamesTheFileFromWhereTheCommandWasTyped) {
    write_config(home / "from-vel" / "VELXFR.CFG", demo_record(data.string(), unused_port()));
    // Changes the working folder of the test process, which the started command inherits; the
    // relative path is meant from there. The object must live until the loop is done.
    const InDirectory typed_here(home.path().string());
    ASSERT_TRUE(typed_here.ok());
    // The two accepted spellings, path as a separate argument or behind "=", must lead to the same
    // file.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--import", "from-vel/VELXFR.CFG"}, {"--import=from-vel/VELXFR.CFG"}}) {
        SCOPED_TRACE(args[0]);
        // Makes the second round a first start again, with no settings to replace. On the first
        // round there is nothing to remove, which fs::remove accepts.
        fs::remove(data / "VELXFR.CFG");
        velxfr_run(args,
                   "panel XFRIMPRT\n  expect 1 \"Settings file: /\"\n  expect 1 \"/from-vel/VELXFR.CFG\"\n"
                   "  press &Import\nmessage ok text=imported\npanel CALLSCRN\n  press &Exit\n");
        EXPECT_EQ(field(cfg(), config::kProviderId), "DEM12345");
    }
}

TEST_F(FirstStart, ABlankHostOpensConnectionSettingsAndAHostTypedThereSends) {
    auto sim = start_velsim({"--user-file", kAccount});
    ASSERT_TRUE(sim);
    config::Record vel = demo_record(data.string(), sim->port());
    // Blanked with spaces over the full width of the field; port and everything else stay right,
    // so typing the host is enough to make the send work.
    fill(field_span(vel, config::kHostName), ' ');
    write_config(data / "VELXFR.CFG", vel);
    put_case_file(data / "data");
    // After the host is saved Process is pressed again without choosing the row or the box anew:
    // the selection must survive the detour through the settings. The -99 path is not taken here,
    // as the blank host is noticed first.
    velxfr_run({},
               "panel CALLSCRN\n  select 1 1\n  press 61529\n"
               "panel CALLSCRN\n  tick 1\n  press &Process\n"
               "panel FTPERROR\n  expect 1 \"No VEL server is set.\"\n  press &Ok\n"
               "panel CALLSCRN\n  press &Connection Settings\n"
               "panel FTP-IP\n  set 1 127.0.0.1\n  press &Save\n"
               "panel CALLSCRN\n  press &Process\n" +
                   logon() + "panel FTPSCRN\n  press &Ok\npanel FTPSCRN\n  press &Exit\n" + kCaseSent +
                   "  press &Exit\n");
    EXPECT_EQ(field(cfg(), config::kHostName).substr(0, 9), "127.0.0.1");
    EXPECT_EQ(log_of(*sim, "STOR").size(), 1u);
}

// A mistyped host (another loopback address, where nothing listens) and then
// a mistyped port: each -99 opens Connection Settings for the rest of the run.
TEST_F(FirstStart, AWrongHostOrPortGivesNoConnectionThenConnectionSettingsCorrectsIt) {
    auto sim = start_velsim({"--user-file", kAccount});
    ASSERT_TRUE(sim);
    const std::string port = std::to_string(sim->port());
    // `host` and `port` go into the settings before the start; `fix` is the step that puts right
    // the one of them that is wrong.
    struct Case {
        const char* name;
        const char* host;
        int port;
        std::string fix;  // the field typed on FTP-IP
    };
    // The port is typed with four digits, filled up with zeros: 975 becomes "0975". This needs a
    // port of at most four digits, because 4 - port.size() is unsigned and would wrap around for a
    // longer one.
    const Case cases[] = {
        {"host", "127.0.0.2", sim->port(), "  set 1 127.0.0.1\n"},
        {"port", "127.0.0.1", unused_port(), "  set 2 " + std::string(4 - port.size(), '0') + port + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config::Record vel = demo_record(data.string(), c.port);
        set_text(field_span(vel, config::kHostName), c.host);
        write_config(data / "VELXFR.CFG", vel);
        put_case_file(data / "data");
        // Both cases use one server and its log keeps growing, so each compares with the count
        // from before its own run: 0 to 1, then 1 to 2.
        const std::size_t sent = log_of(*sim, "STOR").size();
        // The first Process fails and CALLSCRN returns. The settings are then reached through File
        // Settings, whose panel has to be left with Exit before Process is pressed again.
        velxfr_run({},
                   "panel CALLSCRN\n  select 1 1\n  press 61529\n"
                   "panel CALLSCRN\n  tick 1\n  press &Process\n"
                   "panel FTPERROR\n  press &Ok\n"
                   "message ok text=\"Failed to establish a Connection...\"\n"
                   "panel CALLSCRN\n  press &File Settings\n"
                   "panel FTPSPECS\n  press &Connection Settings\n"
                   "panel FTP-IP\n" +
                       c.fix +
                       "  press &Save\n"
                       "panel FTPSPECS\n  press &Exit\n"
                       "panel CALLSCRN\n  press &Process\n" +
                       logon() + "panel FTPSCRN\n  press &Ok\npanel FTPSCRN\n  press &Exit\n" + kCaseSent +
                       "  press &Exit\n");
        EXPECT_EQ(log_of(*sim, "STOR").size(), sent + 1);
    }
}

TEST_F(FirstStart, HelpHandsTheInstalledGuideToTheOpener) {
    write_config(data / "VELXFR.CFG", demo_record(data.string(), unused_port()));
    const fs::path seen = home / "opened.txt";
    const fs::path opener =
        home.write("opener", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + seen.string() + ".part\"\nmv \"" +
                                 seen.string() + ".part\" \"" + seen.string() + "\"\n");
    ::chmod(opener.c_str(), 0755);
    velxfr_run({}, "panel CALLSCRN\n  press &Ftp Manual for System\npanel CALLSCRN\n  press &Exit\n",
               {"VELXFR_OPENER=" + opener.string()});
    // The opener may still be at work when XFRMENU has ended, so the file is given up to 100 times
    // 50 ms, five seconds, to appear.
    for (int i = 0; i < 100 && !fs::exists(seen); ++i) std::this_thread::sleep_for(50ms);
    // Comparing the whole text shows that the guide's path was the one and only argument.
    EXPECT_EQ(read_or_empty(seen), opt + "/ftpmanual.html\n");
    EXPECT_TRUE(fs::exists(opt + "/ftpmanual.html"));
}

TEST_F(FirstStart, ASecondXfrmenuOnTheFolderIsRefused) {
    write_config(data / "VELXFR.CFG", demo_record(data.string(), unused_port()));
    // The first one waits in View Log until the test lets its viewer end.
    const fs::path started = home / "viewer-started";
    const fs::path release = home / "viewer-release";
    // Creating the first file tells the test that the viewer is running; the loop then waits for
    // the second. It gives up after 600 rounds of 0.1 s, about a minute, so a test that fails
    // early leaves no viewer behind for good.
    const fs::path viewer =
        home.write("viewer", "#!/bin/sh\n: > \"" + started.string() + "\"\ni=0\nwhile [ ! -e \"" + release.string() +
                                 "\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n");
    ::chmod(viewer.c_str(), 0755);
    // A steps file with its own name, because velxfr_run writes steps.txt for the second start
    // while the first is still running.
    const fs::path steps =
        home.write("first-steps.txt", "panel CALLSCRN\n  press &View Log\npanel CALLSCRN\n  press &Exit\n");
    ChildProcess first;
    // Started directly and not with velxfr_run, which would wait for the end; the first one has to
    // stay open while the second is tried.
    ASSERT_TRUE(
        first.start({"/usr/bin/env", "-u", "XDG_DATA_HOME", "HOME=" + home.path().string(),
                     "VELXFR_PANELS=script:" + steps.string(), "VELXFR_TEXT_VIEWER=" + viewer.string(), velxfr}));
    // Up to ten seconds for the viewer to report. Trying the second start before that could find
    // the folder not yet taken.
    for (int i = 0; i < 200 && !fs::exists(started); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(started));
    const Result second = velxfr_run({},
                                     "panel FTPERROR\n  expect 1 \"VELXFR is already open for this folder.\"\n"
                                     "  press &Ok\n");
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("VELXFR is already open for this folder."), std::string::npos);
    // The viewer is released after the second start has been judged. From here the first one
    // returns to CALLSCRN, exits, and the loop below waits for that.
    ASSERT_TRUE(write_file(release, ""));
    while (first.read_line(30s)) {
    }
    // Once the first has gone, the folder is free again.
    EXPECT_EQ(velxfr_run({}, "panel CALLSCRN\n  press &Exit\n").status, 0);
}

// Two provider programs calling XFRCALL from the package at the same moment,
// round after round: every send gets a number of its own.
TEST_F(FirstStart, TwoEnginesAtOnceNeverShareATransactionNumber) {
    auto sim = start_velsim({"--user-file", kAccount});
    ASSERT_TRUE(sim);
    write_config(data / "VELXFR.CFG", demo_record(data.string(), sim->port()));
    put_case_file(data / "data");
    fs::copy_file(kData + "/upload/PROVIDER.DAT", data / "data" / "PROVIDER.DAT");
    // Both engines read the same steps file, which works because each sends a single type and
    // meets the same panels.
    const fs::path steps =
        home.write("engine-steps.txt", logon() + "panel FTPSCRN\n  press &Ok\npanel FTPSCRN\n  press &Exit\n");
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<ChildProcess>> engines;
        // Types 1 and 3, whose files CASE.DAT and PROVIDER.DAT were put in place above. Both
        // processes are started before either is waited for, so their calls can overlap.
        for (const char* type : {"1", "3"}) {
            auto probe = std::make_unique<ChildProcess>();
            std::vector<std::string> argv{"/usr/bin/env",
                                          "VELXFR_PANELS=script:" + steps.string(),
                                          XFRCALL_PROBE,
                                          data.string(),
                                          opt + "/XFRCALL.SO",
                                          "RunTransferA",
                                          "1",
                                          "DEM12345",
                                          type};
            // Fills the remaining arguments of the call with eleven zeros.
            for (int e = 1; e < 12; ++e) argv.emplace_back("0");
            ASSERT_TRUE(probe->start(argv));
            engines.push_back(std::move(probe));
        }
        // Both engines are read to their end before the next round starts, so no more than two run
        // at a time.
        for (auto& e : engines)
            while (e->read_line(60s)) {
            }
    }
    const std::string log = read_or_empty(data / "VELXFR-H.LOG");
    // A multiset keeps duplicates, so its size is the number of sends logged; the plain set made
    // from it below counts the distinct numbers. A shared number would make the two sizes differ.
    std::multiset<std::string> numbers;
    // "Transaction #: " is 15 characters long and the number 9, so the number starts at `at` + 15
    // and the search goes on at `at` + 24.
    for (std::size_t at = 0; (at = log.find("Transaction #: ", at)) != std::string::npos; at += 24)
        numbers.insert(log.substr(at + 15, 9));
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(2 * kRounds)) << log;
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), numbers.size()) << log;
    // Counting starts at 1, so 20 sends leave 21 as the next number: seven zeros and two digits
    // fill the nine places. With a kRounds outside 5 to 49 the sum no longer has two digits and
    // the zeros must be adapted.
    EXPECT_EQ(field(cfg(), config::kTransactionNumber), "0000000" + std::to_string(2 * kRounds + 1));
    std::cout << "two engines at once, " << kRounds << " rounds: " << numbers.size() << " sends, "
              << std::set<std::string>(numbers.begin(), numbers.end()).size() << " distinct transaction numbers\n";
}

}  // namespace
}  // namespace velxfr::test
