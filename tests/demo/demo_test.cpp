// The demo's preparation: the VELXFR.CFG that xfrdemo-config writes, the
// sample files FILEAUD must accept, and xfrdemo's report of a call.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "shared/verify_record.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "tests/engine/engine_fixture.h"
#include "tools/demo/demo_config.h"
#include "velos/clock.h"
#include "velos/module.h"
#include "velpanels/script.h"
#include "verify/fileaud.h"

namespace velxfr::demo {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::run_program;
using test::TempDir;

const std::string kData = XFRDEMO_DATA;
// Built from kData, so it must stay below it: namespace-scope strings in one source file are
// initialised in the order they are declared.
const std::string kAccount = kData + "/demo-account";

// The account as the file holds it, read here on its own.
struct AccountLine {
    std::string user, password;
};
// Takes the first line that is neither blank nor a # comment and splits it at its first colon
// only, so "ab:c:d" gives user "ab" and password "c:d". Without a colon the whole line is the user
// and the password is empty. A file that cannot be opened gives two empty strings, which the
// caller has to rule out.
AccountLine account_line() {
    std::ifstream in(kAccount);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') break;
    const auto colon = line.find(':');
    return {line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 1)};
}

// Runs the real xfrdemo-config program and returns its exit status: 0 when the configuration was
// written, 2 when the input was refused. The port is text so that a test can pass values the
// record has no room for.
int generate(const fs::path& folder, const std::string& port, const std::string& account = kAccount) {
    return run_program({XFRDEMO_CONFIG, "--folder", folder.string(), "--port", port, "--account", account});
}

// The offset counts from zero and the result is a copy. The record must be checked for its full
// size first: substr throws when the offset lies beyond the end and returns fewer bytes when the
// field is cut off.
std::string field(const std::string& record, Field f) {
    return record.substr(f.offset, f.width);
}
// resize also cuts, so a text longer than the width loses its tail instead of failing. "CASE.DAT"
// padded to 20 gets 12 pad characters.
std::string padded(std::string text, std::size_t width, char pad) {
    text.resize(width, pad);
    return text;
}

TEST(DemoConfig, HoldsTheDemoSettingsAndNoPassword) {
    TempDir dir("demo");
    ASSERT_EQ(generate(dir.path(), "4321"), 0);
    // A missing file becomes an empty string here, so the size check below reports it and no empty
    // optional is read.
    const std::string cfg = read_file(dir / "VELXFR.CFG").value_or("");
    ASSERT_EQ(cfg.size(), config::kSize);

    const AccountLine account = account_line();
    // Both parts must hold something for the later checks to mean anything: searching for an empty
    // password finds it at position 0, and an empty user would only compare blanks.
    ASSERT_FALSE(account.user.empty());
    ASSERT_FALSE(account.password.empty());
    // Searches the whole record, not one field, so a password written at any position is caught.
    EXPECT_EQ(cfg.find(account.password), std::string::npos) << "the password must not be stored";

    const std::string base = dir.path().string();
    struct Expect {
        Field field;
        std::string bytes;
    };
    // Each value is compared with the full width of its field, so an unpadded literal such as
    // "0450" also proves that the field is four bytes wide. Names are filled with blanks but
    // folders and paths with NUL bytes; a wrong fill character fails the comparison just as a
    // wrong name does.
    std::vector<Expect> expects = {
        {config::kHostName, padded("127.0.0.1", 30, ' ')},
        {config::kPort, "4321"},
        {config::kSslFlag, "0"},
        {config::kProviderId, "DEM12345"},
        {config::kUserId, padded(account.user, 8, ' ')},
        {config::kPrimaryEmail, padded(std::string(kPrimaryEmail), 40, ' ')},
        {config::kVerifyFiles, "1"},
        {config::kVerifyModule, padded("FILEAUD", 9, ' ')},
        {config::kBackupFlag, "1"},
        {config::kBackupFolder, padded(base + "/backups", 100, '\0')},
        {config::kKeepServerFiles, "0"},
        {config::kTransactionNumber, "000000001"},
        {config::kLogFolder, std::string(100, '\0')},
        {config::kManualPath, std::string(120, '\0')},
        {config::spec_field(1, config::kUploadFolder), padded(base + "/data", 100, '\0')},
        {config::spec_field(1, config::kUploadName), padded("CASE.DAT", 20, ' ')},
        {config::spec_field(1, config::kUploadServerName), padded("'VELP.CASE.@.#'", 40, ' ')},
        {config::spec_field(1, config::kRecordLength), "0450"},
        {config::spec_field(1, config::kDownloadFolder), padded(base + "/DOWNLOAD", 100, '\0')},
        {config::spec_field(1, config::kDownloadServerName), padded("'VELP.RSLT.@.CASE'", 40, ' ')},
        {config::spec_field(2, config::kRecordLength), "0525"},  // the rewritten records' length
        {config::spec_field(5, config::kUploadName), padded("INCOME.DAT", 20, ' ')},
        {config::spec_field(6, config::kUploadPart), std::string(164, '\0')},  // download only
        {config::spec_field(6, config::kDownloadName), padded("VOUCHER.RSL", 20, ' ')},
    };
    constexpr std::string_view kDescriptions[] = {"Case",     "SERV/MH Billable", "FFS PROV",
                                                  "FFS BILL", "FFS INCOME",       "FFS VOUCHER"};
    // File types count from 1 and the array from 0, so type 6 takes kDescriptions[5].
    for (int t = 1; t <= 6; ++t)
        expects.push_back({config::description_field(t), padded(std::string(kDescriptions[t - 1]), 30, ' ')});
    for (const Expect& e : expects) EXPECT_EQ(field(cfg, e.field), e.bytes) << "position " << e.field.first_position();
    EXPECT_EQ(config::file_type_count(config::View(cfg.data(), config::kSize)), 6);
}

TEST(DemoConfig, RefusesWhatTheRecordCannotHold) {
    TempDir dir("demo");
    // The name alone is 100 characters, as many as a folder field holds, so with the temporary
    // path in front it cannot fit.
    const fs::path deep = dir / std::string(100, 'd');
    // The folder has to exist, so that its length is the reason for the refusal and not its
    // absence.
    fs::create_directories(deep);
    struct Case {
        const char* what;
        fs::path folder;
        std::string port, account;
    };
    // Each case spoils one argument and keeps the others valid, so the refusal can be traced to
    // that argument.
    const Case cases[] = {
        {"a five-digit port", dir.path(), "10000", kAccount},
        {"port 0", dir.path(), "0", kAccount},
        {"a folder the fields cannot hold", deep, "4321", kAccount},
        {"a relative folder", "relative-demo-folder", "4321", kAccount},
        {"no account file", dir.path(), "4321", (dir / "missing").string()},
        {"an account file without an account", dir.path(), "4321", dir.write("empty", "# none\n\n").string()},
    };
    // Four of the cases share dir.path(), so a VELXFR.CFG left behind by one of them would fail
    // the later ones too. The case's name in the message shows where it started.
    for (const Case& c : cases) {
        EXPECT_EQ(generate(c.folder, c.port, c.account), 2) << c.what;
        EXPECT_FALSE(fs::exists(c.folder / "VELXFR.CFG")) << c.what;
    }
}

// FILEAUD called on one file of the demo folder, as the engine calls it.
struct Verified {
    // The result byte as FILEAUD left it, or '?' when the module could not be called.
    char result;
    std::string name;  // of the file to send
    std::string summary;
    // Raw entries of fixed size, for example "03/11/2024A000005": the date, a record letter and a
    // six-digit count.
    std::vector<std::string> count_table;
    // Holds field 1 of each FTPERROR panel shown, then the script's own error if it failed. Empty
    // means that neither happened.
    std::vector<std::string> errors;
};

// The fake clock and the current folder belong to the whole process, so SetUp changes them and
// TearDown puts them back. Each test gets its own fixture object and therefore its own demo
// folder.
class DemoData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(generate(dir_.path(), "4321"), 0);
        // Without the recursive option, copy takes the files directly inside the source folder and
        // leaves out the contents of subfolders. It reports an error when a file of the same name
        // is already there.
        fs::copy(kData + "/upload", dir_ / "data");
        fs::copy(kData + "/results", dir_ / "DOWNLOAD");
        // The pause at the end of a pass moves a fake clock instead of sleeping.
        ::setenv(velos::kFakeNowEnv, "2024-03-11T09:30", 1);
        before_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override {
        // Runs before dir_ is destroyed, so the process is no longer inside the demo folder at
        // that point.
        fs::current_path(before_);
        ::unsetenv(velos::kFakeNowEnv);
    }

    // Fills a verify record by hand, calls FILEAUD through its module entry and copies the answer
    // out. The file must exist under `folder`, because file_size throws otherwise.
    Verified verify(char mode, int type, const std::string& folder, const std::string& name) {
        std::string call(verifyrec::kSize, '\0');
        // A view of `call`, not a copy: what is set through rec is what FILEAUD receives, and its
        // changes are read back the same way. The string must not be resized while rec is in use.
        const verifyrec::Span rec(call.data(), verifyrec::kSize);
        rec[verifyrec::kMode.offset] = mode;
        // Gives one digit, so the type has to lie between 0 and 9.
        rec[verifyrec::kFileType.offset] = static_cast<char>('0' + type);
        set_text(field_span(rec, verifyrec::kFolder), (dir_ / folder).string(), '\0');
        set_text(field_span(rec, verifyrec::kFileName), name, '\0');
        write_u64le(field_span(rec, verifyrec::kFileSize), fs::file_size(dir_ / folder / name));
        set_text(field_span(rec, verifyrec::kEngineFlags), "22");
        // Starts as a blank, so a blank after the call means that FILEAUD reported neither a
        // rewrite ('U') nor an error ('E').
        rec[verifyrec::kResult.offset] = ' ';
        // The entry receives bare pointers without lengths, so both buffers must have their full
        // size before the call.
        std::string status(FILEAUD_STATUS_RECORD_SIZE, ' ');
        std::string summary(FILEAUD_SUMMARY_SIZE, '\0');

        // No steps: an error panel that waits for Ok ends the script.
        gs::script::Session panels({});
        // Declared after the panels, so it is destroyed before them. The entry pointer is good
        // only while this object lives, which is why the call and the module share this scope.
        velos::Module module;
        const velos::Status loaded = module.load_path(std::string(VELXFR_DIST_DIR) + "/FILEAUD.SO");
        EXPECT_TRUE(loaded.ok()) << loaded.text();
        auto* entry = module.entry<fileaud_entry>(FILEAUD_ENTRY_NAME);
        // The load check above cannot stop the function, since a fatal gtest assertion needs a
        // void return. This test keeps a null entry from being called, and '?' matches no result a
        // test expects.
        if (entry == nullptr) return {'?', {}, {}, {}, {"FILEAUD not loaded"}};
        entry(call.data(), status.data(), summary.data());

        // The file name is read back from the record because FILEAUD may replace it: CASE.DAT goes
        // in and VELCASE.TRN comes out. The texts are copied, since the record ends with this
        // function.
        Verified v{rec[verifyrec::kResult.offset],
                   std::string(text_to_nul(field_view(rec, verifyrec::kFileName))),
                   summary.substr(0, summary.find('\0')),
                   {},
                   {}};
        // Entries count from 1, so the last one in use is included. Each is copied by its size and
        // needs no closing NUL.
        for (int i = 1; i <= verifyrec::entries_in_use(rec); ++i)
            v.count_table.emplace_back(verifyrec::count_entry(rec, i).data(), countentry::kSize);
        for (const auto* e : panels.shows("FTPERROR")) v.errors.push_back(e->field(1));
        if (panels.failed()) v.errors.push_back(panels.error());
        return v;
    }

    TempDir dir_{"demo"};
    fs::path before_;
};

TEST_F(DemoData, FileaudRewritesEverySampleFileForSending) {
    struct Sample {
        int type;
        const char* file;
        const char* rewritten;
        std::size_t marker_position;
    };
    // Marker positions count from 1. For Case, 445 means bytes 444 to 449 from zero, the last six
    // of a 450-byte record.
    const Sample samples[] = {
        {1, "CASE.DAT", "VELCASE.TRN", 445},     {2, "SERVICE.DAT", "VELSERV.TRN", 445},
        {3, "PROVIDER.DAT", "VELPROV.TRN", 373}, {4, "BILLING.DAT", "VELBILL.TRN", 354},
        {5, "INCOME.DAT", "VELINCM.TRN", 288},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.file);
        const Verified v = verify('1', s.type, "data", s.file);
        EXPECT_EQ(v.result, 'U');
        EXPECT_EQ(v.name, s.rewritten);
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(v.errors.empty()) << v.errors.front();
        EXPECT_FALSE(v.count_table.empty());
        // Every record is stamped with the provider's submission marker.
        std::ifstream in(dir_ / "UPLOAD" / s.rewritten, std::ios::binary);
        std::string line;
        // Counted so that a missing or empty output file, for which the loop never runs, cannot
        // pass unnoticed.
        int records = 0;
        while (std::getline(in, line)) {
            ++records;
            EXPECT_EQ(line.substr(s.marker_position - 1, 6), "F12345") << "record " << records;
        }
        EXPECT_GT(records, 2);
    }
}

TEST_F(DemoData, CaseFileWithoutHeaderGetsOneAndPassesItsCount) {
    const Verified v = verify('1', 1, "data", "CASE.DAT");
    ASSERT_EQ(v.result, 'U');
    // The date comes from the fake clock. The counts add up to 12, and the trailer makes the 13
    // records the input's trailer states.
    const std::vector<std::string> expected = {"03/11/2024A000005", "03/11/2024B000002", "03/11/2024M000002",
                                               "03/11/2024D000001", "03/11/2024P000001", "03/11/2024Q000001"};
    EXPECT_EQ(v.count_table, expected);
    EXPECT_NE(v.summary.find("  (     5 Demographic records submitted to VEL on 03/11/2024)"), std::string::npos)
        << v.summary;

    const std::string input = read_file(dir_ / "data" / "CASE.DAT").value_or("");
    const std::string output = read_file(dir_ / "UPLOAD" / "VELCASE.TRN").value_or("");
    // Offset 22 holds the record's type letter. This pins the sample itself: if it began with a
    // header, the test would no longer show one being added.
    ASSERT_EQ(input.substr(22, 1), "A");  // the sample starts with a detail, not a header
    EXPECT_EQ(output.substr(22, 1), "H");
    EXPECT_EQ(output.substr(61, 8), "DEM12345");  // the generated header names the provider
    // The added header accounts for the whole difference: 450 bytes of record and 2 of line end.
    EXPECT_EQ(output.size(), input.size() + 452);
    // The trailer counted the input's 13 records; with the header it counts 14.
    EXPECT_NE(input.find("T00000013"), std::string::npos);
    EXPECT_NE(output.find("T00000014"), std::string::npos);
}

// The Case and voucher results pass; the provider result is the one that
// shows a verification error.
TEST_F(DemoData, ResultSeedsVerifiedAfterADownload) {
    const std::vector<Seed> seeds = result_seeds();
    ASSERT_EQ(seeds.size(), 3u);
    for (const Seed& s : seeds) {
        SCOPED_TRACE(s.file_name);
        EXPECT_TRUE(s.data_set.find("DEM12345") != std::string::npos) << s.data_set;
        const Verified v = verify('2', s.type, "DOWNLOAD", s.file_name);
        // Type 3 is the provider result. The other two leave the blank that verify() put there.
        // Even the 'E' comes without an FTPERROR panel, as the next check shows.
        EXPECT_EQ(v.result, s.type == 3 ? 'E' : ' ');
        EXPECT_TRUE(v.errors.empty()) << v.errors.front();
    }
}

// xfrdemo's output, run in `folder` with the panels answered by a steps file.
std::string run_xfrdemo(const fs::path& folder, const std::vector<std::string>& args, const std::string& steps) {
    const fs::path steps_file = folder / "steps.txt";
    EXPECT_TRUE(test::write_file(steps_file, steps));
    // env changes the folder and sets the variables for the child alone, so this process keeps its
    // own. The assignments must stand before XFRDEMO, because env takes the first other word as
    // the program and the rest as its arguments.
    std::vector<std::string> argv = {"/usr/bin/env", "-C", folder.string(),
                                     "VELXFR_PANELS=script:" + steps_file.string(),
                                     "VELXFR_PANELS_TRANSCRIPT=" + (folder / "transcript.txt").string(),
                                     // FILEAUD's pause after each file moves this clock on instead of sleeping.
                                     std::string(velos::kFakeNowEnv) + "=2024-03-11T09:30", XFRDEMO};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ChildProcess child;
    // Returned as text, so the caller's search for an expected line fails and prints this reason.
    if (!child.start(argv, (folder / "stderr.txt").string())) return "xfrdemo did not start";
    std::string output;
    while (auto line = child.read_line(std::chrono::seconds(60))) output += *line + "\n";
    // Only the output is handed back, not the exit status, so callers judge a run by its printed
    // lines.
    return output;
}

TEST(Xfrdemo, PrintsTheResultOfTheCallInWords) {
    TempDir dir("demo");
    // Nothing listens on port 1 of the loopback address, so the connection fails.
    ASSERT_EQ(generate(dir.path(), "1"), 0);
    const std::string output = run_xfrdemo(dir.path(), {"9"}, "panel FTPERROR\n  press &Ok\n");
    EXPECT_NE(output.find("mode 9 (transaction number)"), std::string::npos) << output;
    EXPECT_NE(output.find("overall -99  no connection to the server"), std::string::npos) << output;
}

// The demo's send, with the user's clicks from a steps file: log on with the
// demo account, Ok, Exit. Every sample file reaches the server byte for byte
// as FILEAUD rewrote it.
TEST(Xfrdemo, SendsEverySampleFileToTheSimulator) {
    auto sim = test::start_velsim({"--user-file", kAccount});
    ASSERT_TRUE(sim) << "velsim did not start";
    TempDir dir("demo");
    // The simulator must already be running, because its port goes into the configuration.
    ASSERT_EQ(generate(dir.path(), std::to_string(sim->port())), 0);
    fs::copy(kData + "/upload", dir / "data");
    ASSERT_TRUE(fs::is_directory(dir / "backups"));
    // Only the password is typed: the configuration holds the user but not the password.
    const std::string steps = "panel FTPLOGON\n  set 2 \"" + account_line().password +
                              "\"\n  press &Ok\n"
                              "panel FTPSCRN\n  expect 4 Connected\n  press &Ok\n"
                              "panel FTPSCRN\n  press &Exit\n";
    const std::string output = run_xfrdemo(dir.path(), {"1"}, steps);
    EXPECT_NE(output.find("5 file type(s)"), std::string::npos) << output;
    for (const char* line :
         {"type 1 Case                 1  sent", "type 5 FFS INCOME           1  sent", "overall 0  success"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n"
                                                        << output << read_file(dir / "transcript.txt").value_or("");

    // Only the start of each server name is fixed. In 'VELP.CASE.@.#' the @ becomes the provider
    // id DEM12345, and what replaces the # is left open.
    const std::pair<const char*, const char*> sent[] = {{"VELP.CASE.DEM12345.", "VELCASE.TRN"},
                                                        {"VELP.SERV.DEM12345.", "VELSERV.TRN"},
                                                        {"VELP.PROV.DEM12345.", "VELPROV.TRN"},
                                                        {"VELP.BILL.DEM12345.", "VELBILL.TRN"},
                                                        {"VELP.INCOME.DEM12345.", "VELINCM.TRN"}};
    for (const auto& [prefix, rewritten] : sent) {
        SCOPED_TRACE(rewritten);
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(sim->root()))
            if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path());
        // Exactly one, so a file sent twice fails as well, and front() below has an element to
        // return.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(read_file(found.front()), read_file(dir / "UPLOAD" / rewritten));
    }
    EXPECT_NE(read_file(dir / "VELXFR-H.LOG").value_or("").find("Transfer Completed Successfully"), std::string::npos);
}

// The demo's receive of every type: the Case and voucher results arrive,
// are verified and leave the server; the provider result fails its check,
// stays on the server and is not kept on the PC. The retry question is
// answered No.
TEST(Xfrdemo, ReceivesTheSeededResults) {
    std::vector<std::string> args{"--user-file", kAccount};
    // Each seed becomes a pair of arguments, --seed and DATASET=FILE, so the results are on the
    // server before the engine connects.
    for (const Seed& s : result_seeds()) {
        args.emplace_back("--seed");
        args.push_back(s.data_set + "=" + kData + "/results/" + s.file_name);
    }
    auto sim = test::start_velsim(args);
    ASSERT_TRUE(sim) << "velsim did not start";
    TempDir dir("demo");
    ASSERT_EQ(generate(dir.path(), std::to_string(sim->port())), 0);
    // The steps follow the order in which the panels appear. The retry question comes up because
    // the provider result fails its check.
    const std::string steps = "panel FTPLOGON\n  set 2 \"" + account_line().password +
                              "\"\n  press &Ok\n"
                              "panel FTPSCRN\n  press &Ok\n"
                              "message no style=23 text=\"download these files again?\"\n"
                              "panel FTPSCRN\n  press &Exit\n";
    const std::string output = run_xfrdemo(dir.path(), {"3"}, steps);
    for (const char* line :
         {"type 1 Case                 1  received", "type 3 FFS PROV            -2  verification error",
          "type 6 FFS VOUCHER          1  received", "overall -1"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n"
                                                        << output << read_file(dir / "transcript.txt").value_or("");
    EXPECT_EQ(read_file(dir / "DOWNLOAD" / "CASE.RSL"), read_file(kData + "/results/CASE.RSL"));
    EXPECT_FALSE(fs::exists(dir / "DOWNLOAD" / "PROVIDER.RSL"));
    // The accepted result is gone because the configuration sets kKeepServerFiles to "0". The
    // refused one must survive, or the only copy of it would be lost.
    EXPECT_FALSE(fs::exists(sim->root() / "VELP.RSLT.DEM12345.CASE"));
    EXPECT_TRUE(fs::exists(sim->root() / "VELP.RSLT.DEM12345.PROV"));
    // The name carries the fake clock: 2024-03-11T09:30 becomes 03112024@0930.
    EXPECT_TRUE(fs::exists(dir / "backups" / "CASE_03112024@0930.RSLT"));
    EXPECT_TRUE(fs::exists(dir / "backups" / "VOUCHER_03112024@0930.RSLT"));
}

TEST(Xfrdemo, RefusesAnUnknownModeAndAFolderWithoutConfiguration) {
    TempDir dir("demo");
    // Run before generate(), with a mode that is valid elsewhere, so the missing configuration is
    // the cause of the refusal.
    EXPECT_EQ(run_program({"/usr/bin/env", "-C", dir.path().string(), XFRDEMO, "1"}), 2);
    ASSERT_EQ(generate(dir.path(), "1"), 0);
    // The configuration exists now, so only the mode can be at fault. "12" begins with a valid
    // mode and shows that the whole argument is judged, not its first character.
    for (const char* mode : {"5", "12", "-1"})
        EXPECT_EQ(run_program({"/usr/bin/env", "-C", dir.path().string(), XFRDEMO, mode}), 2) << mode;
}

}  // namespace
}  // namespace velxfr::demo
