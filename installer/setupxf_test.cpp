// SETUPXF in temporary trees: a distribution folder and an installation
// folder per test, FTPINMAP and its messages answered by scripted steps.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "installer/config_conversion.h"
#include "installer/copy_step.h"
#include "installer/install_folder.h"
#include "installer/setupxf.h"
#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "velos/staged_file.h"
#include "velpanels/script.h"

namespace velxfr::installer {
namespace {

namespace fs = std::filesystem;
namespace sc = gs::script;
using test::read_file;
using test::TempDir;
using test::write_file;

// ---- the folder field ---------------------------------------------------------

struct Proposal {
    // Also becomes the end of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> arguments;
    std::string field;
    // googletest finds this by argument-dependent lookup and prints the name instead of the
    // object's raw bytes.
    friend void PrintTo(const Proposal& p, std::ostream* os) { *os << p.name; }
};

class ProposedFolder : public ::testing::TestWithParam<Proposal> {};

TEST_P(ProposedFolder, FromTheCommandTailOrTheDefault) {
    EXPECT_EQ(proposed_folder(GetParam().arguments, "/home/u/VELXFR"), GetParam().field);
}

// The blanks case joins to four blanks (two, the joining one, one), which counts as empty. The
// last case is 121 characters long and is cut to the slash and 99 letters.
INSTANTIATE_TEST_SUITE_P(
    Tails, ProposedFolder,
    ::testing::Values(Proposal{"none", {}, "/home/u/VELXFR"}, Proposal{"blanks", {"  ", " "}, "/home/u/VELXFR"},
                      Proposal{"folder", {"/opt/apps/xfer"}, "/opt/apps/xfer"},
                      Proposal{"two_words", {"/srv/My", "Apps"}, "/srv/My Apps"},
                      Proposal{"cut_at_100", {"/" + std::string(120, 'a')}, "/" + std::string(99, 'a')}),
    [](const ::testing::TestParamInfo<Proposal>& p) { return std::string(p.param.name); });

TEST(DefaultFolder, IsVelxfrInTheHomeFolder) {
    // A fixed HOME makes the result independent of the account that runs the test.
    test::EnvGuard home("HOME", "/home/agency");
    EXPECT_EQ(default_install_folder(), "/home/agency/VELXFR");
}

TEST(FolderField, UsedUpToItsFirstBlank) {
    EXPECT_EQ(folder_path("/srv/My Apps"), "/srv/My");
    // The path is the first 7 characters; the rest, " Apps", holds more than blanks, so the user
    // would have to be told. In "/srv/apps" the rest is empty.
    EXPECT_TRUE(cut_at_blank("/srv/My Apps"));
    EXPECT_EQ(folder_path("/srv/apps"), "/srv/apps");
    EXPECT_FALSE(cut_at_blank("/srv/apps"));
}

TEST(CopyRules, ProtectedNamesAreFoundInsideUpperCasedNames) {
    EXPECT_EQ(copy_rule("SETUPXF"), CopyRule::skip);
    EXPECT_EQ(copy_rule("VELXFR.CFG"), CopyRule::keep);
    EXPECT_EQ(copy_rule("velxfr-h.log"), CopyRule::keep);
    // Found because the protected name may stand anywhere in the file name; an exact comparison
    // would give replace here.
    EXPECT_EQ(copy_rule("VELXFR.CFG.BAK"), CopyRule::keep);
    EXPECT_EQ(copy_rule("VELXFR.SO"), CopyRule::replace);
    EXPECT_EQ(copy_rule("libvelftp.so"), CopyRule::replace);
}

// ---- the configuration conversion --------------------------------------------

config::Record earlier_layout() {
    // Type 1, type 4 and the type-2 mark are set to earlier values. The provider ID is outside the
    // conversion table and shows that other settings survive.
    config::Record r = config::default_record();
    set_text(field_span(r, config::description_field(1)), "Case");
    set_text(field_span(r, config::description_field(4)), "FFS BILL");
    set_text(field_span(r, config::spec_field(2, config::kUploadServerName)), "'VEL.QMRTS1DS.@.#'");
    set_text(field_span(r, config::spec_field(4, config::kUploadName)), "BILL.DAT");
    set_text(field_span(r, config::kProviderId), "PR012345");
    return r;
}

TEST(ConfigConversion, RewritesTheFieldsOfTheTableAndNothingElse) {
    const config::Record before = earlier_layout();
    config::Record after = before;
    ASSERT_TRUE(needs_conversion(after));
    convert(after);
    const std::string a(after.data(), after.size());
    // Offsets count from 0 while the table's asserted positions count from 1: position 301 is
    // offset 300 here. Each text is padded to its field's width, here 11 + 19 = 30.
    EXPECT_EQ(a.substr(0, 30), "Demographic" + std::string(19, ' '));
    EXPECT_EQ(a.substr(60, 30), "OMT Pharmacy" + std::string(18, ' '));
    // The description and record length of type 4 are filled with NULs, its other fields with
    // blanks, as the pad column of the table says.
    EXPECT_EQ(a.substr(90, 30), std::string(30, '\0'));
    // The server name takes 18 + 22 = 40 characters and the record length follows it directly, so
    // one comparison of 44 covers both fields.
    EXPECT_EQ(a.substr(300, 44), "'VEL.QMRTS1DD.@.#'" + std::string(22, ' ') + "1354");
    EXPECT_EQ(a.substr(948, 44), "'VEL.QMRTSOMT.@.#'" + std::string(22, ' ') + "0248");
    EXPECT_EQ(a.substr(1112, 40), "'VEL.QMRTSPTR.@'" + std::string(24, ' '));
    EXPECT_EQ(a.substr(1152, 160), std::string(160, ' '));
    EXPECT_EQ(a.substr(1312, 4), std::string(4, '\0'));
    // Every other byte as it was.
    std::vector<std::pair<std::size_t, std::size_t>> changed{{0, 30},   {60, 60},   {300, 44},
                                                             {948, 44}, {1112, 40}, {1152, 164}};
    // Both copies get the same filler over the converted ranges, so the comparison below sees just
    // the bytes the conversion must not touch. The range at 60 spans the descriptions of types 3
    // and 4.
    config::Record masked_before = before, masked_after = after;
    for (const auto& [offset, width] : changed)
        for (std::size_t i = offset; i < offset + width; ++i) masked_before[i] = masked_after[i] = '#';
    EXPECT_EQ(masked_before, masked_after);
    // The mark is still in the type-2 name; the answer is false because converting again would
    // change nothing.
    EXPECT_FALSE(needs_conversion(after));
}

TEST(ConfigConversion, TheMarkMayFollowTheServerNameUpToTheFirstNul) {
    config::Record r = config::default_record();
    // Past the 40 characters of the field, before the first NUL.
    set_text(field_span(r, config::spec_field(2, config::kRecordLength)), "QMRT");
    // The two fields now spell QMRTS1DS across their border, yet it must not be found: the default
    // type-2 server name holds a NUL, and the searched text ends there.
    set_text(field_span(r, config::spec_field(2, config::kDownloadFolder)), "S1DS", '\0');
    EXPECT_FALSE(needs_conversion(r));
    // Filling all 40 characters removes that NUL. The text now runs on through QMR, TS1D and S, so
    // the mark is found across three fields.
    set_text(field_span(r, config::spec_field(2, config::kUploadServerName)), std::string(37, 'x') + "QMR");
    set_text(field_span(r, config::spec_field(2, config::kRecordLength)), "TS1D");
    set_text(field_span(r, config::spec_field(2, config::kDownloadFolder)), "S", '\0');
    EXPECT_TRUE(needs_conversion(r));
}

// ---- whole installations -----------------------------------------------------------

constexpr std::uint16_t kOk = gs::kReplyOk;
std::string as_text(const config::Record& r) {
    // The size is passed because a record holds NULs; built from the pointer alone, the string
    // would stop at the first.
    return std::string(r.data(), r.size());
}

// Each test gets a fresh distribution folder and a target that does not exist yet. A test prepares
// the target, plays the panel steps through install or run, then looks at the files and at the
// messages recorded.
class Install : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dist);
        write(dist / "VELXFR.SO", "engine 2");
        write(dist / "libvelftp.so", "ftp library 2");
        write(dist / kLongName, "a 31-character name");
        write(dist / "SETUPXF", "the installer");
        write(dist / "VELXFR.CFG", as_text(config::default_record()));
        write(dist / "VELXFR-H.LOG", "");
        write(dist / "VELXFR.CFG.BAK", "distribution backup");
        // A folder inside the distribution, to show that the copy takes files only and does not
        // descend.
        fs::create_directory(dist / "docs");
        write(dist / "docs" / "README", "not installed");
        // Gives the library an execute bit, so that a test can see whether the copy carries the
        // mode over.
        fs::permissions(dist / "VELXFR.SO", fs::perms(0755));
    }
    // ASSERT_TRUE returns from the function it stands in, which must be void. A failed write is
    // reported, but the calling test runs on.
    static void write(const fs::path& file, const std::string& content) { ASSERT_TRUE(write_file(file, content)); }
    // The placeholder keeps a missing file apart from an empty one, such as the distributed
    // VELXFR-H.LOG.
    std::string installed(const std::string& name) const { return read_file(target / name).value_or("<missing>"); }

    // FTPINMAP showing `field`, Install pressed, then `after`, then Exit.
    void install(std::vector<sc::Step> after, const std::string& field = {}) {
        // An empty field argument stands for the target folder, so a test that wants an
        // empty-looking field has to pass a blank.
        std::vector<sc::Step> steps{sc::panel("FTPINMAP").set(1, field.empty() ? target.string() : field).press(2)};
        steps.insert(steps.end(), after.begin(), after.end());
        // The panel is shown again after every Install, whether it completed or was refused, so
        // the script has to end with a step that leaves the loop.
        steps.push_back(sc::panel("FTPINMAP").press("&Exit"));
        run(std::move(steps));
    }
    void run(std::vector<sc::Step> steps, const std::string& proposed = "/nowhere") {
        sc::Session panels(std::move(steps));
        // Setup keeps a reference to the options; this temporary lives until the call returns,
        // which is long enough.
        run_setup({dist.string(), proposed});
        EXPECT_FALSE(panels.failed()) << panels.error() << "\n" << panels.transcript();
        // A step left over means that a panel or message the test expected never came up.
        EXPECT_EQ(panels.steps_left(), 0u) << panels.transcript();
        // Kept for messages() once the session is gone. Each run replaces it, so a test with
        // several runs sees the messages of the last.
        record = panels.record();
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const sc::Entry& e : record)
            if (e.kind == sc::EntryKind::message) out.push_back(e.style + " " + e.text);
        return out;
    }
    static sc::Step complete() {
        // The text given is only a part of the message, which goes on with the shortcut hint and
        // the folder.
        return sc::message(gs::Reply::ok).with_style("00").with_text("Installation Complete...");
    }

    static constexpr const char* kLongName = "velxfr_panels_qt_backend_v2.so1";
    // Must stay ahead of dist and target: members are initialized in the order of their
    // declaration, and both paths are built from root.
    TempDir root{"setupxf"};
    fs::path dist = root / "dist";
    fs::path target = root / "VELXFR";
    std::vector<sc::Entry> record;
};

TEST_F(Install, IntoANewFolderCopiesEveryFileButTheInstallerUnderItsOwnName) {
    // Keeps the constant in step with the content written for it, should the name be edited.
    static_assert(std::char_traits<char>::length(kLongName) == 31);
    install(
        {sc::message(gs::Reply::ok).with_style("22").with_text("The Installation Folder does not exist!"), complete()});
    EXPECT_EQ(installed("VELXFR.SO"), "engine 2");
    EXPECT_EQ(installed("libvelftp.so"), "ftp library 2");
    EXPECT_EQ(installed(kLongName), "a 31-character name");
    EXPECT_EQ(installed("VELXFR.CFG.BAK"), "distribution backup");
    EXPECT_FALSE(fs::exists(target / "SETUPXF"));
    EXPECT_FALSE(fs::exists(target / "docs"));
    // The mask leaves only the owner's execute bit, so the umask's effect on the other bits does
    // not matter.
    EXPECT_EQ(fs::status(target / "VELXFR.SO").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "22 The Installation Folder does not exist!\r\n\nCreate " + target.string());
    // Expects the whole path, which holds as long as the temporary folder's path with /VELXFR
    // added is at most 36 characters.
    EXPECT_EQ(shown[1], "00 Installation Complete...\r\n\r\nCreate a shortcut to \"XFRMENU\" located\r\nin folder - " +
                            target.string());
}

TEST_F(Install, TheCompletionMessageShowsAtMost36CharactersOfTheFolder) {
    // The last part alone has 50 characters, so the path passes the limit wherever the temporary
    // folder lies. It is set before install, which reads target for the field.
    target = root / "a-folder-name-that-runs-well-past-forty-characters";
    // Makes sure there is something to cut; with a short path the expectation below would hold
    // without any cut.
    ASSERT_GT(target.string().size(), 40u);
    install(
        {sc::message(gs::Reply::ok).with_style("22").with_text("The Installation Folder does not exist!"), complete()});
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "00 Installation Complete...\r\n\r\nCreate a shortcut to \"XFRMENU\" located\r\nin folder - " +
                            target.string().substr(0, 36));
}

TEST_F(Install, OverAnEarlierInstallationKeepsSettingsHistoryAndTheirBackups) {
    fs::create_directory(target);
    config::Record own = config::default_record();
    // The distributed VELXFR.CFG is the plain default record, so this provider ID tells which of
    // the two files is there afterwards.
    set_text(field_span(own, config::kProviderId), "PR999999");
    write(target / "VELXFR.CFG", as_text(own));
    write(target / "VELXFR-H.LOG", "the agency's history\r\n");
    write(target / "VELXFR.CFG.BAK", "the agency's backup");
    write(target / "VELXFR.SO", "engine 1");
    // Only the completion is scripted: a protected file that already exists is passed over without
    // a message, unlike other copy failures.
    install({complete()});
    EXPECT_EQ(installed("VELXFR.CFG"), as_text(own));
    EXPECT_EQ(installed("VELXFR-H.LOG"), "the agency's history\r\n");
    EXPECT_EQ(installed("VELXFR.CFG.BAK"), "the agency's backup");
    EXPECT_EQ(installed("VELXFR.SO"), "engine 2");
    EXPECT_EQ(messages().size(), 1u);  // the folder exists: no question
}

// The pid of a process that has ended.
long dead_pid() {
    const pid_t child = ::fork();
    // _exit leaves the child at once, without running exit handlers or flushing output buffers
    // inherited from the test process.
    if (child == 0) ::_exit(0);
    // The wait is needed: until it is collected, an ended child still holds its pid as a zombie
    // and would not count as gone.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(Install, TakesAwayWhatACrashedCopyLeftBehind) {
    fs::create_directory(target);
    velos::StagedName own;
    // Takes the program part from a staged name made by this very process, so that the forged
    // leftover below differs from a real one only in its dead owner.
    ASSERT_TRUE(velos::parse_staged_name(velos::staged_name("VELXFR.SO"), own));
    const std::string crashed = ".VELXFR.SO." + own.program + "." + std::to_string(dead_pid()) + ".part";
    write(target / crashed, "half an engine");
    // Hidden and temporary by its look, but not named in the staged form, so the cleanup has to
    // leave it.
    write(target / ".notes.tmp", "the agency's own");
    install({complete()});
    EXPECT_FALSE(fs::exists(target / crashed));
    EXPECT_TRUE(fs::exists(target / ".notes.tmp"));
    EXPECT_EQ(installed("VELXFR.SO"), "engine 2");
}

TEST_F(Install, ConvertsAnEarlierConfigurationOnceAndNotTwice) {
    fs::create_directory(target);
    write(target / "VELXFR.CFG", as_text(earlier_layout()));
    config::Record converted = earlier_layout();
    convert(converted);
    // Install is pressed twice in one session; the field keeps its value, so the second panel step
    // does not set it. The second pass meets the converted file, and button 3 leaves.
    run({sc::panel("FTPINMAP").set(1, target.string()).press(2), complete(), sc::panel("FTPINMAP").press(2), complete(),
         sc::panel("FTPINMAP").press(3)});
    EXPECT_EQ(installed("VELXFR.CFG"), as_text(converted));

    // A converted file is left alone, byte for byte and file for file.
    const auto inode = [this] {
        // The inode shows a rewrite even when the content is the same: the configuration is
        // written to a temporary file that takes its place, which gives the name a new inode.
        struct stat st {};
        return ::stat((target / "VELXFR.CFG").c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    run({sc::panel("FTPINMAP").set(1, target.string()).press(2), complete(), sc::panel("FTPINMAP").press(3)});
    EXPECT_EQ(inode(), before);
}

struct CopyFailure {
    const char* name;
    gs::Reply reply;
    // Whether the installation goes on to its completion message after this reply.
    bool completes;
    friend void PrintTo(const CopyFailure& c, std::ostream* os) { *os << c.name; }
};

// Install already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FailedCopy : public Install, public ::testing::WithParamInterface<CopyFailure> {};

TEST_P(FailedCopy, AsksWhetherToGoOn) {
    fs::create_directory(target);
    // An earlier configuration shows whether the conversion ran, since that step comes only after
    // a copy that was not cancelled.
    write(target / "VELXFR.CFG", as_text(earlier_layout()));
    write(target / "VELXFR.SO", "engine 1");
    fs::permissions(target / "VELXFR.SO", fs::perms::owner_read);  // read-only: the copy is refused
    std::vector<sc::Step> after{
        sc::message(GetParam().reply).with_style("12").with_text("Error Copying " + (dist / "VELXFR.SO").string())};
    if (GetParam().completes) after.push_back(complete());
    install(after);
    EXPECT_EQ(installed("VELXFR.SO"), "engine 1");
    // Files before the failure in name order are in place; after a Cancel
    // nothing after it is copied and the configuration is not converted.
    EXPECT_EQ(installed("VELXFR-H.LOG").empty(), true);
    // In byte order '-' comes before '.', and capitals before small letters: VELXFR-H.LOG is
    // copied before VELXFR.SO fails, and this name would come after it.
    EXPECT_EQ(fs::exists(target / kLongName), GetParam().completes);
    // The file still equals the earlier layout exactly when the user cancelled; after Ok it has
    // been converted.
    EXPECT_EQ(installed("VELXFR.CFG") == as_text(earlier_layout()), !GetParam().completes);
    EXPECT_EQ(messages().size(), GetParam().completes ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Replies, FailedCopy,
                         ::testing::Values(CopyFailure{"Ok_goes_on", gs::Reply::ok, true},
                                           CopyFailure{"Cancel_stops", gs::Reply::cancel, false}),
                         [](const ::testing::TestParamInfo<CopyFailure>& p) { return std::string(p.param.name); });

TEST_F(Install, AFolderWithABlankIsTakenUpToTheBlankAfterTheUserIsTold) {
    const fs::path cut = root / "My";
    // Two questions in a row: Ok to the cut leads on to the folder check, which asks about the
    // shortened path because that does not exist either.
    install({sc::message(gs::Reply::ok).with_style("22").with_text("may not contain blanks"),
             sc::message(gs::Reply::ok).with_text("Create " + cut.string()), complete()},
            (root / "My Apps").string());
    EXPECT_EQ(read_file(cut / "VELXFR.SO"), "engine 2");
    EXPECT_FALSE(fs::exists(root / "My Apps"));
}

TEST_F(Install, RefusalsLeaveEverythingAsItWas) {
    install({sc::message(gs::Reply::cancel).with_text("may not contain blanks")}, (root / "My Apps").string());
    install({sc::message(gs::Reply::cancel).with_text("does not exist")});
    // One blank, not an empty string, which install would replace by the target. folder_path makes
    // it an empty path, and the message has no choice but Ok.
    install({sc::message(gs::Reply::ok).with_style("10").with_text("enter the Installation Folder")}, " ");
    // No target, no My and no "My Apps": each refusal came before a folder was created or a file
    // copied.
    EXPECT_EQ(root.names(), std::set<std::string>{"dist"});
}

TEST_F(Install, TheDownArrowPutsTheChosenFolderIntoTheField) {
    fs::create_directory(target);
    // The first choice replaces the proposed folder and the cancelled dialog leaves the field as
    // it was. The target exists, so Install asks nothing, and closing the panel ends the loop just
    // as Exit does.
    run({sc::panel("FTPINMAP").expect(1, "/proposed/folder").press("v"),
         sc::folder(target.string()).with_title("Please select the Folder where Software should be installed"),
         sc::panel("FTPINMAP").expect(1, target.string()).press("v"), sc::cancel_dialog(gs::DialogKind::folder),
         sc::panel("FTPINMAP").expect(1, target.string()).press(2), complete(), sc::panel("FTPINMAP").close()},
        "/proposed/folder");
    EXPECT_EQ(installed("VELXFR.SO"), "engine 2");
}

}  // namespace
}  // namespace velxfr::installer
