// About and the manual: the version shown until the window closes, and the
// manual handed to the desktop's opener as one argument, or the notice
// when there is none.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "shared/panels/about_panel.h"
#include "shared/settings/about_manual.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "velpanels/script.h"

namespace velxfr::test {
namespace {

namespace sc = gs::script;

TEST(About, ShowsTheVersionUntilTheWindowIsClosed) {
    gs::Panel about(velxfr::panels::kFtpAbout);
    // The script plays the user: it expects version 2.60 in field 1 and then closes the window,
    // which lets the loop in show_about end.
    sc::Session session({sc::panel("FTPABOUT").expect(1, "2.60").close()});
    settings::show_about(about);
    EXPECT_FALSE(session.failed()) << session.error();
    // No step left over means the panel really was shown.
    EXPECT_EQ(session.steps_left(), 0u);
}

// Polls for a file the detached opener writes; bounded.
std::optional<std::string> wait_for(const std::filesystem::path& file) {
    // 200 tries of 25 ms give the opener about five seconds before the wait ends with nullopt.
    for (int i = 0; i < 200; ++i) {
        // The newline is the last character the opener prints, so a file that is only partly
        // written is not returned.
        if (auto text = read_file(file); text && !text->empty() && text->back() == '\n') return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return std::nullopt;
}

TEST(Manual, TheOpenerGetsTheManualPathAsOneArgument) {
    TempDir dir("manual");
    dir.write("ftpmanual.html", "<html></html>");
    const std::filesystem::path bin = dir / "bin";
    std::filesystem::create_directory(bin);
    const auto args = dir / "args.txt";
    dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" + args.string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    EnvGuard path("PATH", bin.string() + ":/usr/bin:/bin");
    EnvGuard opener("VELXFR_OPENER", nullptr);

    std::array<char, 120> manual{};
    const std::string given = dir.file("ftpmanual.html") + "; rm -rf x";
    std::copy(given.begin(), given.end(), manual.begin());
    EXPECT_EQ(settings::open_manual(dir.path().string(), manual), settings::ManualOutcome::started);
    EXPECT_EQ(wait_for(args).value_or("(nothing)"), "1|" + given + "\n");

    // Padded with blanks, as a record holds it: the blanks are no part of the path.
    std::filesystem::remove(args);
    std::fill(manual.begin(), manual.end(), ' ');
    std::copy(given.begin(), given.end(), manual.begin());
    EXPECT_EQ(settings::open_manual(dir.path().string(), manual), settings::ManualOutcome::started);
    EXPECT_EQ(wait_for(args).value_or("(nothing)"), "1|" + given + "\n");

    // A relative path starting with "-" is no option to the opener.
    std::filesystem::remove(args);
    manual.fill('\0');
    const std::string dash = "--help.html";
    std::copy(dash.begin(), dash.end(), manual.begin());
    EXPECT_EQ(settings::open_manual(dir.path().string(), manual), settings::ManualOutcome::started);
    EXPECT_EQ(wait_for(args).value_or("(nothing)"), "1|./--help.html\n");
}

TEST(Manual, APathOfBlanksOrNulsIsNoManual) {
    // The explicit length of 12 keeps the leading NUL, at which a plain literal would end. The
    // case of 120 blanks fills the array and leaves no NUL at all.
    const struct {
        const char* name;
        std::string field;  // padded to 120 with NULs
        bool empty;
    } cases[] = {{"all NUL", "", true},
                 {"all blanks", std::string(120, ' '), true},
                 {"blanks then NUL", "   ", true},
                 {"text after a NUL", std::string("\0/opt/m.html", 12), true},
                 {"a path", "/opt/velxfr/ftpmanual.html   ", false}};
    for (const auto& c : cases) {
        std::array<char, 120> manual{};
        std::copy(c.field.begin(), c.field.end(), manual.begin());
        EXPECT_EQ(settings::manual_path_empty(manual), c.empty) << c.name;
    }
}

TEST(Manual, NoOpenerOrNoManualFileGivesNoProgram) {
    TempDir dir("manual");
    // The test never creates this directory, so no opener can be found through PATH, and the
    // second call fails although the manual file now exists.
    EnvGuard path("PATH", dir.file("empty-bin"));
    EnvGuard opener("VELXFR_OPENER", nullptr);
    std::array<char, 120> manual{};
    EXPECT_EQ(settings::open_manual(dir.path().string(), manual), settings::ManualOutcome::no_program);
    dir.write("ftpmanual.html", "<html></html>");
    EXPECT_EQ(settings::open_manual(dir.path().string(), manual), settings::ManualOutcome::no_program);
}

// xdg-open on a desktop with no browser ends at once with status 3: Help
// must say so rather than do nothing.
TEST(Manual, AnOpenerThatFailsGivesNoProgram) {
    TempDir dir("manual");
    dir.write("ftpmanual.html", "<html></html>");
    const std::filesystem::path bin = dir / "bin";
    std::filesystem::create_directory(bin);
    dir.write("bin/xdg-open", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    EnvGuard path("PATH", bin.string() + ":/usr/bin:/bin");
    EnvGuard opener("VELXFR_OPENER", nullptr);
    std::array<char, 120> manual{};
    EXPECT_EQ(settings::open_manual(dir.path().string(), manual), settings::ManualOutcome::no_program);
}

}  // namespace
}  // namespace velxfr::test
