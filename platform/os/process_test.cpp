/*
 * Starts real child processes through run_and_wait, start_program and notepad_command and checks
 * what reached them and what came back. The children are mostly small shell scripts made by
 * recorder(), which leave their arguments in a RECORD file that the test reads afterwards, so
 * arguments are judged from the child's side. Exit codes start at -1, a value that no child here
 * returns, so a code that was not filled in shows. Programs that outlive the call are awaited by
 * polling with short_pause() under a bounded number of rounds.
 */
#include "velos/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "support/env_guard.h"
#include "support/in_directory.h"
#include "support/temp_dir.h"

namespace {

using velxfr::test::EnvGuard;
using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::write_file;

// A folder name built to break anything that would pass it through a shell.
const std::string kHostile = "it's a \"test\"; touch PWNED; $(touch PWNED2) `touch PWNED3` & x";

// Writes a script that records its arguments, one a line, into RECORD beside it.
std::string recorder(const std::string& folder, int exit_code = 0) {
    // The blank in the script's own name puts the program path to the same test as the arguments.
    const std::string path = folder + "/RECORD ARGS";
    write_file(path,
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/RECORD\"\nexit " +
                   std::to_string(exit_code) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// Ten milliseconds, the step of the polling loops below: 1000 rounds sleep about ten seconds
// before a test gives up.
void short_pause() {
    struct timespec ts {
        0, 10 * 1000 * 1000
    };
    ::nanosleep(&ts, nullptr);
}

TEST(Process, HostilePathsStayOneArgumentEach) {
    TempDir dir;
    const std::string folder = dir / kHostile;
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    const std::string program = recorder(folder, 3);
    const std::string log = folder + "/VELXFR-H.LOG";

    int code = -1;
    {
        velxfr::test::InDirectory cwd(dir.path());  // where a shell would have left its PWNED files
        ASSERT_TRUE(cwd.ok());
        ASSERT_TRUE(velos::run_and_wait({program, log, "two words", ""}, &code).ok());
    }
    EXPECT_EQ(code, 3);
    // One line for each argument after the program: the log path, "two words" kept as one, and the
    // empty argument as a bare newline. A dropped empty argument would leave only one newline at
    // the end.
    EXPECT_EQ(read_file(folder + "/RECORD"), log + "\ntwo words\n\n");
    EXPECT_EQ(dir.names(), (std::set<std::string>{kHostile}));  // nothing was run by a shell
}

TEST(Process, ProgramThatCannotStartIsAFailure) {
    TempDir dir;
    write_file(dir.file("NOTEXEC"), "#!/bin/sh\n");
    EXPECT_EQ(velos::run_and_wait({dir.file("MISSING")}).error(), ENOENT);
    // NOTEXEC exists but has no execute bit, so the error differs from that of the missing file.
    EXPECT_EQ(velos::run_and_wait({dir.file("NOTEXEC")}).error(), EACCES);
    EXPECT_EQ(velos::run_and_wait({}).error(), EINVAL);
    EXPECT_EQ(velos::start_program({dir.file("MISSING")}).error(), ENOENT);
}

TEST(Process, ChildGetsOnlyTheStandardStreams) {
    TempDir dir;
    write_file(dir.file("OPEN"), "x");
    const int fd = ::open((dir.file("OPEN")).c_str(), O_RDONLY);  // inheritable, as a careless open would be
    ASSERT_GE(fd, 0);
    // A fixed number lets the child's script name the descriptor. dup2 leaves close-on-exec off on
    // the copy, so a plain fork and exec would pass it on.
    ASSERT_EQ(::dup2(fd, 57), 57);
    int code = -1;
    ASSERT_TRUE(velos::run_and_wait({"/bin/sh", "-c", "test -e /proc/self/fd/57 && exit 9; exit 0"}, &code).ok());
    ::close(57);
    ::close(fd);
    EXPECT_EQ(code, 0);
}

TEST(Process, StartedProgramRunsOnAndIsReaped) {
    TempDir dir;
    const std::string program = recorder(dir.path());
    ASSERT_TRUE(velos::start_program({program, "manual.html"}).ok());
    // The script's redirection creates RECORD before printf fills it, so the loop waits for
    // content and not just for the file.
    for (int i = 0; i < 1000 && read_file(dir.file("RECORD")).value_or("").empty(); ++i) short_pause();
    EXPECT_EQ(read_file(dir.file("RECORD")), "manual.html\n");

    // Each later start reaps what has ended; peek (without reaping) until no
    // child of this process is left, zombie or not.
    bool none_left = false;
    for (int i = 0; i < 1000 && !none_left; ++i) {
        ASSERT_TRUE(velos::run_and_wait({"true"}).ok());
        siginfo_t info{};
        // WNOHANG gives 0 while children exist, ended or not, so only a failure with ECHILD proves
        // that none is left. WNOWAIT leaves a zombie in place for the code under test to reap.
        none_left = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
        if (!none_left) short_pause();
    }
    EXPECT_TRUE(none_left);
}

TEST(Process, WatchedStartGivesTheExitCodeOfAProgramThatEndsAtOnce) {
    int code = -1;
    // The 30 seconds are an upper bound; the call is expected back as soon as the child ends.
    ASSERT_TRUE(velos::start_program({"/bin/sh", "-c", "exit 3"}, std::chrono::seconds(30), code).ok());
    EXPECT_EQ(code, 3);

    // One still running when the watch ends is started, its code unknown.
    code = -1;
    ASSERT_TRUE(velos::start_program({"/bin/sh", "-c", "sleep 2"}, std::chrono::milliseconds(50), code).ok());
    EXPECT_EQ(code, -1);
}

TEST(Process, NotepadScriptHandsTheFileToTheViewer) {
    TempDir dir;
    const std::string viewer = recorder(dir.path());
    EnvGuard env("VELXFR_TEXT_VIEWER", viewer);
    const std::vector<std::string> command = velos::notepad_command(VELXFR_DIST_DIR, "-odd name.LOG");
    ASSERT_EQ(command.size(), 2u);
    EXPECT_EQ(command[0], std::string(VELXFR_DIST_DIR) + "/NOTEPAD.EXE");
    int code = -1;
    ASSERT_TRUE(velos::run_and_wait(command, &code).ok());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(dir.file("RECORD")), "./-odd name.LOG\n");  // never read as an option
}

TEST(Process, AssociatedProgram) {
    TempDir dir;
    write_file(dir.file("ftpmanual.html"), "<html></html>");
    const std::string opener = recorder(dir.path());
    std::string program;
    {
        EnvGuard env(velos::kOpenerEnv, opener);
        ASSERT_TRUE(velos::find_associated_program(dir.file("ftpmanual.html"), program).ok());
        EXPECT_EQ(program, opener);
        // A valid opener is not enough: the document has to exist too. The last check turns this
        // round, with a good document and a missing opener.
        EXPECT_EQ(velos::find_associated_program(dir.file("missing.html"), program).error(), ENOENT);
    }
    EnvGuard env(velos::kOpenerEnv, dir.file("no-such-opener"));
    EXPECT_EQ(velos::find_associated_program(dir.file("ftpmanual.html"), program).error(), ENOENT);
}

}  // namespace
