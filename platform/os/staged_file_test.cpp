// Staged file names and the clean-up of what killed processes left.
#include "velos/staged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.h"

namespace {

using velxfr::test::TempDir;
using Names = std::set<std::string>;

TEST(StagedName, ParsesOnlyTheExactForm) {
    struct Case {
        const char* name;
        const char* file;
        bool ok;
        const char* target;
        const char* program;
        long pid;
    };
    // In "no_program" the only dot before the pid is the leading one, and in "empty_target" the
    // program's dot is at index 1, so both lack a field. "bad_sequence" has a dash with no digits
    // after it.
    const Case cases[] = {
        {"plain", ".VELCASE.TRN.velxfr_gui.1234.part", true, "VELCASE.TRN", "velxfr_gui", 1234},
        {"sequence", ".CFG.prog.77-2.part", true, "CFG", "prog", 77},
        {"no_dot_start", "CFG.prog.77.part", false, "", "", 0},
        {"other_suffix", ".CFG.prog.77.tmp", false, "", "", 0},
        {"pid_not_digits", ".CFG.prog.7x.part", false, "", "", 0},
        {"no_program", ".CFG.77.part", false, "", "", 0},
        {"empty_target", "..prog.77.part", false, "", "", 0},
        {"bad_sequence", ".CFG.prog.77-.part", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        velos::StagedName n;
        ASSERT_EQ(velos::parse_staged_name(c.file, n), c.ok);
        // After a refusal the fields of n carry no promise, so they are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(n.target, c.target);
        EXPECT_EQ(n.program, c.program);
        EXPECT_EQ(n.pid, c.pid);
    }
}

TEST(StagedFile, NameTellsTheOwner) {
    TempDir dir;
    velos::StagedFile f;
    ASSERT_TRUE(f.open(dir.file("OUT.DAT")).ok());
    velos::StagedName n;
    ASSERT_TRUE(velos::parse_staged_name(std::filesystem::path(f.temp_path()).filename().string(), n));
    EXPECT_EQ(n.target, "OUT.DAT");
    EXPECT_EQ(n.pid, ::getpid());
    // The first file still holds the name without a sequence, so this open moves on to "-1".
    velos::StagedFile second;  // the same target twice at once
    ASSERT_TRUE(second.open(dir.file("OUT.DAT")).ok());
    EXPECT_NE(second.temp_path(), f.temp_path());
}

long dead_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    // Reaping matters: an unreaped child still answers kill(pid, 0) and would pass for a live
    // owner.
    waitpid(child, &status, 0);
    return child;
}

// Each file written here differs from a live one in a single respect, so a wrong count points to
// one of the checks in the clean-up.
TEST(StagedFile, RemovesOnlyStaleFilesOfTheForm) {
    TempDir dir;
    const std::string mine = velos::staged_name("LIVE");
    velos::StagedName own;
    // Parsing a name made by this process is how the test learns the program name that the
    // clean-up will compare with.
    ASSERT_TRUE(velos::parse_staged_name(mine, own));
    const std::string pid = std::to_string(::getpid());
    dir.write(mine, "live");
    dir.write(".DEAD." + own.program + "." + std::to_string(dead_pid()) + ".part", "dead");
    // The pid is alive, but the added "x" no longer matches that process's name.
    dir.write(".REUSED." + own.program + "x." + pid + ".part", "pid reused by another program");
    const auto old = dir.write(".OLD." + own.program + "." + pid + ".part", "written before this process started");
    // Pid and program both match here, so only the age, 400 days against a process just started,
    // makes the file stale.
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    dir.write("DATA.part", "not ours");
    dir.write(".DATA.tmp", "not ours");
    // The name parses and its owner is dead, so only the regular-file test keeps the folder.
    const std::string folder = ".DIR.x." + std::to_string(dead_pid()) + ".part";  // not a file
    std::filesystem::create_directory(dir / folder);

    // The three are .DEAD, .REUSED and .OLD.
    EXPECT_EQ(velos::remove_stale_staged_files(dir.path().string()), 3u);
    EXPECT_EQ(dir.names(), (Names{mine, "DATA.part", ".DATA.tmp", folder}));
}

}  // namespace
