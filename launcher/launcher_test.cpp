// The launcher with scripted panels and a fake engine: what each Process
// hands the engine and writes, what the user sees afterwards, and the menu
// bar's tools. Runs against the real engine are in tests/launcher.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/import_panel.h"
#include "launcher/launcher.h"
#include "launcher/settings_import.h"
#include "shared/result_codes.h"
#include "support/env_guard.h"
#include "support/in_directory.h"
#include "support/temp_dir.h"
#include "velencode.h"
#include "velos/file_lock.h"
#include "velpanels/script.h"

namespace velxfr::launcher {
namespace {

namespace sc = gs::script;
namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Filled by the fake engine in run(). Nothing resets it between two runs of one test, so calls
// adds up unless the test assigns a fresh one.
struct EngineSeen {
    int calls = 0;
    CallRecord record{};
    std::string config;  // VELXFR.CFG as the engine found it
};

// Types 1 to 3 defined (4 to 6 not), each with an upload file in data/ and a
// download folder results/; type 2's upload file is absent.
config::Record sample_config(const TempDir& dir) {
    config::Record cfg = config::default_record();
    const char* names[] = {"Case", "Service", "Provider"};
    for (int type = 1; type <= 6; ++type) {
        // A description of NULs makes a type undefined; blanks would not, as the first-start test
        // shows with the default record.
        const FieldSpan d = field_span(cfg, config::description_field(type));
        if (type <= 3)
            set_text(d, names[type - 1]);
        else
            fill(d, '\0');
    }
    for (int type = 1; type <= 3; ++type) {
        // Folder fields are padded with NUL here, while the names below take set_text's default
        // padding.
        set_text(field_span(cfg, config::spec_field(type, config::kUploadFolder)), dir.file("data"), '\0');
        set_text(field_span(cfg, config::spec_field(type, config::kUploadName)), "T" + std::to_string(type) + ".DAT");
        set_text(field_span(cfg, config::spec_field(type, config::kUploadServerName)), "'VELP.T.@.#'");
        set_text(field_span(cfg, config::spec_field(type, config::kDownloadFolder)), dir.file("results"), '\0');
        set_text(field_span(cfg, config::spec_field(type, config::kDownloadServerName)), "'VELP.R.@'");
    }
    set_text(field_span(cfg, config::kProviderId), "PROV0001");
    set_text(field_span(cfg, config::kHostName), "vel.example");
    // Without a manual path the Manual item is disabled, which the start-up test relies on.
    fill(field_span(cfg, config::kManualPath), '\0');
    return cfg;
}

// Each test changes cfg and the result members, calls write_config() if a settings file should
// exist, then run() with the user's steps, and looks at record, seen and the folder afterwards.
// Several runs in one test act as restarts over the same folder, because run() builds a new
// Launcher each time.
class LauncherRun : public ::testing::Test {
protected:
    // VELXFR.CFG is not written here, so a test that skips write_config() sees a first start.
    // T2.DAT is left out so that type 2 fails the upload check.
    void SetUp() override {
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "results");
        ASSERT_TRUE(write_file(dir / "data" / "T1.DAT", "case\r\n"));
        ASSERT_TRUE(write_file(dir / "data" / "T3.DAT", "prov\r\n"));
        cfg = sample_config(dir);
    }

    // Replaces the whole file with cfg. A later run needs this again to undo what the previous
    // run's exit saved.
    void write_config() const { ASSERT_TRUE(write_file(dir / "VELXFR.CFG", std::string(cfg.data(), cfg.size()))); }
    // A missing file reads as an empty string, so a size or content check fails rather than
    // crashes on a missing optional.
    std::string saved_config() const { return read_file(dir / "VELXFR.CFG").value_or(""); }

    // Runs XFRMENU's loop in the test folder; the fake engine sets the
    // result codes given (one per entry) and the overall code.
    void run(std::vector<sc::Step> steps) {
        // The launcher's settings file name is relative and its folder lock is taken in the
        // current directory, so both land in the test folder only while this guard lives.
        test::InDirectory in(dir.path().string());
        ASSERT_TRUE(in.ok());
        // Declared before the Launcher so that it outlives the launcher's panels, which are
        // answered from these steps.
        sc::Session session(std::move(steps));
        Launcher l([this](callrec::Span call, std::string& why) {
            // Refuses before anything is counted or copied, so seen.calls stays 0 for an engine
            // that could not be called.
            if (engine_missing) {
                why = "VELXFR.SO was looked for";
                return false;
            }
            ++seen.calls;
            // Copied before the results are written below, so seen.record holds the request as the
            // launcher made it, not the answer.
            std::copy(call.begin(), call.end(), seen.record.begin());
            // Read during the call, which shows what Process had saved by then, before the exit
            // saves again.
            seen.config = saved_config();
            // Entries count from 1: results[0] goes to entry 1, results[1] to entry 2. Entries
            // beyond the list keep what the launcher put there.
            for (std::size_t k = 0; k < results.size(); ++k)
                callrec::set_entry_result(call, static_cast<int>(k) + 1, results[k]);
            callrec::set_overall_result(call, overall);
            return true;
        });
        // Has to be set before run_launcher, which looks at it once, between start-up and the main
        // loop. An empty path means no import.
        l.import_on_start = import_path;
        exit_code = run_launcher(l);
        // Copied out because the session ends with this function, while the tests look at the
        // entries afterwards.
        record = session.record();
        // Two different failures are caught: a panel or answer that does not fit the script, and
        // steps the launcher never came to.
        EXPECT_FALSE(session.failed()) << session.error() << "\n" << session.transcript();
        EXPECT_EQ(session.steps_left(), 0u) << session.transcript();
    }

    // The panel's entries with function 0, in order; a test counts one for each time the panel
    // came up for the user. The pointers lead into record, so the next run() makes them invalid.
    std::vector<const sc::Entry*> waits(std::string_view panel) const {
        std::vector<const sc::Entry*> out;
        for (const sc::Entry& e : record)
            if (e.kind == sc::EntryKind::show && e.panel == panel && e.function == 0) out.push_back(&e);
        return out;
    }
    // Texts of the message boxes in the order shown. FTPERROR is a panel, not a message box, and
    // is listed by errors() instead.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const sc::Entry& e : record)
            if (e.kind == sc::EntryKind::message) out.push_back(e.text);
        return out;
    }
    // The text in field 1 of each FTPERROR shown, in order, so both the number and the sequence of
    // errors can be checked.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const sc::Entry& e : record)
            if (e.kind == sc::EntryKind::show && e.panel == "FTPERROR" && e.function == 0) out.push_back(e.field(1));
        return out;
    }
    // The CALLSCRN display after the last Process.
    const sc::Entry& last_main() const { return *waits("CALLSCRN").back(); }
    // The first colour recorded for the field, or an empty string when none was set, which the
    // tests take as the normal look.
    static std::string colours_of(const sc::Entry& e, int field) {
        for (const auto& [f, c] : e.colours)
            if (f == field) return c;
        return "";
    }

    TempDir dir{"launcher"};
    config::Record cfg{};
    EngineSeen seen;
    std::vector<std::int16_t> results;
    std::int32_t overall = 0;
    bool engine_missing = false;
    std::string import_path;  // as `velxfr --import PATH` gives it
    int exit_code = 0;
    std::vector<sc::Entry> record;
};

// Starts a step for one showing of CALLSCRN; a chain of steps needs a new one each time the main
// loop comes round.
sc::Step callscrn() {
    return sc::panel("CALLSCRN");
}

// No write_config() here: the empty data folder makes start-up write the default record.
TEST_F(LauncherRun, FirstStartCreatesTheConfigurationAndShowsEveryTypeAsBlank) {
    run({callscrn().press("&Exit")});
    const std::string saved = saved_config();
    ASSERT_EQ(saved.size(), config::kSize);
    // The default record's descriptions are blanks, not NUL: six defined types.
    const sc::Entry& shown = last_main();
    for (int type = 1; type <= 6; ++type) EXPECT_FALSE(shown.is_protected(check_box_field(type)));
    EXPECT_TRUE(shown.is_disabled(kEventManual));  // the default manual path is blanks: nothing to open
    EXPECT_TRUE(errors().empty());
}

// The test program has no ftpmanual.html beside it, so a blank manual path
// leaves nothing to open (an installed guide is tests/package's case).
TEST_F(LauncherRun, TheManualItemIsDisabledForAPathWithNothingBeforeItsFirstNul) {
    struct Case {
        const char* name;
        std::string path;
        bool disabled;
    };
    // What counts is the text before the first NUL. A path that begins with NUL is therefore as
    // empty as one of blanks only, even though a usable name follows.
    const Case cases[] = {
        {"all NUL", std::string(120, '\0'), true},
        {"all blanks (the default)", std::string(120, ' '), true},
        {"blanks then NUL", std::string(3, ' ') + std::string(117, '\0'), true},
        {"a path after a NUL", std::string(1, '\0') + "/usr/share/doc/velxfr/ftpmanual.html", true},
        {"a path", "file:///opt/velxfr/ftpmanual.html", false},
    };
    for (const Case& c : cases) {
        set_text(field_span(cfg, config::kManualPath), c.path, '\0');
        write_config();
        // The fixture's folder is reused, so each case is a fresh start on the file just written
        // above.
        run({callscrn().press("&Exit")});
        EXPECT_EQ(last_main().is_disabled(kEventManual), c.disabled) << c.name;
    }
}

TEST_F(LauncherRun, StartUpCaptionsManualItemAndListRows) {
    write_config();
    // expect() is checked while the panel is up, before the button is pressed, so the captions
    // must be in place at the very first showing.
    run({callscrn().expect(caption_field(1), "Case").expect(caption_field(4), "Not Available...").press("&Exit")});
    const sc::Entry& shown = last_main();
    EXPECT_EQ(shown.field(caption_field(6)), "Not Available...");
    EXPECT_FALSE(shown.is_protected(check_box_field(3)));
    EXPECT_TRUE(shown.is_protected(check_box_field(4)));
    EXPECT_TRUE(shown.is_disabled(kEventManual));
    // The three rows stand for modes 1 to 3. None is selected at start, which is why a Process
    // without a choice goes out in mode '0'.
    ASSERT_EQ(shown.lists.size(), 1u);
    ASSERT_EQ(shown.lists[0].rows.size(), 3u);
    EXPECT_EQ(shown.lists[0].rows[2].text, "Receive ALL available Result Files from VEL");
    for (const sc::ListRow& row : shown.lists[0].rows) EXPECT_FALSE(row.selected);
}

TEST_F(LauncherRun, DamagedConfigurationIsKeptAsideAndReported) {
    ASSERT_TRUE(write_file(dir / "VELXFR.CFG", "too short"));
    // FTPERROR comes before CALLSCRN because start-up reads the settings before the main loop
    // begins.
    run({sc::panel("FTPERROR").press("&Ok"), callscrn().press("&Exit")});
    ASSERT_EQ(errors().size(), 1u);
    // The damaged file was 9 bytes long; a file of full size in its place shows that defaults were
    // written after it was moved aside.
    EXPECT_EQ(saved_config().size(), config::kSize);
    bool kept = false;
    // Only the start of the kept file's name is compared, so the test does not depend on what
    // follows the prefix.
    for (const std::string& name : dir.names()) kept = kept || name.starts_with("VELXFR.CFG.bad-");
    EXPECT_TRUE(kept);
}

// A VELXFR.CFG that is there but cannot be read (here a FIFO in its place)
// is left as it is: the saves of Exit and Process do not write the defaults
// over it.
TEST_F(LauncherRun, AnUnreadableConfigurationIsNeverReplaced) {
    ASSERT_EQ(::mkfifo((dir / "VELXFR.CFG").c_str(), 0600), 0);
    run({sc::panel("FTPERROR").press("&Ok"), callscrn().press("&Exit")});
    // One error, from start-up. The save at exit adds none, because save_config() returns early
    // while config_readable is false.
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_TRUE(fs::is_fifo(dir / "VELXFR.CFG"));
}

TEST_F(LauncherRun, NoTransferTypeCallsTheEngineInModeZeroAndSetsNoResultLine) {
    write_config();
    // A missing transfer type does not stop the call: the engine is still reached, in mode '0',
    // and the message comes afterwards.
    run({callscrn().tick(1).press("&Process"), sc::message(gs::Reply::ok).with_style("notice1"),
         callscrn().press("&Exit")});
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(callrec::mode(seen.record), '0');
    EXPECT_EQ(callrec::entry_type(seen.record, 1), 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "Error: Transfer Type not selected!");
    for (int type = 1; type <= 6; ++type) EXPECT_EQ(last_main().field(result_line_field(type)), "");
}

TEST_F(LauncherRun, SendOfTwoTypesFillsEntriesInOrderAndShowsTheirLines) {
    write_config();
    results = {result::kDone, result::kMissing};
    overall = result::kSomeFailed;
    // The boxes are ticked as 3, then 1, but entries are filled in type order: entry 1 is type 1
    // and entry 2 is type 3. The results follow the entries, so kDone belongs to type 1 and
    // kMissing to type 3.
    run({callscrn().select(1, 1).press(kEventTransferType), callscrn().tick(3).tick(1).press("&Process"),
         sc::message(gs::Reply::ok), callscrn().press("&Exit")});
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(callrec::mode(seen.record), '1');
    EXPECT_EQ(callrec::entry_type(seen.record, 1), 1);
    EXPECT_EQ(callrec::entry_type(seen.record, 2), 3);
    // Type 0 marks an entry that is not used.
    EXPECT_EQ(callrec::entry_type(seen.record, 3), 0);
    EXPECT_EQ(std::string(seen.record.data(), 8), "PROV0001");
    const sc::Entry& shown = last_main();
    EXPECT_EQ(shown.field(result_line_field(1)), "Transfer Successful!");
    EXPECT_EQ(shown.field(result_line_field(3)), "Transfer File not found!");
    // The failed type's check box is coloured and the successful one is left alone.
    EXPECT_EQ(colours_of(shown, check_box_field(3)), "F4");
    EXPECT_EQ(colours_of(shown, check_box_field(1)), "");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "Error transfering indicated files...");
}

TEST_F(LauncherRun, MissingUploadFileStopsTheProcessWithoutWritingTheConfiguration) {
    write_config();
    const std::string before = saved_config();
    // Type 3 has its file, but one failed check holds back the whole Process, so the engine is not
    // called for type 3 either. close() leaves the main loop just as Exit does.
    run({callscrn().select(1, 1).press(kEventTransferType), callscrn().tick(2).tick(3).press("&Process"),
         sc::panel("FTPERROR").press("&Ok"), callscrn().close()});
    EXPECT_EQ(seen.calls, 0);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Service Upload File\r\n\r\n\"" + dir.file("data") + "/T2.DAT\" was not Found!");
    // Nothing is written before the call; the close writes at exit.
    EXPECT_EQ(saved_config().substr(0, 2200), before.substr(0, 2200));
}

TEST_F(LauncherRun, EveryFailedCheckHasItsOwnPanel) {
    // Types 1 and 2 both download into this folder, so taking it away makes two checks fail in one
    // Process.
    fs::remove(dir / "results");
    write_config();
    run({callscrn().select(1, 2).press(kEventTransferType), callscrn().tick(1).tick(2).press("&Process"),
         sc::panel("FTPERROR").press("&Ok"), sc::panel("FTPERROR").press("&Ok"), callscrn().press("&Exit")});
    EXPECT_EQ(seen.calls, 0);
    ASSERT_EQ(errors().size(), 2u);
    // The second panel is type 2's: the checks go on after the first failure and report each type
    // under its own description.
    EXPECT_EQ(errors()[1], "Service Download File\r\n\r\nThe Path specified in \"Settings\"\r\n\"" +
                               dir.file("results") + "\" does not exist!");
}

TEST_F(LauncherRun, ReceiveAllProtectsTheBoxesButTicksMadeBeforeStillCount) {
    write_config();
    results = {result::kRestored, result::kMissing};
    // The ticks are made while the boxes are still open, then the mode goes to 2 and to 3. There
    // is no message step, because the overall code stays 0.
    run({callscrn().tick(2).tick(3).select(1, 2).press(kEventTransferType),
         callscrn().select(1, 3).press(kEventTransferType), callscrn().press("&Process"), callscrn().press("&Exit")});
    ASSERT_EQ(waits("CALLSCRN").size(), 4u);
    // Index 0 is the first display, 1 follows the change to mode 2, 2 the change to mode 3, and 3
    // the Process. Index 2 is thus the first one with receive-all in force.
    const sc::Entry& after_change = *waits("CALLSCRN")[2];
    for (int type = 1; type <= 6; ++type) EXPECT_TRUE(after_change.is_protected(check_box_field(type)));
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(callrec::mode(seen.record), '3');
    // Protecting a box does not clear it: types 2 and 3 still fill the entries.
    EXPECT_EQ(callrec::entry_type(seen.record, 1), 2);
    EXPECT_EQ(callrec::entry_type(seen.record, 2), 3);
    EXPECT_EQ(last_main().field(result_line_field(2)), "Restore from Backup Successful!");
    // The same kMissing reads "Transfer File not found!" when sending; the mode picks the wording.
    EXPECT_EQ(last_main().field(result_line_field(3)), "Results not yet available!");
}

TEST_F(LauncherRun, SendProtectsTypesWithoutAServerName) {
    // Only the upload server name is blanked. Type 2 stays defined and has a caption, so its
    // protection comes from the mode and not from a missing description.
    fill(field_span(cfg, config::spec_field(2, config::kUploadServerName)), ' ');
    write_config();
    run({callscrn().select(1, 1).press(kEventTransferType), callscrn().press("&Exit")});
    const sc::Entry& shown = last_main();
    EXPECT_FALSE(shown.is_protected(check_box_field(1)));
    EXPECT_TRUE(shown.is_protected(check_box_field(2)));
    EXPECT_TRUE(shown.is_protected(check_box_field(4)));  // not defined
}

TEST_F(LauncherRun, ProviderIdGoesAsTypedToTheEngineAndUpperCaseAtExit) {
    write_config();
    // The message step answers the notice about the missing transfer type, since this Process runs
    // in mode '0'.
    run({callscrn().set(kProviderIdField, "prov9z").press("&Process"), sc::message(gs::Reply::ok),
         callscrn().press("&Exit")});
    EXPECT_EQ(std::string(seen.record.data(), 8), "prov9z  ");
    // The saved file already has the typed ID when the engine runs, so Process saves before it
    // calls. Upper case is applied later, in exit_launcher, and shows only in the file read after
    // the run.
    EXPECT_EQ(seen.config.substr(config::kProviderId.offset, 8), "prov9z  ");
    EXPECT_EQ(saved_config().substr(config::kProviderId.offset, 8), "PROV9Z  ");
}

TEST_F(LauncherRun, OverallCodesGiveTheirMessages) {
    struct Case {
        std::int32_t overall;
        std::string message;
    };
    // -5 and -99 have texts of their own, -21 falls to the general "Error!", and 0 shows no
    // message at all.
    for (const Case& c : {Case{-5, "Failed to logon to FTP Server..."},
                          Case{-99, "Failed to establish a Connection..."}, Case{-21, "Error!"}, Case{0, ""}}) {
        SCOPED_TRACE(c.overall);
        // Starts the count afresh, as every case runs in the same fixture.
        seen = {};
        overall = c.overall;
        write_config();
        std::vector<sc::Step> steps{callscrn().select(1, 2).press(kEventTransferType), callscrn().press("&Process")};
        // The step is added only where a message is due: an unanswered message would fail the
        // script, and so would a step left over.
        if (!c.message.empty()) steps.push_back(sc::message(gs::Reply::ok).with_text(c.message));
        steps.push_back(callscrn().press("&Exit"));
        run(std::move(steps));
        EXPECT_EQ(messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
}

TEST_F(LauncherRun, AnEngineThatCannotBeLoadedIsReportedAndTheLauncherCarriesOn) {
    write_config();
    engine_missing = true;
    // The reason given by the call ends up in FTPERROR, and the CALLSCRN step after it shows that
    // the loop goes on.
    run({callscrn().press("&Process"), sc::panel("FTPERROR").press("&Ok"), callscrn().press("&Exit")});
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("VELXFR.SO"), std::string::npos);
}

TEST_F(LauncherRun, EmailLockRule) {
    struct Case {
        char verify, lock;
        const char* primary;
        bool editable;
        char stored_lock;
    };
    // A blank lock is settled at start: an empty primary address gives '1', a filled one '0'. A
    // lock of '0' or '1' is kept. The addresses can be edited only when the lock is '0' and the
    // verify flag is '1', so the last case stays protected despite its '0'.
    for (const Case& c : {Case{'1', ' ', "", false, '1'}, Case{'1', ' ', "a@b.example", true, '0'},
                          Case{'1', '1', "a@b.example", false, '1'}, Case{'\0', '0', "a@b.example", false, '0'}}) {
        SCOPED_TRACE(std::string(1, c.lock) + c.primary);
        cfg[config::kVerifyFiles.offset] = c.verify;
        cfg[config::kEmailLock.offset] = c.lock;
        set_text(field_span(cfg, config::kPrimaryEmail), c.primary);
        write_config();
        run({callscrn().press("&Exit")});
        EXPECT_EQ(last_main().is_protected(kPrimaryEmailField), !c.editable);
        EXPECT_EQ(last_main().is_protected(kSecondaryEmailField), !c.editable);
        // What start-up decided is written back by the exit, so the next start finds a settled
        // lock.
        EXPECT_EQ(saved_config()[config::kEmailLock.offset], c.stored_lock);
    }
}

TEST(ResultLines, FromTheTable) {
    struct Case {
        char mode;
        std::int16_t r;
        std::optional<std::string_view> text;
        bool alert;
    };
    // The mode matters for two codes. 2 gives the restored line when receiving but leaves the line
    // alone when sending, and -3 means a missing upload file in mode 1 but results not yet there
    // in mode 2. Codes 0 and 7 set no line.
    for (const Case& c :
         {Case{'1', 1, kResultSent, false}, Case{'1', 2, std::nullopt, false}, Case{'2', 2, kResultRestored, false},
          Case{'3', -1, kResultTransferError, true}, Case{'1', -2, kResultVerifyError, true},
          Case{'1', -3, kResultFileNotFound, true}, Case{'2', -3, kResultNotYetAvailable, true},
          Case{'2', 0, std::nullopt, false}, Case{'1', 7, std::nullopt, false}}) {
        SCOPED_TRACE(std::string(1, c.mode) + " " + std::to_string(c.r));
        ResultLine line;
        ASSERT_EQ(result_line_for(c.mode, c.r, line), c.text.has_value());
        // Without a text there is no line to compare; the return value checked above is the whole
        // result.
        if (!c.text) continue;
        EXPECT_EQ(line.text, *c.text);
        EXPECT_EQ(line.alert, c.alert);
    }
}

TEST(ProposedTargetName, CutAtTheFirstUnderscoreElseTheFirstDot) {
    struct Case {
        std::string_view backup, proposed;
    };
    // The underscore is looked for in the whole path, folders included, so "/MY_BK/CASE.RSLT" is
    // cut to "/MY" and becomes "/MY.DAT". It also goes before a dot that stands earlier:
    // "/home/a.b/CASE_1.RSLT" keeps "a.b". With neither sign, ".DAT" is added at the end.
    for (const Case& c : {Case{"/BK/CASE_0101.RSLT", "/BK/CASE.DAT"}, Case{"/MY_BK/CASE.RSLT", "/MY.DAT"},
                          Case{"/BK/CASE.RSLT", "/BK/CASE.DAT"}, Case{"/BK/CASE", "/BK/CASE.DAT"},
                          Case{"/home/a.b/CASE_1.RSLT", "/home/a.b/CASE.DAT"}}) {
        EXPECT_EQ(proposed_target_name(c.backup), c.proposed) << c.backup;
    }
}

// ---- the menu bar's tools ---------------------------------------------------------

TEST_F(LauncherRun, ClearLogAnsweredNoKeepsTheLogAndYesOnAReadOnlyLogReportsIt) {
    write_config();
    ASSERT_TRUE(write_file(dir / "VELXFR-H.LOG", "old entry\r\n"));
    ::chmod(dir.file("VELXFR-H.LOG").c_str(), 0444);
    // The first answer is No and the second Yes, in one run. Only the Yes reaches the read-only
    // file and brings up FTPERROR.
    run({callscrn().press("&Clear Log"), sc::message(gs::Reply::no).with_style("24").with_text("Transaction Logfile?"),
         callscrn().press("&Clear Log"), sc::message(gs::Reply::yes), sc::panel("FTPERROR").press("&Ok"),
         callscrn().press("&Exit")});
    // Holds for both answers: a refused clearing leaves the old entries as they were.
    EXPECT_EQ(read_file(dir / "VELXFR-H.LOG").value_or(""), "old entry\r\n");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("File may be Read-Only"), std::string::npos);
}

TEST_F(LauncherRun, ViewLogWhoseViewerFailsOrIsMissingShowsFtperrorWithTheLogPath) {
    TempDir windows("launcher-windows");
    // A shell script takes the viewer's place and ends with code 3, so the test can tell a viewer
    // that fails from one that is not there.
    const std::filesystem::path failing = windows.write("NOTEPAD.EXE", "#!/bin/sh\nexit 3\n");
    // The script must be executable, or the case would test a viewer that cannot be started.
    std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
    TempDir empty("launcher-windows-empty");
    const struct {
        const TempDir* folder;
        const char* why;
    } cases[] = {{&windows, "The viewer ended with exit code 3."}, {&empty, "NOTEPAD.EXE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Points the launcher to the case's Windows folder and lasts for one turn of the loop.
        test::EnvGuard windows_dir("VELXFR_WINDOWS_DIR", c.folder->path().string());
        write_config();
        run({callscrn().press("&View Log"), sc::panel("FTPERROR").press("&Ok"), callscrn().press("&Exit")});
        ASSERT_EQ(errors().size(), 1u);
        // The canonical form is expected because the temporary folder may be reached through a
        // link, while the launcher shows the resolved path.
        const std::string log_path = (std::filesystem::canonical(dir.path()) / "VELXFR-H.LOG").string();
        // rfind with position 0 tests for a beginning: the text must open with the heading and the
        // log path, and the reason may follow.
        EXPECT_EQ(errors()[0].rfind("The Transaction Logfile cannot be shown!\r\n\r\n" + log_path + "\r\n\r\n", 0), 0u)
            << errors()[0];
        EXPECT_NE(errors()[0].find(c.why), std::string::npos) << errors()[0];
    }
}

TEST_F(LauncherRun, ClearLogYesLeavesAnEmptyLogAndTheDisabledSettingRefuses) {
    write_config();
    ASSERT_TRUE(write_file(dir / "VELXFR-H.LOG", "old entry\r\n"));
    run({callscrn().press("&Clear Log"), sc::message(gs::Reply::yes), callscrn().press("&Exit")});
    // Compared as an optional, so that a deleted log, which has no value, does not pass for an
    // emptied one.
    EXPECT_EQ(read_file(dir / "VELXFR-H.LOG"), std::optional<std::string>(""));

    // With the setting on, the box only tells and does not ask: its reply is Ok and the log keeps
    // its entry.
    cfg[config::kDisableClear.offset] = '1';
    write_config();
    ASSERT_TRUE(write_file(dir / "VELXFR-H.LOG", "kept\r\n"));
    run({callscrn().press("&Clear Log"), sc::message(gs::Reply::ok).with_style("30").with_text("has been disabled!"),
         callscrn().press("&Exit")});
    EXPECT_EQ(read_file(dir / "VELXFR-H.LOG").value_or(""), "kept\r\n");
}

TEST_F(LauncherRun, BackupsOffAndADeletedBackupFolderTurnsThemOffInTheFile) {
    write_config();
    // The sample record leaves backups off, so the tool stops before any file dialog opens.
    run({callscrn().press(kEventBackups), sc::panel("FTPERROR").expect(1, "turned OFF!").press("&Ok"),
         callscrn().press("&Exit")});
    cfg[config::kBackupFlag.offset] = '1';
    set_text(field_span(cfg, config::kBackupFolder), dir.file("gone"), '\0');
    write_config();
    // The flag is on but the folder does not exist. The launcher reports it and turns the flag
    // off, so the file ends with '0' although '1' was written just before.
    run({callscrn().press(kEventBackups), sc::panel("FTPERROR").expect(1, "Folder Invalid").press("&Ok"),
         callscrn().close()});
    EXPECT_EQ(saved_config()[config::kBackupFlag.offset], '0');
}

TEST_F(LauncherRun, RestoreDecodesTheChosenBackupOrSaysWhyNot) {
    fs::create_directories(dir / "bk");
    ASSERT_TRUE(write_file(dir / "CASE.TXT", "result records\r\n"));
    // The encoder returns 0 on failure, the reverse of the usual exit status.
    ASSERT_NE(velencode_encode_file(dir.file("CASE.TXT").c_str(), dir.file("bk/CASE_0101.RSLT").c_str()), 0);
    ASSERT_TRUE(write_file(dir / "bk" / "BAD_0101.RSLT", "not a backup"));
    cfg[config::kBackupFlag.offset] = '1';
    set_text(field_span(cfg, config::kBackupFolder), dir.file("bk"), '\0');
    write_config();
    // The name the save dialog should propose: "CASE_0101.RSLT" cut at its underscore, with ".DAT"
    // added, in the backup's own folder.
    const std::string target = dir.file("bk/CASE.DAT");
    // Each restore asks twice, first for the backup and then for the target, and decodes only
    // after both answers. A bad backup is therefore found after the save dialog.
    run({callscrn().press(kEventBackups), sc::open_file(dir.file("bk/CASE_0101.RSLT")).with_title("Backup File"),
         sc::save_file(target).with_title("where to Save"), sc::message(gs::Reply::ok).with_text("Extracted file"),
         callscrn().press(kEventBackups), sc::open_file(dir.file("bk/BAD_0101.RSLT")), sc::save_file(dir.file("bad")),
         sc::panel("FTPERROR").expect(1, "could not be extracted").press("&Ok"), callscrn().press("&Exit")});
    EXPECT_EQ(read_file(target).value_or(""), "result records\r\n");
    // A failed extraction leaves no file at the chosen target.
    EXPECT_FALSE(fs::exists(dir / "bad"));
    for (const sc::Entry& e : record)
        if (e.kind == sc::EntryKind::dialog && e.dialog == gs::DialogKind::save_file) {
            EXPECT_EQ(e.initial, e.answer == target ? target : dir.file("bk/BAD.DAT"));
            break;
        }
}

TEST_F(LauncherRun, SettingsInLauncherFormAndAnUnsavedFolderUsedByTheNextChecks) {
    write_config();
    const std::string moved = dir.file("elsewhere");
    // One visit to the settings without a successful save. The new upload folder is typed into
    // FTPSPECS, the log folder is refused, the types are cancelled and FTPSPECS is left with Exit.
    // The Process that follows still checks the new folder, because the checks read the panel's
    // fields and not the file.
    run({callscrn().press("&File Settings"),
         sc::panel("FTPSPECS")
             .set(panels::specs_field(1, panels::kSpecsUploadFolder), moved)
             .press("&Logfile Settings"),
         sc::panel("FTPLOGP").set(panels::kLogFolderField, dir.file("no-such")).press("&Save"),
         sc::panel("FTPERROR").expect(1, "Logfile Folder is not Valid!").press("&Ok"),
         sc::panel("FTPLOGP").press("&Exit"), sc::panel("FTPSPECS").press("&Filetype Descriptions"),
         sc::panel("FTPTYPES").press("&Cancel"), sc::panel("FTPSPECS").press("&Exit"),
         callscrn().select(1, 1).press(kEventTransferType), callscrn().tick(1).press("&Process"),
         sc::panel("FTPERROR").expect(1, moved).press("&Ok"), callscrn().press("&Exit")});
    std::vector<const sc::Entry*> specs;
    for (const sc::Entry& e : record)
        if (e.kind == sc::EntryKind::show && e.panel == "FTPSPECS" && e.function == 0) specs.push_back(&e);
    ASSERT_FALSE(specs.empty());
    // In the launcher's form the Connection and Email menus are closed and the server names are
    // protected; a server is set here, so nothing opens the connection.
    EXPECT_TRUE(specs[0]->is_disabled(panels::kSpecsMenuConnection));
    EXPECT_TRUE(specs[0]->is_disabled(panels::kSpecsMenuEmail));
    EXPECT_TRUE(specs[0]->is_protected(panels::specs_field(1, panels::kSpecsUploadServer)));
    for (const sc::Entry& e : record)
        if (e.kind == sc::EntryKind::show && e.panel == "FTPTYPES" && e.function == 0) {
            EXPECT_TRUE(e.is_disabled(panels::kTypesSave));
        }
    EXPECT_EQ(seen.calls, 0);
    // Exit saved nothing: the file keeps the old upload folder.
    EXPECT_EQ(settings::folder_text(field_view(config::View(saved_config().data(), config::kSize),
                                               config::spec_field(1, config::kUploadFolder))),
              dir.file("data"));
}

TEST_F(LauncherRun, AboutShowsTheVersionUntilClosed) {
    write_config();
    // The version text is spelled out, so this step has to change whenever the panel shows another
    // one.
    run({callscrn().press("&About"), sc::panel("FTPABOUT").expect(1, "2.60").close(), callscrn().press("&Exit")});
}

// ---- a new installation: VEL's settings file, the server, one copy per folder ----

TEST_F(LauncherRun, ImportThroughTheMenuAsksBeforeReplacingAndKeepsTheOldFile) {
    write_config();
    fs::create_directories(dir / "home");
    // The file dialog starts in the home folder, so HOME is set to a known one inside the test
    // folder.
    const test::EnvGuard home("HOME", dir.file("home"));
    // VEL's file is the current record with another provider ID and a Windows upload folder, so a
    // changed ID on the screen can only come from the import.
    config::Record vel = cfg;
    set_text(field_span(vel, config::kProviderId), "DEM12345");
    set_text(field_span(vel, config::spec_field(1, config::kUploadFolder)), "C:\\VELXFR\\UPLOAD", '\0');
    fs::create_directories(dir / "vel");
    ASSERT_TRUE(write_file(dir / "vel" / "VELXFR.CFG", std::string(vel.data(), vel.size())));
    const std::string source = dir.file("vel/VELXFR.CFG");
    // run() takes the steps away, so they are built anew for each answer. A settings file exists
    // before both runs, which is why the question is asked.
    auto import_steps = [&](gs::Reply answer) {
        return std::vector<sc::Step>{callscrn().press("&Import Settings File..."),
                                     sc::open_file(source).with_title("VELXFR.CFG to Import"),
                                     sc::panel("XFRIMPRT")
                                         .expect(kImportTextField, "C:\\VELXFR\\UPLOAD  ->  " + dir.file("UPLOAD"))
                                         .press("&Import"),
                                     sc::message(answer).with_style("24").with_text("Replace the current settings")};
    };
    // No: nothing changes.
    std::vector<sc::Step> steps = import_steps(gs::Reply::no);
    // The loop goes on with the old ID after a No, so nothing of the plan has reached the record
    // in memory.
    steps.push_back(callscrn().expect(kProviderIdField, "PROV0001").press("&Exit"));
    run(std::move(steps));
    EXPECT_EQ(saved_config().substr(config::kProviderId.offset, 8), "PROV0001");
    for (const std::string& name : dir.names()) EXPECT_FALSE(name.starts_with("VELXFR.CFG.before-import-"));
    for (const sc::Entry& e : record) {
        if (e.kind == sc::EntryKind::message) {
            // Replacing must take a deliberate Yes; Enter alone answers No.
            EXPECT_EQ(e.default_reply, gs::DefaultReply::no);
        }
        // The chooser opens in the home folder, not in the data folder.
        if (e.kind == sc::EntryKind::dialog) {
            EXPECT_EQ(e.initial, dir.file("home"));
        }
    }
    // Yes: the imported record is in use at once and the old file is kept.
    steps = import_steps(gs::Reply::yes);
    // Nothing was skipped and nothing failed, so the result is a notice and not FTPERROR.
    steps.push_back(sc::message(gs::Reply::ok).with_text("imported"));
    // The new ID on the screen matters beyond looks: exit copies this field into the record, so an
    // old one left there would overwrite the import.
    steps.push_back(callscrn().expect(kProviderIdField, "DEM12345").press("&Exit"));
    run(std::move(steps));
    const std::string after = saved_config();
    EXPECT_EQ(after.substr(config::kProviderId.offset, 8), "DEM12345");
    EXPECT_EQ(settings::folder_text(
                  field_view(config::View(after.data(), config::kSize), config::spec_field(1, config::kUploadFolder))),
              dir.file("UPLOAD"));
    // The mapped folder did not exist before; the import creates it.
    EXPECT_TRUE(fs::is_directory(dir / "UPLOAD"));
    int kept = 0;
    for (const std::string& name : dir.names())
        if (name.starts_with("VELXFR.CFG.before-import-")) ++kept;
    // The refused first run kept no copy, so the only one comes from the second.
    EXPECT_EQ(kept, 1);
}

TEST_F(LauncherRun, ImportFromTheCommandLineRefusesABadFileAndKeepsTheSettings) {
    write_config();
    import_path = dir.write("short.CFG", "not a record").string();
    // FTPERROR comes ahead of the first CALLSCRN, as the import given at the start runs before the
    // main loop. There is no XFRIMPRT step: a file of the wrong size is refused before any
    // preview.
    run({sc::panel("FTPERROR")
             .expect(1, "cannot be imported")
             .expect(1, "unchanged")
             .expect(1, "ask VEL to send it again")
             .press("&Ok"),
         callscrn().press("&Exit")});
    EXPECT_EQ(saved_config().substr(config::kProviderId.offset, 8), "PROV0001");
}

TEST_F(LauncherRun, TheSiteFileIsCopiedOnTheFirstStartAndAWrongSizeOneRefused) {
    fs::create_directories(dir / "site");
    // Sends the launcher to a site folder inside the test folder, so a real one on the machine
    // plays no part.
    const test::EnvGuard site(std::string(kSiteDirEnv).c_str(), dir.file("site"));
    ASSERT_TRUE(write_file(dir / "site" / "VELXFR.CFG", std::string(cfg.data(), cfg.size())));
    // The data folder has no settings yet. The caption "Case" comes from the site's record, as the
    // default one has blank descriptions. With no folder left blank, the copy is made without a
    // word.
    run({callscrn().expect(caption_field(1), "Case").press("&Exit")});
    EXPECT_EQ(saved_config().substr(config::kProviderId.offset, 8), "PROV0001");
    // Not a second time: the data folder's own file is kept.
    ASSERT_TRUE(write_file(dir / "site" / "VELXFR.CFG", "wrong size"));
    // The site's file is now unusable, but no error appears: an existing VELXFR.CFG ends the
    // copying before the site is looked at.
    run({callscrn().press("&Exit")});
    EXPECT_EQ(saved_config().substr(config::kProviderId.offset, 8), "PROV0001");
    // Makes the next run a first start again, so that the 10 bytes of "wrong size" are read and
    // refused.
    fs::remove(dir / "VELXFR.CFG");
    run({sc::panel("FTPERROR").expect(1, "10 bytes long instead of 2721").expect(1, "default settings").press("&Ok"),
         callscrn().press("&Exit")});
    EXPECT_EQ(saved_config().size(), config::kSize);
    // The blank provider ID shows that the defaults were written and not a part of the site's
    // file.
    EXPECT_TRUE(is_all_blank(field_view(config::View(saved_config().data(), config::kSize), config::kProviderId)));
}

TEST_F(LauncherRun, WithoutAServerProcessSaysSoAndConnectionSettingsOpens) {
    fill(field_span(cfg, config::kHostName), ' ');
    write_config();
    // One run from no server to a server: Process is refused, File Settings offers the connection,
    // and Connection Settings can be pressed on CALLSCRN itself.
    run({callscrn().select(1, 1).press(kEventTransferType), callscrn().tick(1).press("&Process"),
         sc::panel("FTPERROR").expect(1, "No VEL server is set.").press("&Ok"), callscrn().press("&File Settings"),
         sc::panel("FTPSPECS").press("&Exit"), callscrn().press("&Connection Settings"),
         sc::panel("FTP-IP").set(panels::kIpHostField, "vel.example").set(panels::kIpPortField, "0021").press("&Save"),
         callscrn().press("&Exit")});
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(errors(), std::vector<std::string>{std::string(kNoServerText)});
    // FTPSPECS was shown before the server was saved, so its connection item is still open there.
    EXPECT_FALSE(waits("FTPSPECS")[0]->is_disabled(panels::kSpecsMenuConnection));
    EXPECT_EQ(saved_config().substr(config::kHostName.offset, 11), "vel.example");
    // A server set: the lock is back.
    EXPECT_TRUE(last_main().is_disabled(kEventConnection));
}

TEST_F(LauncherRun, AfterACallWithoutAConnectionTheServerCanBeCorrected) {
    write_config();
    // The server is set, so the connection starts out locked; this code from the engine is what
    // opens it.
    overall = result::kNoConnection;
    run({callscrn().select(1, 2).press(kEventTransferType), callscrn().press("&Process"),
         sc::message(gs::Reply::ok).with_text("Failed to establish a Connection..."),
         callscrn().press("&File Settings"), sc::panel("FTPSPECS").press("&Connection Settings"),
         sc::panel("FTP-IP").set(panels::kIpHostField, "vel2.example").press("&Save"),
         sc::panel("FTPSPECS").press("&Exit"), callscrn().press("&Exit")});
    EXPECT_TRUE(waits("CALLSCRN")[0]->is_disabled(kEventConnection));  // a server that may well answer
    // Saving another server does not lock it again, unlike in the test above, where no call had
    // failed.
    EXPECT_FALSE(last_main().is_disabled(kEventConnection));           // for the rest of this run
    EXPECT_EQ(saved_config().substr(config::kHostName.offset, 12), "vel2.example");
}

TEST_F(LauncherRun, ASaveThatCannotBeWrittenIsReported) {
    write_config();
    ASSERT_EQ(::chmod((dir / "VELXFR.CFG").c_str(), 0444), 0);
    // FTPERROR is the last step with no CALLSCRN after it: a save that fails at exit is shown, and
    // the program ends all the same.
    run({callscrn().set(kProviderIdField, "NEWID").press("&Exit"),
         sc::panel("FTPERROR").expect(1, "could not be saved").press("&Ok")});
    EXPECT_EQ(saved_config().substr(config::kProviderId.offset, 8), "PROV0001");
}

TEST_F(LauncherRun, ASecondLauncherOnTheFolderIsRefused) {
    write_config();
    velos::FileLock first;
    // The test holds the folder's lock itself and so takes the part of a launcher that is already
    // open.
    ASSERT_TRUE(first.try_lock(dir.file(kFolderLockName)).ok());
    // No CALLSCRN step: run_launcher returns 1 before start-up, so the refused copy neither reads
    // nor writes the settings.
    run({sc::panel("FTPERROR").expect(1, "VELXFR is already open for this folder.").press("&Ok")});
    EXPECT_EQ(exit_code, 1);
    // Once the lock is let go, the same folder opens normally; the refused start left nothing
    // behind that blocks it.
    first.release();
    run({callscrn().press("&Exit")});
    EXPECT_EQ(exit_code, 0);
}

}  // namespace
}  // namespace velxfr::launcher
