// Whether a process id names a running process.
#include "velos/process_id.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProcessId, TellsARunningProcessFromAnEndedOne) {
    EXPECT_EQ(velos::current_process_id(), static_cast<long>(::getpid()));
    EXPECT_TRUE(velos::process_exists(velos::current_process_id()));
    EXPECT_TRUE(velos::process_exists(1));  // init: another user's process counts
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(velos::process_exists(child));  // reaped: gone
    EXPECT_FALSE(velos::process_exists(0));
    EXPECT_FALSE(velos::process_exists(-1));
}

}  // namespace
