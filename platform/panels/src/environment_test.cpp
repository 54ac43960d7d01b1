// The back end chosen from the environment, seen from outside: a program
// driven by a steps file, its transcript, and the runs that cannot show
// panels at all. Each run is a child process with its own environment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

using velxfr::test::read_file;
using velxfr::test::TempDir;

// A run killed at the time limit comes back with these defaults: status -1 and both texts empty.
struct ChildRun {
    int status = -1;  // exit status, -1 when killed after the time limit
    std::string out;
    std::string err;
};

// Runs the example program with `env` added to a cleared display setting;
// a value of nullptr unsets the variable.
ChildRun run_demo(const TempDir& dir, const std::map<std::string, const char*>& env) {
    // The child's output goes to files in the test's folder, not to pipes, so it can write any
    // amount while the parent only waits.
    const std::string out_path = (dir / "stdout.txt").string();
    const std::string err_path = (dir / "stderr.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // With these five unset first, the session the tests run in cannot decide the back end; a
        // case sees only the variables it passes itself. The order matters, because `env` may set
        // the same names again.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VELXFR_PANELS", "VELXFR_PANELS_TRANSCRIPT"})
            unsetenv(name);
        // A null value leaves the variable unset, which differs from setting it to an empty
        // string.
        for (const auto& [name, value] : env)
            if (value) setenv(name.c_str(), value, 1);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        // Reading standard input gives end of file at once, so the program cannot stall on a
        // terminal.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execl(VELPANELS_DEMO, VELPANELS_DEMO, static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and the stdio buffers that
        // fork copied from the test process; the caller then sees status 127.
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // With WNOHANG, waitpid gives 0 while the child still runs, so the loop looks every 10 ms
    // until the child ends or 30 seconds have passed.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The second waitpid blocks until the killed child is reaped, so no zombie stays
            // behind. The output files are not read in this case.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit status and gives -1, the same value as a timeout.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file(out_path).value_or("");
    run.err = read_file(err_path).value_or("");
    return run;
}

// What the example program prints when every panel answers as closed.
constexpr const char* kEveryPanelClosed =
    "logon 8003 user= password-length=0\n"
    "question 8003\n"
    "folder cancelled \n"
    "main 8003\n";

bool has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

TEST(PanelsEnvironment, StepsFileDrivesTheProgramAndTheTranscriptShowsIt) {
    TempDir dir("velpanels");
    // The steps follow the order of the program's calls. The first LOGON step types three
    // characters where six are needed, so Ok is refused and the panel stays up. The second LOGON
    // step sets only the password: USER1 is still in field 1 from the step before, which is why
    // the program prints it.
    const auto steps = dir.write("steps.txt",
                                 "# the example program, answered from a file\n"
                                 "panel LOGON\n"
                                 "  set 1 USER1\n"
                                 "  set 2 abc\n"
                                 "  expect-refusal\n"
                                 "  press &Ok\n"
                                 "panel LOGON\n"
                                 "  set 2 sekret1\n"
                                 "  press &Ok\n"
                                 "message no style=24 text=\"go on? Really\"\n"
                                 "folder \"/data/my folder\" title=\"select a folder\"\n"
                                 "panel MAINPNL\n"
                                 "  expect 2 DisConnected\n"
                                 "  press 5\n"
                                 "panel MAINPNL\n"
                                 "  close\n");
    const std::string transcript = (dir / "transcript.txt").string();
    const std::string choice = "script:" + steps.string();
    const ChildRun run =
        run_demo(dir, {{"VELXFR_PANELS", choice.c_str()}, {"VELXFR_PANELS_TRANSCRIPT", transcript.c_str()}});
    EXPECT_EQ(run.status, 0) << run.err;
    // "sekret1" has 7 characters, and the reply "no" to style 24 gives 8059. Event 5 is not an
    // exit, so the main panel is shown once more, and closing it gives 8003 and ends the loop.
    EXPECT_EQ(run.out,
              "logon 1 user=USER1 password-length=7\n"
              "question 8059\n"
              "folder chosen /data/my folder\n"
              "main 5\n"
              "main 8003\n"
              "qt not loaded\n");  // a scripted run never loads the Qt back end
    EXPECT_EQ(run.err, "");
    const std::string t = read_file(transcript).value_or("");
    // The parts are looked for one by one, so this proves that they are present, not their order.
    for (const char* part :
         {"show NOMAIN function=1", "show MAINPNL function=1", "  field 2 \"DisConnected\"", "show LOGON function=0",
          "step 1 (line 2): panel LOGON", "  set 2 \"********\"", "refused event 1: \"Password must be at least 6",
          "message over MAINPNL style=24 \"Do you want to go on?\\r\\nReally?\"", "reply no event 8059",
          "dialog folder owner=MAINPNL", "chosen \"/data/my folder\"", "close NOMAIN", "end: every step was used"})
        EXPECT_TRUE(has(t, part)) << part << "\n" << t;
    // Both the accepted and the refused password have to stay out of the transcript.
    EXPECT_FALSE(has(t, "sekret1")) << t;
    EXPECT_FALSE(has(t, "\"abc\"")) << t;
}

TEST(PanelsEnvironment, WrongPanelEndsTheRunWithoutAHang) {
    TempDir dir("velpanels");
    // The first wait of the program is on LOGON, so step 1 already fails. Step 2 names LOGON but
    // is not tried, because a failed run takes no further steps.
    const auto steps = dir.write("steps.txt", "panel MAINPNL\n  press 1\npanel LOGON\n  press 2\n");
    const std::string transcript = (dir / "transcript.txt").string();
    const std::string choice = "script:" + steps.string();
    const ChildRun run =
        run_demo(dir, {{"VELXFR_PANELS", choice.c_str()}, {"VELXFR_PANELS_TRANSCRIPT", transcript.c_str()}});
    // The program returns 0 whatever the panels answer, so the failure shows on stderr and in the
    // transcript, not in the status.
    EXPECT_EQ(run.status, 0);
    // Everything after the mismatch answers as closed, so the program unwinds.
    EXPECT_EQ(run.out, std::string(kEveryPanelClosed) + "qt not loaded\n");
    EXPECT_TRUE(has(run.err,
                    "step 1 (line 1): panel MAINPNL was expected, but the program "
                    "showed panel LOGON"))
        << run.err;
    const std::string t = read_file(transcript).value_or("");
    EXPECT_TRUE(has(t, "error: step 1 (line 1): panel MAINPNL was expected")) << t;
    EXPECT_TRUE(has(t, "end: the run ended early")) << t;
}

TEST(PanelsEnvironment, UnusedStepsAreReportedAtTheEnd) {
    TempDir dir("velpanels");
    const auto steps = dir.write("steps.txt",
                                 "panel LOGON\n press 2\nmessage yes\nfolder cancel\n"
                                 "panel MAINPNL\n press 2\npanel MAINPNL\n press 2\n");
    const std::string choice = "script:" + steps.string();
    const ChildRun run = run_demo(dir, {{"VELXFR_PANELS", choice.c_str()}});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(has(run.err, "1 step left, the next is step 5 (line 7): panel MAINPNL")) << run.err;
}

TEST(PanelsEnvironment, RunsThatCannotShowPanelsSayWhyAndAnswerClose) {
    TempDir dir("velpanels");
    const auto bad_steps = dir.write("bad.txt", "panel LOGON\n  press 1\nsomething odd\n");
    // The table below keeps pointers into these strings, so they have to live as long as the loop.
    const std::string bad = "script:" + bad_steps.string();
    const std::string missing = "script:" + (dir / "missing.txt").string();
    struct Case {
        const char* what;
        const char* value;  // VELXFR_PANELS
        const char* part;   // in stderr
        bool loads_qt;
    };
    const Case cases[] = {
        {"no display, nothing chosen", nullptr, "no display", false},
        {"unknown choice", "paper", "VELXFR_PANELS=paper is not known", false},
        {"steps file with an error", bad.c_str(), "bad.txt: line 3: unknown keyword", false},
        {"missing steps file", missing.c_str(), "cannot be read", false},
        {"script without a file", "script:", "names no steps file", false},
        // Loads the Qt library when it is built, which then finds no display.
        {"qt without a display", "qt", "velpanels: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildRun run = run_demo(dir, {{"VELXFR_PANELS", c.value}});
        EXPECT_EQ(run.status, 0);
        // Finding the text at position 0 makes this a prefix test; the last line, about Qt, is
        // checked apart because it depends on the case.
        EXPECT_EQ(run.out.rfind(kEveryPanelClosed, 0), 0u) << run.out;
        if (!c.loads_qt) {
            EXPECT_TRUE(has(run.out, "qt not loaded")) << run.out;
        }
        EXPECT_TRUE(has(run.err, c.part)) << run.err;
    }
}

}  // namespace
