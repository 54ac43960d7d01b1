// The settings loops with scripted panels: each Save checked in the file
// byte by byte against the record it must hold, each Exit and Cancel
// leaving the file alone while the edit stays in force on the panel.
#include <sys/stat.h>

#include <string>

#include "shared/settings/folder_browse.h"
#include "shared/settings/settings_test_fixture.h"

namespace velxfr::test {
namespace {

namespace sc = gs::script;
namespace pn = velxfr::panels;
using settings::spec_setting;

// What a record field holds, as a string.
std::string text_of(const config::Record& r, Field f) {
    // Takes the full width with its padding, so a comparison also catches wrong fill characters.
    return {r.data() + f.offset, f.width};
}
// Fills up with NULs unless told otherwise, as folders and descriptions are stored; names,
// contacts and the host need a blank passed. A text longer than the width would be cut.
std::string padded(std::string_view text, std::size_t width, char pad = '\0') {
    std::string s(text);
    s.resize(width, pad);
    return s;
}

// The expected record is built from the defaults, not from the panel, so a field copied to the
// wrong place or with the wrong padding shows up as a byte difference.
TEST_F(SettingsPanels, SpecsSaveWritesTheBlockWithFoldersNulPaddedAndLeavesTheLoop) {
    run({sc::panel("FTPSPECS")
             .set(pn::specs_field(1, pn::kSpecsUploadFolder), "/data/case")
             .set(pn::specs_field(1, pn::kSpecsUploadName), "CASE.DAT")
             .set(pn::specs_field(2, pn::kSpecsRecl), "0150")
             .set(pn::kSpecsType6DownloadFolder, "/data/results")
             .tick(pn::kSpecsVerifyFiles)
             .set(pn::kSpecsVerifyModule, "FILEAUD")
             .press(pn::kSpecsSave)},
        [&] { settings::run_file_settings(panels, host); });

    config::Record expected = config::default_record();
    // 180 bytes are the six descriptions of 30 each. They come from the fixture's record because
    // this Save does not touch them.
    std::copy_n(record.begin(), 180, expected.begin());  // the descriptions as they were
    set_text(field_span(expected, config::spec_field(1, config::kUploadFolder)), "/data/case", '\0');
    // Names keep the blanks the panel typed: only folders are NUL-trimmed.
    set_text(field_span(expected, config::spec_field(1, config::kUploadName)), "CASE.DAT", ' ');
    set_text(field_span(expected, config::spec_field(2, config::kRecordLength)), "0150", ' ');
    set_text(field_span(expected, config::spec_field(6, config::kDownloadFolder)), "/data/results", '\0');
    // A ticked box is stored as the character '1', not as a binary one.
    field_span(expected, config::kVerifyFiles)[0] = '1';
    set_text(field_span(expected, config::kVerifyModule), "FILEAUD", ' ');
    EXPECT_EQ(saved(), as_string(expected));
    EXPECT_EQ(as_string(record), as_string(expected));
    // A single showing proves that the loop ended on the Save and did not put the panel up again.
    EXPECT_EQ(shows("FTPSPECS").size(), 1u);
}

TEST_F(SettingsPanels, TypeSixsPlaceHolderTakesTheServerListPatternAndSaveStoresIt) {
    // Characters 121 to 160 of the place holder are where the other types
    // keep their upload server name.
    const std::string typed = std::string(120, ' ') + "'AGENCY.T6.@.#'";
    // The 120 blanks put the opening quote on character 121, the first of the server name field.
    // The pattern is 15 characters long, so 25 blanks fill the rest of the 40.
    run({sc::panel("FTPSPECS").set(pn::kSpecsType6Placeholder, typed).press(pn::kSpecsSave)},
        [&] { settings::run_file_settings(panels, host); });
    const Field pattern = config::spec_field(6, config::kUploadServerName);
    EXPECT_EQ(saved().substr(pattern.offset, pattern.width), padded("'AGENCY.T6.@.#'", 40, ' '));
}

// Both ways out run through the same checks. The edit must be found in the panel's bytes, while
// the record and the disk know nothing of it.
TEST_F(SettingsPanels, SpecsExitOrCloseWritesNothingButTheEditStaysInForce) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Exit");
        sc::Step step = sc::panel("FTPSPECS").set(pn::specs_field(3, pn::kSpecsDownloadFolder), "/new/results");
        run({close ? step.close() : step.press(pn::kSpecsExit)}, [&] { settings::run_file_settings(panels, host); });
        // The file is created by a Save alone in this test, so its absence shows that none took
        // place.
        EXPECT_FALSE(std::filesystem::exists(dir / "VELXFR.CFG"));
        // The folder still ends in blanks, since only save_specs turns them into NULs. With no NUL
        // to stop at, text_to_nul returns all 100 characters.
        EXPECT_EQ(text_to_nul(spec_setting(specs, config::spec_field(3, config::kDownloadFolder))),
                  padded("/new/results", 100, ' '));
        // The record is looked at separately, because a copy made without a write would leave no
        // trace on disk.
        EXPECT_TRUE(is_all_nul(field_view(record, config::spec_field(3, config::kDownloadFolder))));
        EXPECT_EQ(settings::download_pc_path(specs, 3), "");  // no name set: no path
    }
}

// One browse button: the event it reports, the FTPSPECS field it must fill, and the title its
// dialog must carry.
struct BrowseCase {
    std::uint16_t event;
    int field;
    std::string title;
};

TEST_F(SettingsPanels, EveryBrowseButtonFillsItsFolderUnderItsTitle) {
    // The event numbers follow no formula, so each button is listed: two for types 1 to 5 and one
    // for type 6, eleven in all. Within a type, field 1 is the upload folder and field 5 the
    // download folder. The titles contain the type's description from FTPTYPES.
    const BrowseCase cases[] = {
        {1, pn::specs_field(1, 1), "Please select a Case Upload Folder..."},
        {2, pn::specs_field(1, 5), "Please select a Case Download Folder..."},
        {3, pn::specs_field(2, 1), "Please select a Service Upload Folder..."},
        {7, pn::specs_field(2, 5), "Please select a Service Download Folder..."},
        {4, pn::specs_field(3, 1), "Please select a Provider Upload Folder..."},
        {8, pn::specs_field(3, 5), "Please select a Provider Download Folder..."},
        {5, pn::specs_field(4, 1), "Please select a Income Upload Folder..."},
        {9, pn::specs_field(4, 5), "Please select a Income Download Folder..."},
        {6, pn::specs_field(5, 1), "Please select a Voucher Upload Folder..."},
        {11, pn::specs_field(5, 5), "Please select a Voucher Download Folder..."},
        {10, pn::kSpecsType6DownloadFolder, "Please select a Results Download Folder..."},
    };
    for (const BrowseCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The event number makes each path different, such as "/agency/folder7" for event 7, so a
        // folder left by an earlier case cannot pass for this one.
        const std::string chosen = "/agency/folder" + std::to_string(c.event);
        run({sc::panel("FTPSPECS").press(c.event), sc::folder(chosen), sc::panel("FTPSPECS").press(pn::kSpecsExit)},
            [&] { settings::run_file_settings(panels, host); });
        const auto dialogs = entries(sc::EntryKind::dialog);
        // Stops the test here if no dialog was recorded, as the next lines index the first entry.
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0]->title, c.title);
        EXPECT_EQ(dialogs[0]->panel, "FTPSPECS");  // owned by the panel on screen
        // Reads the raw bytes rather than the text, to check that the browse itself pads the field
        // with NULs up to 100.
        const auto bytes = specs.fields().bytes(c.field);
        EXPECT_EQ(std::string(bytes.data(), bytes.size()), padded(chosen, 100));
    }
}

TEST_F(SettingsPanels, AFolderLongerThanTheFieldIsRefusedAndACancelChangesNothing) {
    specs.fields().set(pn::specs_field(1, 1), "/old");
    // The slash and 100 letters make 101 characters, one more than the field holds.
    const std::string too_long = "/" + std::string(100, 'x');
    // Every refused or cancelled dialog leads back to FTPSPECS, so the script has to provide a
    // further showing of it each time.
    run({sc::panel("FTPSPECS").press(1), sc::folder(too_long),
         sc::message(gs::Reply::ok).with_style("30").with_text("longer than 100 characters"),
         sc::panel("FTPSPECS").press(1), sc::cancel_dialog(gs::DialogKind::folder),
         sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    // One check serves both attempts: had the refusal or the cancel written anything, "/old" would
    // be gone.
    EXPECT_EQ(specs.fields().text(pn::specs_field(1, 1)), "/old");
    // Exactly 100 characters still fits.
    const std::string fits(100, 'y');
    // A folder of this length fills the field to its last byte and leaves no room for a closing
    // NUL, so the text must be read by width.
    run({sc::panel("FTPSPECS").press(1), sc::folder(fits), sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    EXPECT_EQ(specs.fields().text(pn::specs_field(1, 1)), fits);
}

// The two runs share one set of panels. "Billing" is cancelled in the first, yet the Save of the
// second stores it, because save_types copies all descriptions and not just the one edited last.
TEST_F(SettingsPanels, TypesSaveStoresNulTrimmedDescriptionsAndCancelStoresNothing) {
    run({sc::panel("FTPSPECS").press(pn::kSpecsMenuTypes), sc::panel("FTPTYPES").set(2, "Billing").press("&Cancel"),
         sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    EXPECT_FALSE(std::filesystem::exists(dir / "VELXFR.CFG"));
    EXPECT_EQ(types.fields().text(2), "Billing");  // in force for the run

    run({sc::panel("FTPSPECS").press(pn::kSpecsMenuTypes), sc::panel("FTPTYPES").set(3, "Providers").press("&Save"),
         sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    const std::string file = saved();
    // Checked first because substr throws when its start lies beyond the end of the string.
    ASSERT_EQ(file.size(), config::kSize);
    // Descriptions are 30 bytes each from the start of the record: type 2 begins at 30 and type 3
    // at 60.
    EXPECT_EQ(file.substr(30, 30), padded("Billing", 30));
    EXPECT_EQ(file.substr(60, 30), padded("Providers", 30));
    // From byte 180 on, after the last description, the file must still equal the defaults.
    EXPECT_EQ(file.substr(180), as_string(config::default_record()).substr(180));
}

TEST_F(SettingsPanels, BackupBoxProtectsTheFolderAndSaveWritesFlagAndFolder) {
    // Opens with the box ticked, so clearing it and ticking it again takes the folder through both
    // states.
    backup.fields().set(pn::kBackupFlagField, "1");
    // Event 1001 is the click on the box that makes the loop adjust the folder. The four showings
    // are the opening, the one after clearing, the one after ticking, and the one after the
    // browse.
    run({sc::panel("FTPSPECS").press(pn::kSpecsMenuBackup), sc::panel("FTPBACKP").tick(1, false).press(1001),
         sc::panel("FTPBACKP").tick(1).press(1001), sc::panel("FTPBACKP").press(pn::kBackupBrowse),
         sc::folder("/backups").with_title("Please select a folderin which to save Result Backups..."),
         sc::panel("FTPBACKP").press("&Save"), sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    const auto shown = shows("FTPBACKP");
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_FALSE(shown[0]->is_protected(2));  // the opening state is not adjusted
    EXPECT_TRUE(shown[1]->is_protected(2));
    EXPECT_TRUE(shown[1]->is_disabled(pn::kBackupBrowse));
    EXPECT_FALSE(shown[2]->is_protected(2));
    EXPECT_FALSE(shown[2]->is_disabled(pn::kBackupBrowse));

    config::Record expected = record;
    const std::string file = saved();
    // The record's fields are checked on their own, because the file is compared with that same
    // record and would agree with it even if both were wrong.
    EXPECT_EQ(text_of(record, config::kBackupFlag), "1");
    EXPECT_EQ(text_of(record, config::kBackupFolder), padded("/backups", 100));
    EXPECT_EQ(file, as_string(expected));
}

// Covers a chosen folder and then an empty one; the counter proves that each good Save calls the
// host back exactly once.
TEST_F(SettingsPanels, LogfileSaveChecksTheFolderWritesAndRebuildsTheLogPaths) {
    int rebuilt = 0;
    host.log_folder_saved = [&] { ++rebuilt; };
    const std::string logs = (dir / "logs").string();
    // The folder has to exist on disk, since save_logfile searches it before it accepts it.
    std::filesystem::create_directory(logs);
    run({sc::panel("FTPSPECS").press(pn::kSpecsMenuLogfile), sc::panel("FTPLOGP").press(pn::kLogBrowse),
         sc::folder(logs).with_title("Please select the folder where the Logfile(s) will be saved..."),
         sc::panel("FTPLOGP").tick(2).press("&Save"), sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(text_of(record, config::kLogFolder), padded(logs, 100));
    EXPECT_EQ(text_of(record, config::kDisableClear), "1");
    EXPECT_EQ(saved(), as_string(record));

    // An empty folder is the current directory: its search is the root's.
    run({sc::panel("FTPSPECS").press(pn::kSpecsMenuLogfile), sc::panel("FTPLOGP").set(1, "").press("&Save"),
         sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    // The count goes from 1 to 2: an empty folder is a valid Save and rebuilds the paths too.
    EXPECT_EQ(rebuilt, 2);
    EXPECT_TRUE(is_all_nul(field_view(record, config::kLogFolder)));
    EXPECT_EQ(saved(), as_string(record));
}

// Runs the refusal in both host forms. The record, the file and the callback must come out the
// same; only the panel shown after the error differs.
TEST_F(SettingsPanels, AMissingLogFolderIsReportedZeroedInMemoryAndNotWritten) {
    int rebuilt = 0;
    host.log_folder_saved = [&] { ++rebuilt; };
    for (const bool keeps_panel : {false, true}) {
        SCOPED_TRACE(keeps_panel ? "launcher form" : "engine form");
        host.log_error_keeps_panel = keeps_panel;
        // Set again in every pass, so that the zeroed folder found afterwards is the work of this
        // Save and not of the one before.
        set_text(field_span(record, config::kLogFolder), "/old/logs", '\0');
        std::vector<sc::Step> steps{sc::panel("FTPSPECS").press(pn::kSpecsMenuLogfile),
                                    sc::panel("FTPLOGP").set(1, "/no/such/folder").press("&Save"),
                                    sc::panel("FTPERROR").expect(1, "Logfile Folder is not Valid!").press(1)};
        // Only the launcher form shows FTPLOGP a second time, with the refused folder still typed
        // in, and needs an Exit to leave. In the engine form the next panel is already FTPSPECS.
        if (keeps_panel) steps.push_back(sc::panel("FTPLOGP").expect(1, "/no/such/folder").press("&Exit"));
        steps.push_back(sc::panel("FTPSPECS").press(pn::kSpecsExit));
        run(steps, [&] { settings::run_file_settings(panels, host); });
        EXPECT_TRUE(is_all_nul(field_view(record, config::kLogFolder)));
        EXPECT_FALSE(std::filesystem::exists(dir / "VELXFR.CFG"));
        EXPECT_EQ(rebuilt, 0);
    }
}

TEST_F(SettingsPanels, EmailIsLoadedFromTheRecordAtEveryOpening) {
    set_text(field_span(record, config::kPrimaryEmail), "first@agency.example");
    // A value that differs from the record, so the first showing proves that run_email overwrites
    // what the panel held.
    email.fields().set(1, "stale@agency.example");
    run({sc::panel("FTPSPECS").press(pn::kSpecsMenuEmail),
         sc::panel("FTPEMAIL").expect(1, "first@agency.example").set(2, "second@agency.example").press("&Cancel"),
         sc::panel("FTPSPECS").press(pn::kSpecsMenuEmail),
         sc::panel("FTPEMAIL").set(2, "kept@agency.example").press("&Save"),
         sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    const auto shown = shows("FTPEMAIL");
    ASSERT_EQ(shown.size(), 2u);
    // The second opening reloads from the record, where the second contact is still blank because
    // the first opening ended in Cancel.
    EXPECT_EQ(shown[1]->field(2), "");  // the cancelled edit is gone
    EXPECT_EQ(text_of(record, config::kSecondaryEmail), padded("kept@agency.example", 40, ' '));
    EXPECT_EQ(saved(), as_string(record));
}

// A Save that cannot reach the file says so; the edit holds for the run.
TEST_F(SettingsPanels, ASaveThatCannotBeWrittenIsShown) {
    // The file must exist before it can be made read-only. It holds the old record, which the last
    // check compares against.
    ASSERT_TRUE(write_file(dir / "VELXFR.CFG", as_string(record)));
    ASSERT_EQ(::chmod((dir / "VELXFR.CFG").c_str(), 0444), 0);
    run({sc::panel("FTPSPECS").press(pn::kSpecsMenuEmail),
         sc::panel("FTPEMAIL").set(1, "new@agency.example").press("&Save"),
         sc::panel("FTPERROR").expect(1, "could not be saved").expect(1, "read-only").press("&Ok"),
         sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    // Memory and file part ways here: save_email changed the record before the write failed, and
    // the file keeps its blank contact.
    EXPECT_EQ(text_of(record, config::kPrimaryEmail), padded("new@agency.example", 40, ' '));
    EXPECT_TRUE(is_all_blank(field_view(config::View(saved().data(), config::kSize), config::kPrimaryEmail)));
}

// Cancel comes first, while there is no file yet, so that its absence can be checked; the Save
// follows on the same panels.
TEST_F(SettingsPanels, ConnectionSaveWritesHostPortAndSslAndCancelWritesNothing) {
    run({sc::panel("FTPSPECS").press(pn::kSpecsMenuConnection),
         sc::panel("FTP-IP").set(1, "ftp.vel.example").press("&Cancel"), sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    EXPECT_FALSE(std::filesystem::exists(dir / "VELXFR.CFG"));

    // Replaces the host left over from the cancelled run, then sets the port and ticks the SSL
    // box, so each of the three fields changes.
    run({sc::panel("FTPSPECS").press(pn::kSpecsMenuConnection),
         sc::panel("FTP-IP").set(1, "127.0.0.1").set(2, "0021").tick(3).press("&Save"),
         sc::panel("FTPSPECS").press(pn::kSpecsExit)},
        [&] { settings::run_file_settings(panels, host); });
    config::Record expected = record;
    // The host is filled up with blanks to 30, since save_connection does no NUL trimming; the
    // port fills its four characters exactly.
    EXPECT_EQ(text_of(record, config::kHostName), padded("127.0.0.1", 30, ' '));
    EXPECT_EQ(text_of(record, config::kPort), "0021");
    EXPECT_EQ(text_of(record, config::kSslFlag), "1");
    EXPECT_EQ(saved(), as_string(expected));
}

}  // namespace
}  // namespace velxfr::test
