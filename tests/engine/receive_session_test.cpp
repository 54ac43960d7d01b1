// Whole receives: VELXFR.SO called in modes '2' and '3' with FILEAUD loaded
// for real, the panels answered by the scripted back end, velsim as the
// server. Each test checks what the user saw (summary text, messages, result
// codes), what is left on the server and in the download folder, the logs
// and the result backups.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "shared/call_record.h"
#include "shared/config_record.h"
#include "tests/engine/engine_fixture.h"
#include "velos/process.h"
#include "velpanels/script.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;
namespace sc = gs::script;
using sc::Step;

// Control numbers on the FTPSCRN panel, as press() and is_disabled() take them. The other panels
// in these tests are driven by button text such as "&Ok" instead.
inline constexpr std::uint16_t kMainOk = 1, kMainExit = 2, kMainViewBackups = 9;
inline constexpr char kProvider[] = "PR012345";
inline constexpr char kSuffix[] = "_12312024@1030.RSLT";  // the fixture's clock: 10:30 on 31 December 2024
// Indexed by type - 1, so type 1 is CASE and type 6 is VOUC. Callers must stay within 1 to 6;
// nothing here checks the range.
inline constexpr const char* kQualifiers[] = {"CASE", "SERV", "PROV", "BILL", "INCM", "VOUC"};

// Case results: 450-character records, the record tag at 23, the date at
// 395, the trailer's count (details and itself) at 24.
std::string case_results(int trailer_count = 4) {
    // Builds one blank record and overwrites fields in place. String offsets count from 0, so the
    // tag at position 23 is r[22] and the date at 395 starts at offset 394. An empty date or count
    // leaves its field blank. Replacing as many characters as are written keeps the record at 450,
    // to which CR LF adds two.
    const auto rec = [](char tag, const std::string& date, const std::string& count) {
        std::string r(450, ' ');
        r.replace(0, 9, "123456789");
        r[22] = tag;
        if (!date.empty()) r.replace(394, date.size(), date);
        if (!count.empty()) r.replace(23, count.size(), count);
        return r + "\r\n";
    };
    // Pads with zeros to eight characters, so 4 becomes 00000004. The number must not have more
    // than eight digits, or the unsigned subtraction wraps round.
    const std::string count =
        std::string(8 - std::to_string(trailer_count).size(), '0') + std::to_string(trailer_count);
    // The file holds four records whatever count is passed, 4 x 452 = 1808 bytes in all. The
    // default of 4 therefore agrees with the contents, while 5 gives a trailer that is wrong by
    // one.
    return rec('A', "20241230", "") + rec('A', "20241230", "") + rec('B', "20241230", "") + rec('T', "", count);
}

// Checks a backup by unpacking it with the zstd program, not by comparing compressed bytes. The -f
// option lets a scratch file from an earlier check be overwritten. Keep scratch outside the backup
// folder, since one test lists that folder's exact contents.
bool zstd_decodes_to(const fs::path& backup, const std::string& content, const fs::path& scratch) {
    // Starts as a failure value, so an exit code that was not filled in cannot pass for success.
    int code = -1;
    const bool ran =
        velos::run_and_wait({"zstd", "-q", "-f", "-d", backup.string(), "-o", scratch.string()}, &code).ok();
    // The order matters: scratch is read once the program has run and returned 0, so a leftover
    // scratch file is not taken for the decoded backup.
    return ran && code == 0 && read_or_empty(scratch) == content;
}

// Fixture for the whole-receive tests. A test changes cfg through the helpers, puts results in the
// server's directory, then calls receive(), which writes cfg to disk and plays the panels.
// Settings changed after that call do not reach the run. The inherited constructors let
// FailedDownload hand over server options.
class Receive : public EngineWithServer {
protected:
    using EngineWithServer::EngineWithServer;

    // The base class goes first because cfg and dir, used right after it, belong to it. The
    // backups folder is made here for each test, but backups stay unused until a test sets the
    // flag, usually through backups_on().
    void SetUp() override {
        EngineWithServer::SetUp();
        describe_transfers(cfg);
        fs::create_directory(dir / "results");
        fs::create_directory(dir / "backups");
    }

    // Type `type` receives 'VELR.<qualifier>.@' into results/name.
    void result_type(int type, const std::string& name) {
        // Folder fields are filled up with '\0' here, unlike the name fields below, which use the
        // default of set_text. The test of a blank-padded backup folder passes ' ' in the same
        // place.
        set_text(field_span(cfg, config::spec_field(type, config::kDownloadFolder)), (dir / "results").string(), '\0');
        set_text(field_span(cfg, config::spec_field(type, config::kDownloadName)), name);
        // The '@' stands for the provider number: for type 1 the setting is 'VELR.CASE.@' and the
        // RETR that reaches the server names VELR.CASE.PR012345. data_set() builds that same name,
        // so the two must be changed together.
        set_text(field_span(cfg, config::spec_field(type, config::kDownloadServerName)),
                 std::string("'VELR.") + kQualifiers[type - 1] + ".@'");
    }
    // The module name is set in both cases; just the flag decides whether FILEAUD is used.
    void verify_files(bool on) {
        field_span(cfg, config::kVerifyFiles)[0] = on ? '1' : '0';
        set_text(field_span(cfg, config::kVerifyModule), "FILEAUD", '\0');
    }
    void backups_on() {
        field_span(cfg, config::kBackupFlag)[0] = '1';
        set_text(field_span(cfg, config::kBackupFolder), (dir / "backups").string(), '\0');
        // Gives the folder a file that is not a backup, so a test can see that it survives. A
        // failing ASSERT in a helper like this one leaves the helper, not the test that called it.
        ASSERT_TRUE(write_file(dir / "backups" / "KEEP.TXT", "a folder in use\r\n"));
    }
    void keep_server_files() { field_span(cfg, config::kKeepServerFiles)[0] = '1'; }

    // Path of the data set inside the simulated server's root. Tests use it both to place a result
    // before the run and to see afterwards whether the server still has it.
    fs::path data_set(int type) const {
        return sim->root() / (std::string("VELR.") + kQualifiers[type - 1] + "." + kProvider);
    }
    void put_result(int type, const std::string& content) const { ASSERT_TRUE(write_file(data_set(type), content)); }
    fs::path result(const std::string& name) const { return dir / "results" / name; }
    // The base is the download name cut before its extension, and also before an underscore:
    // CASE.RES and CASE_01.RES both give CASE. The suffix is fixed because the fixture's clock is.
    fs::path backup_of(const std::string& base) const { return dir / "backups" / (base + kSuffix); }

    // Logs on, presses Ok, answers `during`, then `after` (menu use after
    // the transaction) and leaves the main panel.
    void receive(CallRecord& call, std::vector<Step> during = {}, std::vector<Step> after = {}) {
        // Saves the settings at the last moment, so what the helpers changed in cfg is what the
        // called program reads.
        write_config(cfg);
        std::vector<Step> steps{sc::panel("FTPLOGON").set(1, "VELP001").set(2, "SECRET1").press("&Ok"),
                                sc::panel("FTPSCRN").expect(1, "Select OK to begin...").press(kMainOk)};
        // The script is one flat list, so during and after are simply played one behind the other.
        // They are separate parameters to show which steps answer the transaction and which use
        // the menu once it is done.
        steps.insert(steps.end(), during.begin(), during.end());
        steps.insert(steps.end(), after.begin(), after.end());
        steps.push_back(sc::panel("FTPSCRN").press(kMainExit));
        run(call, std::move(steps));
        // Without a main panel on record back() would be undefined. The ASSERT leaves this helper
        // early, and shown then stays as it was.
        ASSERT_FALSE(main_shows.empty());
        shown = main_shows.back().field(1);
    }
    // The question that follows a pass with a failed type. Tests that pass no such step expect it
    // not to be asked; types that merely had no result do not bring it up.
    static Step again(gs::Reply reply) {
        return sc::message(reply).with_style("23").with_text("Do you wish to download these files again?");
    }

    std::vector<std::string> commands(std::string_view cmd) const { return log_of(*sim, cmd); }
    // The RECV lines of FTPLOG.CSV, cut to the 109 characters of a data line.
    std::vector<std::string> csv_receive_lines() const {
        std::vector<std::string> out;
        const std::string csv = read_or_empty(dir / "FTPLOG.CSV");
        // Walks the file by its CR LF ends: at is the start of a line, end its terminator, and
        // adding 2 steps over the two characters. A last line without CR LF is not looked at.
        for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2) {
            const std::string line = csv.substr(at, end - at);
            // After the cut the last three characters, from offset 106, are the result code. Tests
            // compare them as text: "001" for a result of 1, "-02" for -2.
            if (has(line, "\"RECV\"")) out.push_back(line.substr(0, 109));
        }
        return out;
    }

    // Types 1 and 3, unverified, each with a result waiting.
    void two_results() {
        // Leaving type 2 out means a run over both entries must go by the type in each entry, not
        // by its position.
        verify_files(false);
        result_type(1, "CASE.RES");
        result_type(3, "PROV.RES");
        put_result(1, "case\r\n");
        put_result(3, "prov\r\n");
    }
    // FTPSCRN said the connection was lost while the pass went on (its
    // refreshes, not only its waits).
    bool shown_disconnected() const {
        // Status field and summary text have to match on the same refresh. Seeing one on an early
        // panel and the other on a later one does not count.
        const auto all = shows("FTPSCRN");
        return std::any_of(all.begin(), all.end(), [](const auto& m) {
            return m.function == 1 && m.field(4) == "DisConnected" && has(m.field(1), "The connection to VEL was lost");
        });
    }

    std::string shown;  // the summary text on the last main panel
};

// The opening of the summary, with the number the transaction runs under. The saved settings hold
// 43 after the run, because the number is moved on for the next one.
std::string header_text() {
    return "Transaction #: 000000042    Date: 12/31/2024  Time: 10:30\r\n"
           "Accessing VEL to check for Results...\r\nSelect OK to begin...\r\n\r\n";
}

// ---- the download pass -------------------------------------------------------

TEST_F(Receive, AllTypesWalkedInOrderWithoutVerification) {
    // Mode '3' is called without a list of types, so the six entries must be filled in by the call
    // itself, in type order. Types 2 and 5 get no data set and should come back as -3.
    verify_files(false);
    const char* names[] = {"CASE.RES", "SERV.RES", "PROV.RES", "BILL.RES", "INCM.RES", "VOUC.RES"};
    for (int t = 1; t <= 6; ++t) result_type(t, names[t - 1]);
    // The server's lines end in a bare LF, while the check further down expects CR LF in the
    // download folder. This is how the test sees that the transfer was made as text.
    for (int t : {1, 3, 4, 6}) put_result(t, "results of type " + std::to_string(t) + "\n");
    CallRecord call = make_call(kProvider, '3');
    receive(call);

    const std::int16_t expected[] = {1, -3, 1, 1, -3, 1};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(callrec::entry_type(call, k), k);
        EXPECT_EQ(callrec::entry_result(call, k), expected[k - 1]) << "entry " << k;
    }
    // A type without a result is no failure: two entries hold -3 and the overall result is still
    // 0.
    EXPECT_EQ(callrec::overall_result(call), 0);
    // The rates depend on the machine: each shows as "(RATE)" here.
    const std::string shown_rates = std::regex_replace(shown, std::regex(R"(\( *[0-9,]+KiB/sec\))"), "(RATE)");
    std::string expected_text = header_text();
    const char* descriptions[] = {"Case", "SERV/MH Billable", "FFS PROV", "FFS BILL", "FFS INCOME", "FFS VOUCHER"};
    for (int t = 1; t <= 6; ++t) {
        // The description as the settings hold it: 30 characters, blank-padded.
        std::string description = descriptions[t - 1];
        description.resize(30, ' ');
        expected_text += "Checking for " + description + " Results...\r\n";
        // The files have 18 bytes on the server and still show as 1KiB, not 0KiB. Without
        // verification no blank line follows a received file, whereas the "No Results" text brings
        // its own.
        expected_text += expected[t - 1] == 1 ? "           1KiB received from VEL (RATE)\r\n"
                                              : "    No Results available at this time!\r\n\r\n";
    }
    expected_text += "\r\nDone!   Select \"Exit\" to begin update... \r\n\r\n";
    EXPECT_EQ(shown_rates, expected_text);
    EXPECT_FALSE(has(shown, "Verified OK"));

    // Received as text, deleted from the server without a word.
    for (int t : {1, 3, 4, 6}) {
        EXPECT_EQ(read_or_empty(result(names[t - 1])), "results of type " + std::to_string(t) + "\r\n");
        EXPECT_FALSE(fs::exists(data_set(t)));
    }
    EXPECT_EQ(commands("DELE").size(), 4u);
    // The history log must contain the summary unchanged, real rates included, so the comparison
    // uses shown and not the text with the rates replaced.
    EXPECT_TRUE(has(history(), shown));
    EXPECT_EQ(saved_config().substr(config::kTransactionNumber.offset, 9), "000000043");
    // Not verified: no CSV lines. Ok and Connect are off after the run.
    EXPECT_TRUE(csv_receive_lines().empty());
    EXPECT_TRUE(main_shows.back().is_disabled(kMainOk));
    EXPECT_TRUE(main_shows.back().is_disabled(5));
}

// Type 1 has a name and a waiting result but is not in the call's list; type 2 is listed but has
// no download name. Neither may be touched on the server, so a single RETR, for type 4, is left.
TEST_F(Receive, OnlyTheSelectedTypeAndABlankNameSkipsItsType) {
    verify_files(false);
    result_type(1, "CASE.RES");
    result_type(2, "");
    result_type(4, "BILL.RES");
    for (int t : {1, 2, 4}) put_result(t, "x\r\n");
    CallRecord call = make_call(kProvider, '2', {{4, 0}, {2, 0}});
    receive(call);

    // Results go by place in the call's list, not by type: entry 1 is type 4, entry 2 is type 2.
    // The skipped type ends at 0, which differs from -3, the code for asking and finding nothing.
    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(callrec::entry_result(call, 2), 0);
    const std::vector<std::string> retr = commands("RETR");
    ASSERT_EQ(retr.size(), 1u);
    EXPECT_TRUE(has(retr[0], "VELR.BILL.PR012345"));
    EXPECT_FALSE(has(shown, "Checking for SERV"));
    EXPECT_TRUE(fs::exists(data_set(1)));
    EXPECT_TRUE(fs::exists(data_set(2)));
}

// A download file name without a folder would land at the file system's
// root: nothing is fetched, the server keeps the result, the user is told.
TEST_F(Receive, ANameWithoutADownloadFolderFetchesNothingAndSaysWhatToSet) {
    verify_files(false);
    result_type(1, "CASE.RES");
    // Must come after result_type(), which fills in the folder; the other way round this blank
    // would be overwritten.
    set_text(field_span(cfg, config::spec_field(1, config::kDownloadFolder)), "", '\0');
    put_result(1, "x\r\n");
    CallRecord call = make_call(kProvider, '2', {{1, 0}});
    receive(call, {again(gs::Reply::no)});

    // Counts as a failed type, hence -1 and the question about downloading again, which is
    // answered No.
    EXPECT_EQ(callrec::entry_result(call, 1), -1);
    EXPECT_TRUE(has(shown, "No Download PC Folder is set for this type - check File Settings!")) << shown;
    EXPECT_TRUE(commands("RETR").empty());
    EXPECT_TRUE(fs::exists(data_set(1)));
}

// With verification on, -3 must still not be treated as an error: there is no file to check, the
// overall result is 0 and the user goes straight to Done.
TEST_F(Receive, NoResultWaitingEndsWithDoneAndSuccess) {
    verify_files(true);
    result_type(1, "CASE.RES");
    result_type(3, "PROV.RES");
    CallRecord call = make_call(kProvider, '2', {{1, 0}, {3, 0}});
    receive(call);  // no retry question
    EXPECT_EQ(callrec::entry_result(call, 1), -3);
    EXPECT_EQ(callrec::entry_result(call, 2), -3);
    EXPECT_EQ(callrec::overall_result(call), 0);
    // Three line ends before Done: two close the "No Results" text and one opens the closing
    // message.
    EXPECT_TRUE(
        shown.ends_with("    No Results available at this time!\r\n\r\n\r\n"
                        "Done!   Select \"Exit\" to begin update... \r\n\r\n"))
        << shown;
}

// The full good path: receive, verify, delete on the server, log, back up. The trailer's count of
// 4 agrees with the four records, so FILEAUD accepts the file.
TEST_F(Receive, VerifiedFileDeletedFromServerLoggedAndBackedUp) {
    verify_files(true);
    backups_on();
    result_type(1, "CASE.RES");
    put_result(1, case_results());
    CallRecord call = make_call(kProvider, '2', {{1, 0}});
    receive(call);

    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_TRUE(has(shown, "      Verified OK - Deleting file from FTP Server!\r\n\r\n")) << shown;
    EXPECT_FALSE(fs::exists(data_set(1)));
    EXPECT_EQ(read_or_empty(result("CASE.RES")), case_results());
    const std::vector<std::string> csv = csv_receive_lines();
    // Guards the loop below, which would pass without checking anything if no RECV line had been
    // written.
    ASSERT_FALSE(csv.empty());
    for (const std::string& line : csv) {
        EXPECT_TRUE(line.starts_with("000000042,12/31/2024,\"RECV\",\"Case")) << line;
        EXPECT_EQ(line.substr(106), "001") << line;
    }
    EXPECT_TRUE(zstd_decodes_to(backup_of("CASE"), case_results(), dir / "check.out"));
}

// The flag holds back the delete even though the file verified. The entry is still 1, and the
// "Verified OK" line, which also announces the delete, must not appear.
TEST_F(Receive, KeepServerFilesDeletesNothing) {
    verify_files(true);
    keep_server_files();
    result_type(1, "CASE.RES");
    put_result(1, case_results());
    CallRecord call = make_call(kProvider, '2', {{1, 0}});
    receive(call);
    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_FALSE(has(shown, "Verified OK"));
    EXPECT_TRUE(fs::exists(data_set(1)));
    EXPECT_TRUE(commands("DELE").empty());
}

// Four records with a trailer that claims five: the entry becomes -2 and the overall result -1.
// The local file goes because it failed the check, and the server copy stays as the remaining one.
// No backup may be made from a rejected file.
TEST_F(Receive, VerificationErrorKeepsServerCopyAndDeletesLocalOne) {
    verify_files(true);
    backups_on();
    result_type(1, "CASE.RES");
    put_result(1, case_results(5));
    CallRecord call = make_call(kProvider, '2', {{1, 0}});
    receive(call, {again(gs::Reply::no)});

    EXPECT_EQ(callrec::entry_result(call, 1), -2);
    EXPECT_EQ(callrec::overall_result(call), -1);
    // FILEAUD's reason, with its numbers, closes the lines of the error.
    EXPECT_TRUE(has(shown,
                    "      Record count Verification Error - Deleting local file!\r\n"
                    "      (Call \"Provider Claims\" for assistance!)\r\n"
                    "        Trailer count check failed: the trailer (record 4) counts 5 records, the file holds 4; "
                    "the pass ran to the last record, record 4.\r\n\r\n"))
        << shown;
    EXPECT_TRUE(has(history(), "the file holds 4; the pass ran to the last record, record 4.\r\n")) << history();
    EXPECT_FALSE(fs::exists(result("CASE.RES")));
    // Compares the contents as well as the existence, so a server copy that was changed or cut
    // would be noticed.
    EXPECT_EQ(read_or_empty(data_set(1)), case_results(5));
    EXPECT_TRUE(commands("DELE").empty());
    const std::vector<std::string> csv = csv_receive_lines();
    ASSERT_FALSE(csv.empty());
    for (const std::string& line : csv) EXPECT_EQ(line.substr(106), "-02") << line;
    EXPECT_FALSE(fs::exists(backup_of("CASE")));
}

// ---- backups and restore -------------------------------------------------------

TEST_F(Receive, SameBaseNameInOneRunKeepsTheLaterBackupWhole) {
    // Both names reduce to the base CASE, and the clock stands still, so the two backups want the
    // same file name. The second must replace the first completely: zstd decodes joined frames one
    // after the other, so an appended backup would give "first" followed by "second" and fail.
    verify_files(false);
    backups_on();
    result_type(1, "CASE.RES");
    result_type(2, "CASE_01.RES");
    put_result(1, "first\r\n");
    put_result(2, "second\r\n");
    CallRecord call = make_call(kProvider, '2', {{1, 0}, {2, 0}});
    receive(call);
    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(callrec::entry_result(call, 2), 1);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir / "backups")) files.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared
    // with the list.
    std::ranges::sort(files);
    EXPECT_EQ(files, (std::vector<std::string>{std::string("CASE") + kSuffix, "KEEP.TXT"}));
    EXPECT_TRUE(zstd_decodes_to(backup_of("CASE"), "second\r\n", dir / "check.out"));
}

// The script is written out here because the error panel comes before the logon, where receive()
// has no place for a step.
TEST_F(Receive, InvalidBackupFolderIsSwitchedOffOnceAndSaved) {
    verify_files(false);
    field_span(cfg, config::kBackupFlag)[0] = '1';
    set_text(field_span(cfg, config::kBackupFolder), (dir / "no-such-folder").string(), '\0');
    result_type(1, "CASE.RES");
    put_result(1, "x\r\n");
    write_config(cfg);
    const Step logon = sc::panel("FTPLOGON").set(1, "VELP001").set(2, "SECRET1").press("&Ok");
    CallRecord first = make_call(kProvider, '2', {{1, 0}});
    run(first, {error_panel("Results Data Backup Folder Invalid... Backup has been turned OFF!"), logon,
                sc::panel("FTPSCRN").press(kMainOk), sc::panel("FTPSCRN").press(kMainExit)});
    // Read from the saved settings, since the switch-off has to last beyond this call. The
    // download itself goes on and still returns 1.
    EXPECT_EQ(saved_config()[config::kBackupFlag.offset], '0');
    EXPECT_EQ(callrec::entry_result(first, 1), 1);
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
    // The next call no longer checks the folder.
    CallRecord second = make_call(kProvider, '2', {{1, 0}});
    // Calls run() directly on purpose: receive() would write cfg again, with the backup flag this
    // test set to '1', and undo the switch-off it wants to see.
    run(second, {logon, sc::panel("FTPSCRN").press(kMainExit)});
}

TEST_F(Receive, ABackupFolderPaddedWithBlanksIsTheFolderItNames) {
    // As a Process after Backup Settings, a typed folder and Exit stores it.
    verify_files(false);
    backups_on();
    // Overwrites the '\0'-padded value from backups_on() with the same folder padded with blanks.
    // If the padding were taken as part of the path, the folder would be reported invalid and the
    // flag turned to '0'.
    set_text(field_span(cfg, config::kBackupFolder), (dir / "backups").string(), ' ');
    result_type(1, "CASE.RES");
    put_result(1, "x\r\n");
    CallRecord call = make_call(kProvider, '2', {{1, 0}});
    receive(call);
    EXPECT_TRUE(waits("FTPERROR").empty());
    EXPECT_EQ(saved_config()[config::kBackupFlag.offset], '1');
    EXPECT_TRUE(zstd_decodes_to(backup_of("CASE"), "x\r\n", dir / "check.out"));
}

// The restore picks the backup this very run made. As the download folder already holds CASE.RES,
// the restore must stop with the message, leaving the entry at 1 and not raising it to 2, the code
// for restored.
TEST_F(Receive, RestoreOfATypeReceivedInThisCallIsRefused) {
    verify_files(false);
    backups_on();
    result_type(1, "CASE.RES");
    put_result(1, "fresh\r\n");
    CallRecord call = make_call(kProvider, '2', {{1, 0}});
    receive(call, {},
            {sc::panel("FTPSCRN").press(kMainViewBackups), sc::open_file(backup_of("CASE").string()),
             sc::message(gs::Reply::ok).with_style("30").with_text("File already exists - Restore Aborted!")});
    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(read_or_empty(result("CASE.RES")), "fresh\r\n");
}

// No result is put on the server, so the download pass leaves no CASE.RES and the restore is free
// to write it. Its entry then ends at 2 in place of -3.
TEST_F(Receive, RestoreOfATypeWithoutResultsGivesRestored) {
    verify_files(false);
    backups_on();
    result_type(1, "CASE.RES");
    // Makes a backup by hand, with an older stamp in the same name pattern. The part before the
    // underscore, CASE, ties it to the type whose download name is CASE.RES.
    ASSERT_TRUE(write_file(dir / "old.txt", "from an earlier run\r\n"));
    int code = -1;
    ASSERT_TRUE(velos::run_and_wait({"zstd", "-q", (dir / "old.txt").string(), "-o",
                                     (dir / "backups" / "CASE_12012024@0900.RSLT").string()},
                                    &code)
                    .ok());
    CallRecord call = make_call(kProvider, '2', {{1, 0}});
    receive(call, {},
            {sc::panel("FTPSCRN").press(kMainViewBackups),
             sc::open_file((dir / "backups" / "CASE_12012024@0900.RSLT").string())
                 .with_title("Please select a Backup File to Restore...")});
    EXPECT_EQ(callrec::entry_result(call, 1), 2);
    EXPECT_EQ(read_or_empty(result("CASE.RES")), "from an earlier run\r\n");
    EXPECT_TRUE(shown.ends_with("Extracted CASE.RES file for Update...\r\n")) << shown;
    // After Done the session's transcript is in the history log already:
    // the restore's line follows it there.
    EXPECT_TRUE(history().ends_with(
        "Select \"Exit\" to begin update... \r\n\r\n\r\n\r\nExtracted CASE.RES file for Update...\r\n\r\n"))
        << history();
    // The dialog opens on the backup folder.
    bool dialog_seen = false;
    // Looks through the recorded panels for the file dialog; dialog_seen makes the test fail if
    // there was none, as the check inside the loop would then not run.
    for (const sc::Entry& e : panel_record)
        if (e.kind == sc::EntryKind::dialog) {
            dialog_seen = true;
            EXPECT_TRUE(has(e.initial, (dir / "backups").string())) << e.initial;
        }
    EXPECT_TRUE(dialog_seen);
}

// ---- server faults ------------------------------------------------------------

TEST_F(Receive, RefusedDeleteIsReportedAndTheFileStillReceived) {
    // Servers with options are set up before put_result(), which writes below the root of the
    // server that sim refers to. The macro ends the test if serve() fails fatally.
    ASSERT_NO_FATAL_FAILURE(serve({"--refuse", "DELE"}));
    verify_files(false);
    result_type(1, "CASE.RES");
    put_result(1, "x\r\n");
    CallRecord call = make_call(kProvider, '2', {{1, 0}});
    receive(call, {error_panel("Error Deleting File on FTP Server!")});
    // The file arrived, so a refused delete changes neither the entry nor the overall result. The
    // user learns of it from the error panel and from the line in the summary.
    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(callrec::overall_result(call), 0);
    EXPECT_TRUE(has(shown, "KiB/sec)\r\nError Deleting File on FTP Server!\r\n\r\n")) << shown;
    EXPECT_TRUE(fs::exists(data_set(1)));
    EXPECT_EQ(read_or_empty(result("CASE.RES")), "x\r\n");
}

// The first download's data connection is cut after 100 bytes.
TEST_F(Receive, DownloadCutOnceYesFetchesOnlyTheFailedTypeAgain) {
    ASSERT_NO_FATAL_FAILURE(serve({"--drop-data-after", "100", "--drop-data-times", "1"}));
    verify_files(true);
    result_type(1, "CASE.RES");
    result_type(3, "PROV.RES");
    put_result(1, case_results());
    // Entry 1 is type 3 and entry 2 is type 1. The server sees RETR for type 3 (missing), RETR for
    // type 1 (cut) and, after Yes, RETR for type 1 again: three in all, with the last one naming
    // CASE.
    CallRecord call = make_call(kProvider, '2', {{3, 0}, {1, 0}});
    // Type 3 has no result; type 1 fails once, then arrives: no second question.
    receive(call, {again(gs::Reply::yes)});

    EXPECT_EQ(callrec::entry_result(call, 1), -3);
    EXPECT_EQ(callrec::entry_result(call, 2), 1);
    EXPECT_EQ(callrec::overall_result(call), 0);
    const std::vector<std::string> retr = commands("RETR");
    ASSERT_EQ(retr.size(), 3u);
    EXPECT_TRUE(has(retr[2], "VELR.CASE.PR012345"));
    EXPECT_TRUE(has(shown, "426 Connection closed; transfer aborted.\r\n")) << shown;
    EXPECT_EQ(read_or_empty(result("CASE.RES")), case_results());
    EXPECT_FALSE(fs::exists(data_set(1)));
}

// A download the server spoils, answered No or Cancel: the type fails and
// everything stays as it was.
struct FailedDownloadCase {
    const char* name;
    std::vector<std::string> velsim_options;
    bool on_server;       // the result waits on the server; else there is none
    bool old_local_file;  // last week's results are in the download folder
    gs::Reply answer;     // to "Do you wish to download these files again?"
    std::string told;     // what follows "Checking for ... Results..."
};

// Test listings show the case by name.
void PrintTo(const FailedDownloadCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<FailedDownloadCase> failed_downloads() {
    // With the four records this reads "Received 450 of 1808 bytes". The completed reply alone
    // would hide the loss, so the message depends on the expected size being compared with what
    // arrived.
    const std::string cut_short =
        "Received 450 of " + std::to_string(case_results().size()) + " bytes - the file stays on the server\r\n";
    // The order in each entry follows the struct: name, server options, on_server, old_local_file,
    // answer, told. The sample of 1808 bytes is longer than both limits, 100 and 450, so the
    // faults do strike. In the last case told runs on to "Done!", which shows that nothing else
    // was printed in between.
    return {
        // Every download's data connection is cut after 100 bytes.
        {"DroppedAlways",
         {"--drop-data-after", "100"},
         true,
         false,
         gs::Reply::cancel,
         "426 Connection closed; transfer aborted.\r\n"},
        // Every download ends after 450 bytes with a reply saying it completed.
        {"CutShort", {"--short-data-after", "450"}, true, true, gs::Reply::no, cut_short},
        // A missing data set answered in another case than the library's "not found".
        {"NotFoundInAnotherCase",
         {"--missing-reply", "550 Data set Not Found"},
         false,
         false,
         gs::Reply::no,
         "550 Data set Not Found\r\n\r\nDone!"},
    };
}

// Passes the case's options to the fixture's constructor, so the server has them from the start
// and no test body needs serve(). GetParam() may be used here because GoogleTest sets the
// parameter before it creates the test object.
class FailedDownload : public Receive, public ::testing::WithParamInterface<FailedDownloadCase> {
protected:
    FailedDownload() : Receive(GetParam().velsim_options) {}
};

// One body for the three faults. In each the type ends at -1, not -3, so a failed transfer is
// never mistaken for "nothing waiting", and declining the retry must leave both sides as they
// were.
TEST_P(FailedDownload, KeepsTheServerCopyAndTheOldFileAndBacksUpNothing) {
    const FailedDownloadCase& c = GetParam();
    verify_files(false);
    backups_on();
    result_type(1, "CASE.RES");
    if (c.on_server) put_result(1, case_results());
    const std::string old = "last week's results\r\n";
    if (c.old_local_file) {
        ASSERT_TRUE(write_file(result("CASE.RES"), old));
    }
    CallRecord call = make_call(kProvider, '2', {{1, 0}});
    receive(call, {again(c.answer)});

    EXPECT_EQ(callrec::entry_result(call, 1), -1);
    EXPECT_EQ(callrec::overall_result(call), -1);
    // Ties the message to the line right after "Results...". PrintToString is used for the failure
    // output because it shows CR and LF as escapes.
    EXPECT_TRUE(has(shown, " Results...\r\n" + c.told)) << testing::PrintToString(shown);
    EXPECT_FALSE(has(shown, "No Results available at this time!")) << shown;
    if (c.on_server) {
        EXPECT_EQ(read_or_empty(data_set(1)), case_results());
    } else {
        EXPECT_FALSE(fs::exists(data_set(1)));
    }
    EXPECT_TRUE(commands("DELE").empty());
    EXPECT_FALSE(fs::exists(backup_of("CASE")));
    if (c.old_local_file) {
        // The old file must survive a download that broke off, so the new data may not be written
        // over it before the transfer is known to be good.
        EXPECT_EQ(read_or_empty(result("CASE.RES")), old);
    } else {
        EXPECT_FALSE(fs::exists(result("CASE.RES")));
    }
    // Catches partial or temporary files in the download folder. ADD_FAILURE does not stop the
    // loop, so each leftover is reported.
    for (const auto& e : fs::directory_iterator(dir / "results"))
        if (e.path() != result("CASE.RES")) ADD_FAILURE() << "left behind: " << e.path();
}

// The name function replaces the numeric suffix of each test. GoogleTest wants these names unique
// and free of blanks, which new cases must respect.
INSTANTIATE_TEST_SUITE_P(ServerFaults, FailedDownload, ::testing::ValuesIn(failed_downloads()),
                         [](const ::testing::TestParamInfo<FailedDownloadCase>& p) {
                             return std::string(p.param.name);
                         });

// The server closes the control connection instead of answering the first RETR.
TEST_F(Receive, LostConnectionYesConnectsAgainAndLogsOnBeforeDownloading) {
    // The first RETR, for type 1, is answered by a hang-up. After Yes a new connection is needed,
    // so the logon panel appears a second time and the server sees two PASS commands.
    ASSERT_NO_FATAL_FAILURE(serve({"--hang-up-on", "RETR"}));
    two_results();
    CallRecord call = make_call(kProvider, '2', {{1, 0}, {3, 0}});
    receive(call, {again(gs::Reply::yes), sc::panel("FTPLOGON").set(1, "VELP001").set(2, "SECRET1").press("&Ok")});

    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(callrec::entry_result(call, 2), 1);
    EXPECT_EQ(callrec::overall_result(call), 0);
    // Type 3 failed without a try on the dead connection; both came on the new one.
    EXPECT_EQ(commands("RETR").size(), 3u);
    EXPECT_EQ(commands("PASS").size(), 2u);
    EXPECT_EQ(read_or_empty(result("CASE.RES")), "case\r\n");
    EXPECT_EQ(read_or_empty(result("PROV.RES")), "prov\r\n");
    EXPECT_TRUE(has(shown, "The connection to VEL was lost")) << shown;
    EXPECT_TRUE(shown_disconnected());
    // The last panel shows the new connection, while the summary still carries the earlier message
    // about the lost one: its text is added to, not replaced.
    EXPECT_EQ(main_shows.back().field(4), "Connected");
    EXPECT_TRUE(shown.ends_with("Done!   Select \"Exit\" to begin update... \r\n\r\n")) << shown;
}

// Yes to the retry, then Cancel at the logon: no second pass takes place, so the count of RETR
// stays at one. Both types keep -1, both data sets stay on the server, and the run still reaches
// Done without asking again.
TEST_F(Receive, LostConnectionCancelledLogonAfterYesLeavesTheTypesFailed) {
    ASSERT_NO_FATAL_FAILURE(serve({"--hang-up-on", "RETR"}));
    two_results();
    CallRecord call = make_call(kProvider, '2', {{1, 0}, {3, 0}});
    receive(call, {again(gs::Reply::yes), sc::panel("FTPLOGON").press("&Cancel")});

    EXPECT_EQ(callrec::entry_result(call, 1), -1);
    EXPECT_EQ(callrec::entry_result(call, 2), -1);
    EXPECT_EQ(callrec::overall_result(call), -1);
    EXPECT_EQ(commands("RETR").size(), 1u);
    EXPECT_FALSE(fs::exists(result("CASE.RES")));
    EXPECT_TRUE(fs::exists(data_set(1)));
    EXPECT_TRUE(fs::exists(data_set(3)));
    EXPECT_EQ(main_shows.back().field(4), "DisConnected");
    EXPECT_TRUE(shown.ends_with("Done!   Select \"Exit\" to begin update... \r\n\r\n")) << shown;
}

}  // namespace
}  // namespace velxfr::test
