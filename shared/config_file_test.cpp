/*
 * Exercises loading, peeking at and saving the settings file against real files, checking the
 * returned status, the bytes on disk and the names left in the folder. Each test works in its own
 * temporary folder, so a leftover staged or kept-aside file shows up as an extra name. Failures
 * come about in two ways: through permission bits, with a forked child that gives up root, and
 * through FileOps tables whose functions set errno and fail. The sample record stands for a user's
 * settings and the default record for the fallback, so comparing bytes tells which of the two
 * survived.
 */
#include "shared/config_file.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace velxfr::config {
namespace {

using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::write_file;

// Built from the iterator range, so embedded NULs are kept and all 2721 bytes take part in a
// comparison.
std::string as_string(View r) {
    return std::string(r.begin(), r.end());
}

// Must differ from default_record(), or the tests could not tell kept settings from defaults.
Record sample_record() {
    Record r = default_record();
    set_text(field_span(r, kProviderId), "PR012345");
    set_text(field_span(r, kTransactionNumber), "000000042");
    set_text(field_span(r, kLogFolder), "/srv/logs", '\0');
    return r;
}

TEST(SharedConfigFile, MissingFileIsCreatedWithTheDefaultRecord) {
    TempDir dir;
    const std::string cfg = dir.file("VELXFR.CFG");
    // Starts as all NUL, so the later match with the defaults shows that read_config filled it.
    Record r{};
    const LoadResult res = read_config(cfg, r);
    EXPECT_EQ(res.status, LoadStatus::created);
    EXPECT_TRUE(res.default_saved);
    EXPECT_FALSE(res.has_message());
    EXPECT_EQ(as_string(r), as_string(default_record()));
    const std::string on_disk = read_file(cfg).value_or("");
    EXPECT_EQ(on_disk.size(), kSize);  // no line end
    EXPECT_EQ(on_disk, as_string(default_record()));
    EXPECT_EQ(dir.names(), std::set<std::string>{"VELXFR.CFG"});  // no temporary left
}

TEST(SharedConfigFile, RewriteThenReadGivesTheSameBytes) {
    TempDir dir;
    const std::string cfg = dir.file("VELXFR.CFG");
    write_file(cfg, as_string(default_record()));
    // chmod is not subject to the umask, so the old file has exactly 0640 whatever the environment
    // of the test run.
    ASSERT_EQ(::chmod(cfg.c_str(), 0640), 0);
    const Record written = sample_record();
    ASSERT_TRUE(rewrite_config(cfg, written).ok());
    Record back{};
    const LoadResult res = read_config(cfg, back);
    EXPECT_EQ(res.status, LoadStatus::read);
    EXPECT_EQ(as_string(back), as_string(written));
    struct stat st {};
    ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replacement keeps the old permissions
    EXPECT_EQ(dir.names(), std::set<std::string>{"VELXFR.CFG"});
}

TEST(SharedConfigFile, ReadAsIsChangesNothingOnDisk) {
    TempDir dir;
    const std::string cfg = dir.file("VELXFR.CFG");
    // The same record serves all three steps: it has to stay all NUL through the missing and the
    // short file, and is filled only by the last, successful read.
    Record r{};
    EXPECT_EQ(read_config_as_is(cfg, r), PeekStatus::missing);
    EXPECT_TRUE(dir.names().empty());  // not created

    write_file(cfg, "short");
    std::string why;
    EXPECT_EQ(read_config_as_is(cfg, r, &why), PeekStatus::unusable);
    // "short" has 5 bytes, so try_read gives the reason "it is 5 bytes long instead of 2721".
    EXPECT_NE(why.find("5 bytes"), std::string::npos);
    EXPECT_EQ(dir.names(), std::set<std::string>{"VELXFR.CFG"});  // not set aside
    EXPECT_TRUE(is_all_nul(r));                                   // untouched

    write_file(cfg, as_string(sample_record()));
    EXPECT_EQ(read_config_as_is(cfg, r), PeekStatus::read);
    EXPECT_EQ(as_string(r), as_string(sample_record()));
}

TEST(SharedConfigFile, ALinkedSettingsFileStaysLinked) {
    TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("common")));
    const std::string target = dir.file("common/VELXFR.CFG"), link = dir.file("VELXFR.CFG");
    write_file(target, as_string(default_record()));
    // The link text is relative to the link's own folder. rewrite_config resolves it before
    // staging, so the rename lands on common/VELXFR.CFG; renaming over the given path would turn
    // the link into a plain file.
    std::filesystem::create_symlink("common/VELXFR.CFG", link);
    ASSERT_TRUE(rewrite_config(link, sample_record()).ok());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file(target), as_string(sample_record()));
}

TEST(SharedConfigFile, BadFileIsKeptAsideReportedAndReplacedByDefaults) {
    // Sizes 0, 2720, 2722 and 2723: empty, one byte off either way, and a correct record with a
    // line end added. All are refused by the size check before any byte is read.
    const std::string cases[] = {
        std::string(),
        std::string(kSize - 1, 'x'),
        std::string(kSize + 1, 'x'),
        as_string(default_record()) + "\r\n",
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.size());
        TempDir dir;
        const std::string cfg = dir.file("VELXFR.CFG");
        write_file(cfg, bad);
        Record r = sample_record();
        const LoadResult res = read_config(cfg, r);
        EXPECT_EQ(res.status, LoadStatus::kept_aside);
        EXPECT_EQ(as_string(r), as_string(default_record()));
        ASSERT_FALSE(res.kept_aside_path.empty());
        EXPECT_EQ(read_file(res.kept_aside_path), bad);  // the old bytes are all there
        EXPECT_NE(res.message.find(res.kept_aside_path), std::string::npos);
        EXPECT_NE(res.message.find(std::to_string(bad.size()) + " bytes"), std::string::npos);
        EXPECT_EQ(read_file(cfg), as_string(default_record()));
        EXPECT_EQ(std::filesystem::path(res.kept_aside_path).parent_path(), std::filesystem::path(dir.path()));
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(std::filesystem::path(res.kept_aside_path).filename().string().rfind("VELXFR.CFG.bad-", 0), 0u);
    }
}

// Both loads usually fall within one second and share a time stamp, so the second kept name gets
// "-2"; if the second changes in between, the stamps themselves differ.
TEST(SharedConfigFile, ASecondBadFileNeverReplacesTheFirstKeptOne) {
    TempDir dir;
    const std::string cfg = dir.file("VELXFR.CFG");
    write_file(cfg, "first");
    Record r{};
    const LoadResult first = read_config(cfg, r);
    write_file(cfg, "second");
    const LoadResult second = read_config(cfg, r);
    ASSERT_EQ(first.status, LoadStatus::kept_aside);
    ASSERT_EQ(second.status, LoadStatus::kept_aside);
    EXPECT_NE(first.kept_aside_path, second.kept_aside_path);
    EXPECT_EQ(read_file(first.kept_aside_path), "first");
    EXPECT_EQ(read_file(second.kept_aside_path), "second");
}

// Only a file read and found the wrong size is damaged; what cannot be read
// at all may be fine for its owner and is left alone.
TEST(SharedConfigFile, AFolderInPlaceOfTheFileIsLeftAlone) {
    TempDir dir;
    const std::string cfg = dir.file("VELXFR.CFG");
    // Whether opening a folder fails or the plain-file check refuses it, try_read reports
    // unreadable, so nothing is moved aside.
    ASSERT_TRUE(std::filesystem::create_directory(cfg));
    Record r = sample_record();
    const LoadResult res = read_config(cfg, r);
    EXPECT_EQ(res.status, LoadStatus::unreadable);
    EXPECT_TRUE(res.has_message());
    EXPECT_EQ(as_string(r), as_string(default_record()));
    EXPECT_TRUE(std::filesystem::is_directory(cfg));
    EXPECT_EQ(dir.names(), std::set<std::string>{"VELXFR.CFG"});
}

// Root ignores permission bits: the cases that depend on them run in a
// child that has dropped to nobody (or as the user the tests run as).
// Returns what `body` returned, or -1 when the child did not end normally.
template <class Body>
int as_unprivileged(Body body) {
    // Only the child gives up its rights; the parent keeps its own for the checks and clean-up
    // that follow. The child leaves through _exit, so no destructors or exit handlers run a second
    // time there.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Groups go first, because after setuid the process may no longer change them. Exit code
        // 100 sets a failed drop apart from the 1 that the bodies return.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    // Only the low 8 bits of the exit code arrive, so a body should return 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SharedConfigFile, AFileThatCannotBeOpenedIsLeftAlone) {
    TempDir dir;
    // Anyone may create or rename files here, so an untouched folder afterwards shows restraint by
    // read_config and not a lack of permission.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string cfg = dir.file("VELXFR.CFG");
    ASSERT_TRUE(write_file(cfg, as_string(sample_record())));
    ASSERT_EQ(::chmod(cfg.c_str(), 0600), 0);
    // Without root the child would run as the file's owner and could open it, so the case would
    // not arise.
    if (::geteuid() != 0) GTEST_SKIP() << "needs another owner for the file";
    const int status = as_unprivileged([&] {
        Record r = sample_record();
        const LoadResult res = read_config(cfg, r);
        // The checks are folded into the exit code, since a failed EXPECT in the child would not
        // be recorded in the parent.
        return res.status == LoadStatus::unreadable && res.has_message() && r == default_record() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(cfg), as_string(sample_record()));
    EXPECT_EQ(dir.names(), std::set<std::string>{"VELXFR.CFG"});
}

TEST(SharedConfigFile, InAFolderThatRefusesNewFilesTheFileIsRewrittenInPlace) {
    TempDir dir;
    const std::string cfg = dir.file("VELXFR.CFG");
    ASSERT_TRUE(write_file(cfg, as_string(default_record())));
    ASSERT_EQ(::chmod(cfg.c_str(), 0666), 0);
    // Locked only after the file exists. Mode 0555 still lets the child reach the file, whose 0666
    // lets it write, but staging a new file is refused, which leads write_staged to
    // write_in_place.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    struct stat before {};
    ASSERT_EQ(::stat(cfg.c_str(), &before), 0);
    const int status = as_unprivileged([&] { return rewrite_config(cfg, sample_record()).ok() ? 0 : 1; });
    // Write permission comes back before any assertion can end the test, so the folder can be
    // emptied.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(cfg), as_string(sample_record()));
    struct stat after {};
    ASSERT_EQ(::stat(cfg.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, not a replacement
    EXPECT_EQ(dir.names(), std::set<std::string>{"VELXFR.CFG"});
}

// Without write bits the file is read-only, for root too (as file_ops
// treats it): a save fails and never replaces it.
TEST(SharedConfigFile, AReadOnlyFileIsNeverReplaced) {
    TempDir dir;
    const std::string cfg = dir.file("VELXFR.CFG");
    ASSERT_TRUE(write_file(cfg, as_string(default_record())));
    ASSERT_EQ(::chmod(cfg.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(cfg.c_str(), &before), 0);
    const SaveResult res = rewrite_config(cfg, sample_record());
    EXPECT_FALSE(res.ok());
    // rewrite_config sets this error itself, before a staged file is opened.
    EXPECT_EQ(res.error, EACCES);
    EXPECT_NE(res.message.find("read-only"), std::string::npos) << res.message;
    EXPECT_EQ(read_file(cfg), as_string(default_record()));
    struct stat after {};
    ASSERT_EQ(::stat(cfg.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// Failing steps of a save, injected through the file operations.
ssize_t write_half_then_full_disk(int fd, const void* data, size_t size) {
    static_cast<void>(size);
    // The descriptor's offset serves as the call counter. At 0 it writes 2721 / 2 = 1360 bytes,
    // which moves the offset, so the next call from write_all for the remaining 1361 bytes fails
    // with ENOSPC.
    if (::lseek(fd, 0, SEEK_CUR) == 0) return ::write(fd, data, kSize / 2);
    errno = ENOSPC;
    return -1;
}
int fsync_io_error(int) {
    errno = EIO;
    return -1;
}
// These pass-through functions fill the table slots that are not meant to fail. FileOps expects
// ptrdiff_t, which is the same type as ssize_t on 64-bit Linux.
ssize_t system_write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int system_fsync(int fd) {
    return ::fsync(fd);
}

// EROFS makes keep_aside give up at once; EEXIST would make it try up to 100 names.
int rename_read_only(const char*, const char*) {
    errno = EROFS;
    return -1;
}
// Fails with EEXIST when the target exists, as keep_aside requires. A save does not use this slot:
// it renames through StagedFile::commit.
int system_rename_noreplace(const char* a, const char* b) {
    return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE);
}

TEST(SharedConfigFile, ABadFileThatCannotBeSetAsideIsLeftAsItIs) {
    TempDir dir;
    const std::string cfg = dir.file("VELXFR.CFG");
    write_file(cfg, "short");
    // With the rename refused, read_config returns before it would write the defaults, so the bad
    // bytes stay in place.
    const FileOps ops{&system_write, &system_fsync, &rename_read_only};
    Record r = sample_record();
    const LoadResult res = read_config(cfg, r, ops);
    EXPECT_EQ(res.status, LoadStatus::unusable);
    EXPECT_TRUE(res.has_message());
    EXPECT_TRUE(res.kept_aside_path.empty());
    EXPECT_EQ(as_string(r), as_string(default_record()));
    EXPECT_EQ(read_file(cfg), "short");  // not replaced by the defaults
    EXPECT_EQ(dir.names(), std::set<std::string>{"VELXFR.CFG"});
}

TEST(SharedConfigFile, AFailedSaveLeavesTheOldFileWhole) {
    struct Case {
        const char* what;
        FileOps ops;
        int error;
    };
    const Case cases[] = {
        {"full disk", {&write_half_then_full_disk, &system_fsync, &system_rename_noreplace}, ENOSPC},
        {"fsync", {&system_write, &fsync_io_error, &system_rename_noreplace}, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string cfg = dir.file("VELXFR.CFG");
        const Record old = sample_record();
        // Saved with the system's operations first, so there is a whole old file for the failing
        // save to endanger.
        ASSERT_TRUE(rewrite_config(cfg, old).ok());
        // The new record differs from the old one, so even a partial replacement would show. In
        // both cases write_staged returns before commit: after 1360 bytes for the full disk, after
        // all 2721 for the fsync error.
        const SaveResult res = rewrite_config(cfg, default_record(), c.ops);
        EXPECT_FALSE(res.ok());
        EXPECT_EQ(res.error, c.error);
        EXPECT_FALSE(res.message.empty());
        EXPECT_EQ(read_file(cfg), as_string(old));
        EXPECT_EQ(dir.names(), std::set<std::string>{"VELXFR.CFG"});  // temporary removed
    }
}

TEST(SharedConfigFile, SaveIntoAMissingFolderFails) {
    TempDir dir;
    // With no old file there is no fallback to writing in place, and the error from opening the
    // staged file is passed on.
    const SaveResult res = rewrite_config(dir.file("nowhere/VELXFR.CFG"), default_record());
    EXPECT_FALSE(res.ok());
    EXPECT_EQ(res.error, ENOENT);
}

}  // namespace
}  // namespace velxfr::config
