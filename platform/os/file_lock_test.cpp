// Folder locks: one holder at a time, a bounded wait, and the kernel's
// release when the holder dies.
#include "velos/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/temp_dir.h"

namespace {

using velxfr::test::TempDir;
using namespace std::chrono_literals;

// Each FileLock opens the path for itself, and flock ties a lock to that open file, so two objects
// in one process compete just as two processes would.
TEST(FileLock, OneHolderAtATimeEvenInOneProcess) {
    TempDir dir("file-lock");
    const std::string path = dir.file(".lock");
    velos::FileLock first;
    ASSERT_TRUE(first.try_lock(path).ok());
    velos::FileLock second;
    EXPECT_EQ(second.try_lock(path).error(), EWOULDBLOCK);
    const auto start = std::chrono::steady_clock::now();
    // The same error as from try_lock, but only after the whole bound has passed.
    EXPECT_EQ(second.lock(path, 50ms).error(), EWOULDBLOCK);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    first.release();
    EXPECT_TRUE(second.try_lock(path).ok());
}

TEST(FileLock, ContentsAreReplacedWholeAndReadBackWithinTheLimit) {
    TempDir dir("file-lock");
    const std::string path = dir.file(".lock");
    velos::FileLock lock;
    std::string text;
    EXPECT_EQ(lock.read_contents(text, 100).error(), EBADF);  // not held
    ASSERT_TRUE(lock.try_lock(path).ok());
    ASSERT_TRUE(lock.replace_contents("12 345\n678 9\n").ok());
    ASSERT_TRUE(lock.replace_contents("12 345\n").ok());  // a shorter text leaves no tail
    lock.release();

    // A fresh object opens the file anew, which shows that the text outlives the lock it was
    // written under.
    velos::FileLock next;
    ASSERT_TRUE(next.try_lock(path).ok());
    ASSERT_TRUE(next.read_contents(text, 100).ok());
    EXPECT_EQ(text, "12 345\n");
    // The file holds 7 bytes; a limit of 4 returns the first 4 and is no error.
    ASSERT_TRUE(next.read_contents(text, 4).ok());
    EXPECT_EQ(text, "12 3");
}

// The child is ended by SIGKILL, so none of its own code can release the lock; only the kernel's
// closing of its descriptors does.
TEST(FileLock, AHolderThatDiesLetsGo) {
    TempDir dir("file-lock");
    const std::string path = dir.file(".lock");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        velos::FileLock held;
        // _exit ends the child without running the exit handlers it inherited from the test
        // program.
        if (!held.try_lock(path).ok()) ::_exit(1);
        (void)::write(ready[1], "x", 1);
        ::pause();  // killed while holding the lock
        ::_exit(0);
    }
    char c = 0;
    // Waits for the child's byte, which is sent once it holds the lock; without it the parent
    // could get there first.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    velos::FileLock mine;
    EXPECT_EQ(mine.try_lock(path).error(), EWOULDBLOCK);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // waitpid has returned, so the child's descriptors are closed and a single attempt is enough.
    EXPECT_TRUE(mine.try_lock(path).ok());
    ::close(ready[0]);
    ::close(ready[1]);
}

// The link points to a file that does not exist. An open that followed it would create that file,
// so the test checks both the refusal and that nothing appeared there.
TEST(FileLock, ALinkInTheLockFilesPlaceIsNotFollowed) {
    TempDir dir("file-lock");
    const std::string path = dir.file(".lock");
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), path.c_str()), 0);
    velos::FileLock lock;
    EXPECT_FALSE(lock.try_lock(path).ok());
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
}

}  // namespace
