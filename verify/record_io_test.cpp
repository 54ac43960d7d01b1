/*
 * Runs the reader and the writer on real files in a temporary folder and compares records,
 * two-character statuses and what is left on disk. The reader cases share one parameterised test
 * with records of 5 characters; the writer cases go through open() and write() to abandon() or
 * commit(). Counting the folder's entries afterwards shows whether a temporary file was left
 * beside the target.
 */
#include "verify/record_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace velxfr::fileaud {
namespace {

struct ReadCase {
    // GoogleTest finds this through the argument's type and prints the case by its name instead of
    // dumping its bytes.
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string content;
    std::vector<std::string> records;  // read before the end or the failure
    bool fails;
};

std::string rec(char c, std::size_t n = 5) {
    return std::string(n, c);
}

class ReadRecords : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRecords, ReadsRecordsOrFails) {
    const ReadCase& c = GetParam();
    test::TempDir dir("recio");
    const auto path = dir.write("F", c.content);
    // A small buffer, so records also cross a refill.
    RecordReader reader(5, 8);
    ASSERT_TRUE(reader.open(path.string()).ok());
    std::vector<std::string> got;
    ReadResult r;
    while ((r = reader.next()) == ReadResult::record) got.emplace_back(reader.record().data(), reader.record().size());
    // Records before a fault still count: long_line must hand out its good first record and only
    // then fail.
    EXPECT_EQ(got, c.records);
    EXPECT_EQ(r, c.fails ? ReadResult::failure : ReadResult::end);
    if (c.fails) {
        EXPECT_EQ(reader.status().text(), "30");
    }
}

// Two cases sit on a boundary. The content "ab LF cd CR LF" has 7 bytes, just the size of a
// 5-character record with CR LF, so a reader that looked only at the line end would take it as one
// record. A last line without a line end is accepted at 5 characters, while 3 characters are a
// failure.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadRecords,
    ::testing::Values(
        ReadCase{"crlf", rec('a') + "\r\n" + rec('b') + "\r\n", {rec('a'), rec('b')}, false},
        ReadCase{"bare_lf", rec('a') + "\n" + rec('b') + "\n", {rec('a'), rec('b')}, false},
        ReadCase{"line_ends_mixed",
                 rec('a') + "\r\n" + rec('b') + "\n" + rec('c') + "\r\n" + rec('d') + "\r\n",
                 {rec('a'), rec('b'), rec('c'), rec('d')},
                 false},
        ReadCase{"lf_within_a_record_long_line", "ab\ncd\r\n" + rec('e') + "\r\n", {"ab   ", "cd   ", rec('e')}, false},
        ReadCase{"short_line_padded", "ab\r\n\r\n", {"ab   ", "     "}, false},
        ReadCase{"last_line_whole_without_end", rec('a') + "\r\n" + rec('b'), {rec('a'), rec('b')}, false},
        ReadCase{"empty_file", "", {}, false},
        ReadCase{"long_line", rec('a') + "\r\n" + rec('b', 6) + "\r\n", {rec('a')}, true},
        ReadCase{"cr_inside_counts_as_data", "ab\rcd\r\n", {"ab\rcd"}, false},
        ReadCase{"truncated_last_record", rec('a') + "\r\nabc", {rec('a')}, true},
        ReadCase{"no_line_ends_at_all", rec('a', 20), {}, true}),
    [](const auto& p) { return std::string(p.param.name); });

// One reader is opened again after each failure, so a failed open() must leave it usable.
TEST(RecordReader, OpenFailuresCarryTheirStatus) {
    test::TempDir dir("recio");
    RecordReader reader(5);
    EXPECT_EQ(reader.open((dir / "missing").string()).text(), "35");
    EXPECT_EQ(reader.open((dir / "missing" / "deeper").string()).text(), "35");
    EXPECT_EQ(reader.open(dir.path().string()).text(), "30");  // a folder is not a data file
}

// A used-up disk quota counts as a full disk, and a read-only file system as a missing permission.
TEST(FileStatus, ConventionalCodes) {
    EXPECT_EQ(status_of_errno(ENOENT).text(), "35");
    EXPECT_EQ(status_of_errno(EACCES).text(), "37");
    EXPECT_EQ(status_of_errno(EROFS).text(), "37");
    EXPECT_EQ(status_of_errno(ENOSPC).text(), "34");
    EXPECT_EQ(status_of_errno(EDQUOT).text(), "34");
    EXPECT_EQ(status_of_errno(EIO).text(), "30");
}

// A record here is abc, 2 blanks and CR LF, 7 bytes, so 300 of them make 2100 bytes against a
// buffer of 1024.
TEST(RecordWriter, TargetChangesOnlyOnCommit) {
    test::TempDir dir("recio");
    const auto target = dir.write("OUT.TRN", "old\r\n");
    {
        RecordWriter w(1024);
        ASSERT_TRUE(w.open(target.string()).ok());
        ASSERT_TRUE(w.write(std::string_view("abc"), 2).ok());
        w.abandon();
    }
    EXPECT_EQ(test::read_file(target), "old\r\n");
    {
        RecordWriter w(1024);
        ASSERT_TRUE(w.open(target.string()).ok());
        // More than the buffer holds, so it is flushed on the way.
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(w.write(std::string_view("abc"), 2).ok());
        ASSERT_TRUE(w.commit().ok());
    }
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += "abc  \r\n";
    EXPECT_EQ(test::read_file(target), expected);
    // Nothing of the temporary file is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The target does not exist yet at open(), so the check made there passes and the failure comes
// from the rename.
TEST(RecordWriter, FailedCommitLeavesTargetAlone) {
    test::TempDir dir("recio");
    RecordWriter w(1024);
    ASSERT_TRUE(w.open((dir / "OUT.TRN").string()).ok());
    ASSERT_TRUE(w.write(std::string_view("abc")).ok());
    // A folder of that name appears while the file is written: the rename fails.
    std::filesystem::create_directory(dir / "OUT.TRN");
    EXPECT_EQ(w.commit().text(), "30");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "OUT.TRN"));
    // The writer is still alive here, so commit() itself has to remove the temporary file; the one
    // entry left is the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A rename needs write permission on the folder, not on the file it replaces, so the refusal of a
// read-only target has to come from a check in open().
TEST(RecordWriter, TargetThatCannotBeReplacedIsRefusedAtOpen) {
    const struct {
        const char* what;
        void (*make)(const std::filesystem::path&);
        std::string_view status;
    } cases[] = {
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "30"},
        {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "30"},
        {"read-only file",
         [](const std::filesystem::path& p) {
             // The content has to be written before the permissions take the write bit away.
             ASSERT_TRUE(test::write_file(p, "old\r\n"));
             std::filesystem::permissions(p, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
         },
         "37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir("recio");
        c.make(dir / "OUT.TRN");
        RecordWriter w(1024);
        EXPECT_EQ(w.open((dir / "OUT.TRN").string()).text(), c.status);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary file
    }
}

}  // namespace
}  // namespace velxfr::fileaud
