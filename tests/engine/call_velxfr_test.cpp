// The engine called from another program, as the launcher and the bridge
// call it: call_velxfr binds VELXFR by its program name and calls it with a
// 37-byte record; the panels follow a steps file and leave a transcript.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shared/call_record.h"
#include "shared/config_record.h"
#include "support/child_process.h"
#include "tests/engine/engine_fixture.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;

TEST(EngineOutOfProcess, CallByProgramNameDrivenByAStepsFile) {
    // The account must match what the steps file types into FTPLOGON, or the scripted logon fails
    // and the later panels never fit the script.
    auto sim = start_velsim({"--user", "VELP01:SECRET1"});
    ASSERT_NE(sim, nullptr) << "velsim did not start";
    TempDir dir("engine-process");
    const config::Record cfg = config_for_port(sim->port());
    ASSERT_TRUE(write_file(dir / "VELXFR.CFG", std::string(cfg.data(), cfg.size())));
    // Gives Clear Log something to remove: the last check wants this file empty, which would prove
    // nothing had the file started out empty.
    ASSERT_TRUE(write_file(dir / "VELXFR-H.LOG", "an earlier transcript\r\n\r\n"));
    // The program finds VELXFR in its current directory.
    fs::create_symlink(fs::path(VELXFR_DIST_DIR) / "VELXFR.SO", dir / "VELXFR.SO");

    const fs::path steps = dir.write("steps.txt",
                                     "# log on in send mode, then clear the log\n"
                                     "panel FTPLOGON\n"
                                     "  set 1 VELP01\n"
                                     "  set 2 SECRET1\n"
                                     "  press &Ok\n"
                                     "panel FTPSCRN\n"
                                     "expect 1 \"Click OK to begin File Verification and Transfer...\"\n"
                                     "expect 4 Connected\n"
                                     "press 8\n"
                                     "message yes style=24 text=\"Transaction Logfile?\"\n"
                                     "panel FTPSCRN\n"
                                     "press 2\n");
    const fs::path transcript = dir / "transcript.txt";
    // The engine runs in a child process, so the script can't be handed over as an object. Both
    // variables go into this process's environment for the child to inherit, and are removed after
    // the call so that later tests here don't see them.
    ASSERT_EQ(::setenv("VELXFR_PANELS", ("script:" + steps.string()).c_str(), 1), 0);
    ASSERT_EQ(::setenv("VELXFR_PANELS_TRANSCRIPT", transcript.c_str(), 1), 0);

    // Entries 1 and 2 both name type 1. The engine is expected to keep the first and zero the
    // repeat, so types 1, 1, 3 come back as 1, 0, 3.
    CallRecord call = make_call("VELP01  ", '1', {{1, 0}, {1, 0}, {3, 0}});
    const fs::path record = dir.write("record.bin", std::string(call.data(), call.size()));
    EXPECT_EQ(run_program({CALL_VELXFR, dir.path().string(), record.string()}), 0);
    ::unsetenv("VELXFR_PANELS");
    ::unsetenv("VELXFR_PANELS_TRANSCRIPT");

    const std::string after = read_or_empty(record);
    // Stops the test on a short or missing record, because the view below reads a full record from
    // this buffer.
    ASSERT_EQ(after.size(), callrec::kSize);
    const callrec::View back(after.data(), callrec::kSize);
    // The two trailing blanks come back as NULs. The explicit length 8 is needed because a plain
    // literal would end at the first NUL.
    EXPECT_EQ(after.substr(0, 8), std::string("VELP01\0\0", 8));
    EXPECT_EQ(callrec::entry_type(back, 1), 1);
    EXPECT_EQ(callrec::entry_type(back, 2), 0);
    EXPECT_EQ(callrec::entry_type(back, 3), 3);
    // make_call() stored 12345 here, so a 0 shows that the engine wrote the field.
    EXPECT_EQ(callrec::overall_result(back), 0);

    const std::string shown = read_or_empty(transcript);
    EXPECT_NE(shown.find("FTPSCRN"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Transaction Logfile?"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("error"), std::string::npos) << shown;
    // The password typed on the logon panel is masked in the transcript.
    EXPECT_EQ(shown.find("SECRET1"), std::string::npos) << shown;
    // Eight asterisks stand for the seven characters of SECRET1, so the mask doesn't give the
    // password's length away.
    EXPECT_NE(shown.find("set 2 \"********\""), std::string::npos) << shown;
    EXPECT_EQ(read_or_empty(dir / "VELXFR-H.LOG"), "");
}

}  // namespace
}  // namespace velxfr::test
