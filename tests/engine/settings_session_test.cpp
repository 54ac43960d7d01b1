// Whole engine calls through the settings: mode '8' and File Settings on
// FTPSCRN, each Save read back from VELXFR.CFG byte by byte, an Exit whose
// edit the same call's send uses, and the settings lock switched from the
// main panel by its key; the receive uses an exited edit as the send does.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shared/call_record.h"
#include "shared/config_record.h"
#include "tests/engine/engine_fixture.h"
#include "velpanels/script.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;
namespace sc = gs::script;
using sc::Step;

// Event numbers for press(). The kMain ones belong to FTPSCRN and the kSpecs ones to FTPSPECS; the
// same numbers serve to ask whether an event is disabled.
inline constexpr std::uint16_t kMainOk = 1, kMainExit = 2, kMainFileSettings = 3, kSpecsSave = 12, kSpecsExit = 13,
                               kSpecsLogfile = 17;

// Built from pointer and length, so NUL padding inside the record does not cut the comparison
// short.
std::string as_string(const config::Record& r) {
    return {r.data(), r.size()};
}
// The first step of the mode '8' tests: their config names a port where nothing listens, so this
// panel has to be answered before FTPSPECS appears.
Step connection_failure() {
    return sc::panel("FTPERROR").expect(1, "SSL Negotiation/Connection Failure!").press(1);
}
// A record as the engine holds it after reading it: normalised, the
// provider ID as the call gives it, so that a Save changes only what the
// panels changed.
config::Record settled(config::Record r, char selector) {
    // '1' stands for the partial lock and '0' for the full one. The record is a copy, and
    // normalise runs last so that it covers both changes.
    field_span(r, config::kRestrictedSelector)[0] = selector;
    // Has to be the provider ID the tests pass to make_call, or the saved record would differ in
    // this field.
    set_text(field_span(r, config::kProviderId), "VELP001");
    config::normalise(r);
    return r;
}

class SettingsCall : public EngineCall {};

TEST_F(SettingsCall, ModeEightSaveUnderThePartialLockWritesTheEditedBlock) {
    config::Record cfg = settled(config_for_port(unused_port()), '1');
    write_config(cfg);
    CallRecord call = make_call("VELP001", '8');
    // Fields 1 and 2 are the upload folder and name of type 1, and 33 is the download folder of
    // type 5. The same three edits are made to cfg below to give the expected file.
    run(call,
        {connection_failure(),
         sc::panel("FTPSPECS").set(1, "/agency/case").set(2, "CASE.DAT").set(33, "/agency/voucher").press(kSpecsSave)});
    // The padding counts because the files are compared byte by byte: folders are filled with
    // NULs, the name with the default padding.
    set_text(field_span(cfg, config::spec_field(1, config::kUploadFolder)), "/agency/case", '\0');
    set_text(field_span(cfg, config::spec_field(1, config::kUploadName)), "CASE.DAT");
    set_text(field_span(cfg, config::spec_field(5, config::kDownloadFolder)), "/agency/voucher", '\0');
    EXPECT_EQ(saved_config(), as_string(cfg));
    const auto specs = waits("FTPSPECS");
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_TRUE(specs[0].is_protected(3));   // server names stay locked
    EXPECT_FALSE(specs[0].is_protected(1));  // PC folders do not
    EXPECT_TRUE(specs[0].is_disabled(16));
}

TEST_F(SettingsCall, LogfileSaveWithAnEmptyFolderPutsTheLogsBackInTheCurrentDirectory) {
    // Must exist before the call, which starts with this folder as its log folder.
    fs::create_directory(dir / "logs");
    config::Record cfg = settled(config_for_port(unused_port()), '1');
    set_text(field_span(cfg, config::kLogFolder), (dir / "logs").string(), '\0');
    write_config(cfg);
    CallRecord call = make_call("VELP001", '8');
    fs::remove(dir / "VELXFR-H.LOG");
    // FTPSPECS is left by Exit, not Save, so the emptied folder can only reach the file through
    // the &Save on FTPLOGP.
    run(call, {connection_failure(), sc::panel("FTPSPECS").press(kSpecsLogfile),
               sc::panel("FTPLOGP").set(1, "").press("&Save"), sc::panel("FTPSPECS").press(kSpecsExit)});
    // An empty folder is saved as NULs over the whole field.
    fill(field_span(cfg, config::kLogFolder), '\0');
    EXPECT_EQ(saved_config(), as_string(cfg));
    EXPECT_TRUE(fs::exists(dir / "FTPLOG.CSV"));  // made where the logs now go
    // Made while the old folder was still in use; the change of folder leaves it there.
    EXPECT_TRUE(fs::exists(dir / "logs" / "FTPLOG.CSV"));
}

TEST_F(SettingsCall, LogfileSaveWithAMissingFolderIsRefusedAndTheFileKept) {
    config::Record cfg = settled(config_for_port(unused_port()), '1');
    write_config(cfg);
    CallRecord call = make_call("VELP001", '8');
    // After the error the script goes on at FTPSPECS, so the refusal also closes FTPLOGP instead
    // of asking for the folder again.
    run(call, {connection_failure(), sc::panel("FTPSPECS").press(kSpecsLogfile),
               sc::panel("FTPLOGP").set(1, (dir / "missing").string()).press("&Save"),
               sc::panel("FTPERROR").expect(1, "Logfile Folder is not Valid!").press(1),
               sc::panel("FTPSPECS").press(kSpecsExit)});
    EXPECT_EQ(saved_config(), as_string(cfg));
    // A missing folder is refused, not created.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

class SettingsWithServer : public EngineWithServer {};

TEST_F(SettingsWithServer, AnExitedFolderEditIsUsedByTheSendWhichSavesOnlyItsOwnFields) {
    cfg = settled(cfg, '1');
    // This folder is never created, so the send can succeed only with the one typed into the
    // panel.
    set_text(field_span(cfg, config::spec_field(1, config::kUploadFolder)), (dir / "old").string(), '\0');
    set_text(field_span(cfg, config::spec_field(1, config::kUploadName)), "CASE.DAT");
    set_text(field_span(cfg, config::spec_field(1, config::kRecordLength)), "0000");
    set_text(field_span(cfg, config::spec_field(1, config::kUploadServerName)), "'VELP.CASE.@.#'");
    set_text(field_span(cfg, config::kTransactionNumber), "000000042");
    // With the user ID stored, the logon step below has to fill in only the password, field 2.
    set_text(field_span(cfg, config::kUserId), "VELP001", '\0');
    write_config(cfg);
    fs::create_directory(dir / "new");
    ASSERT_TRUE(write_file(dir / "new" / "CASE.DAT", "case data\r\n"));
    CallRecord call = make_call("VELP001", '1', {{1, 0}});
    // The order matters: the edit is left with Exit before the main panel's Ok starts the send, so
    // the new folder lives only in this call's working settings.
    run(call, {sc::panel("FTPLOGON").set(2, "SECRET1").press("&Ok"), sc::panel("FTPSCRN").press(kMainFileSettings),
               sc::panel("FTPSPECS").set(1, (dir / "new").string()).press(kSpecsExit),
               sc::panel("FTPSCRN").press(kMainOk), sc::panel("FTPSCRN").press(kMainExit)});
    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    // A successful send moves the number from 42 to 43. The whole record is compared, so this must
    // be the only field it writes, and the unsaved folder edit must not slip in with it.
    set_text(field_span(cfg, config::kTransactionNumber), "000000043");
    EXPECT_EQ(saved_config(), as_string(cfg));  // the old folder, the next number
}

TEST_F(SettingsWithServer, AnExitedDownloadFolderEditIsUsedByTheReceiveAndNotSaved) {
    cfg = settled(cfg, '1');
    // Both folders exist, so the old one would be just as usable, and only the place where the
    // file lands tells which setting was used.
    fs::create_directory(dir / "old");
    fs::create_directory(dir / "new");
    set_text(field_span(cfg, config::spec_field(1, config::kDownloadFolder)), (dir / "old").string(), '\0');
    set_text(field_span(cfg, config::spec_field(1, config::kDownloadName)), "CASE.RES");
    // "@" becomes the provider ID of the call, here VELP001, which gives the name of the file put
    // on the server below.
    set_text(field_span(cfg, config::spec_field(1, config::kDownloadServerName)), "'VELR.CASE.@'");
    field_span(cfg, config::kVerifyFiles)[0] = '0';
    set_text(field_span(cfg, config::kTransactionNumber), "000000042");
    set_text(field_span(cfg, config::kUserId), "VELP001", '\0');
    write_config(cfg);
    ASSERT_TRUE(write_file(sim->root() / "VELR.CASE.VELP001", "case results\r\n"));
    CallRecord call = make_call("VELP001", '2', {{1, 0}});
    // Field 5 is the download folder of type 1, where the send test edits field 1, the upload
    // folder.
    run(call, {sc::panel("FTPLOGON").set(2, "SECRET1").press("&Ok"), sc::panel("FTPSCRN").press(kMainFileSettings),
               sc::panel("FTPSPECS").set(5, (dir / "new").string()).press(kSpecsExit),
               sc::panel("FTPSCRN").press(kMainOk), sc::panel("FTPSCRN").press(kMainExit)});
    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(read_or_empty(dir / "new" / "CASE.RES"), "case results\r\n");
    EXPECT_FALSE(fs::exists(dir / "old" / "CASE.RES"));
    set_text(field_span(cfg, config::kTransactionNumber), "000000043");
    EXPECT_EQ(saved_config(), as_string(cfg));  // the old folder, the next number
}

TEST_F(SettingsWithServer, TheLockKeySwitchesTheFullLockOffAndOnAgain) {
    write_config(settled(cfg, '0'));
    // No entries are given, as the test needs only the panels. The stored record sets no user ID
    // here, so the logon step fills in both fields.
    CallRecord call = make_call("VELP001", '1');
    std::vector<Step> steps{sc::panel("FTPLOGON").set(1, "VELP001").set(2, "SECRET1").press("&Ok")};
    // Three visits to FTPSPECS with the key pressed after the first and the second: locked,
    // unlocked, locked again.
    for (int i = 0; i < 3; ++i) {
        steps.push_back(sc::panel("FTPSCRN").press(kMainFileSettings));
        steps.push_back(sc::panel("FTPSPECS").press(kSpecsExit));
        if (i < 2) steps.push_back(sc::panel("FTPSCRN").press("Ctrl+Shift+F12"));
    }
    steps.push_back(sc::panel("FTPSCRN").press(kMainExit));
    run(call, steps);
    const auto specs = waits("FTPSPECS");
    // Must hold before specs[0] to specs[2] are read, one for each visit.
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(specs[0].protected_fields.size(), 40u);  // all but the place holder
    EXPECT_TRUE(specs[0].is_disabled(kSpecsSave));
    EXPECT_TRUE(specs[1].protected_fields.empty());
    EXPECT_TRUE(specs[1].disabled_events.empty());
    // Compared with the first visit, so the second press has to bring back the same lock in full
    // and not just some of it.
    EXPECT_EQ(specs[2].protected_fields, specs[0].protected_fields);
    EXPECT_EQ(specs[2].disabled_events, specs[0].disabled_events);
}

}  // namespace
}  // namespace velxfr::test
