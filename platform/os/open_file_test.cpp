// One open file: the opens' meanings (new only, append, read without waiting
// on a FIFO), and failures as Status values.
#include "velos/open_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/temp_dir.h"

namespace {

using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::write_file;

TEST(OpenFile, CreateNewNeverTakesAnExistingFileAndAppendAddsAtTheEnd) {
    TempDir dir;
    const std::string path = dir.file("LOG");
    velos::OpenFile first;
    ASSERT_TRUE(first.create_new(path).ok());
    ASSERT_TRUE(first.write_all("one\n", 4).ok());
    ASSERT_TRUE(first.close().ok());
    EXPECT_FALSE(first.is_open());

    velos::OpenFile again;
    EXPECT_EQ(again.create_new(path).error(), EEXIST);
    EXPECT_EQ(read_file(path), "one\n");

    velos::OpenFile log;
    ASSERT_TRUE(log.open_for_appending(path).ok());
    ASSERT_TRUE(log.write_all("two\n", 4).ok());
    ASSERT_TRUE(log.close().ok());
    ASSERT_TRUE(log.open_for_appending(dir.file("NEW")).ok());  // made when missing
    ASSERT_TRUE(log.close().ok());
    EXPECT_EQ(read_file(path), "one\ntwo\n");
    EXPECT_EQ(read_file(dir.file("NEW")), "");
}

TEST(OpenFile, ReadsAPlainFileToItsEndAndTellsWhatItIs) {
    TempDir dir;
    const std::string path = dir.file("VELXFR.CFG");
    write_file(path, "abcdef");
    ::chmod(path.c_str(), 0640);
    velos::OpenFile in;
    EXPECT_EQ(in.open_for_reading(dir.file("MISSING")).error(), ENOENT);
    ASSERT_TRUE(in.open_for_reading(path).ok());
    velos::FileInfo info;
    ASSERT_TRUE(in.info(info).ok());
    EXPECT_TRUE(info.regular);
    EXPECT_EQ(info.size, 6u);
    EXPECT_EQ(info.permissions, 0640u);
    std::string text;
    char buf[4];
    for (std::size_t got = 1; got > 0;) {
        ASSERT_TRUE(in.read(buf, sizeof buf, got).ok());
        text.append(buf, got);
    }
    EXPECT_EQ(text, "abcdef");

    // A FIFO where a file should be: opened at once, never waited on.
    const std::string fifo = dir.file("FIFO");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(in.open_for_reading(fifo).ok());
    ASSERT_TRUE(in.info(info).ok());
    EXPECT_FALSE(info.regular);
    EXPECT_FALSE(info.folder);
}

TEST(OpenFile, WritesOverAnExistingFileAndReportsAFullDisk) {
    TempDir dir;
    const std::string path = dir.file("VELXFR.CFG");
    write_file(path, "old settings");
    velos::OpenFile out;
    EXPECT_EQ(out.open_for_writing(dir.file("MISSING")).error(), ENOENT);  // never created
    ASSERT_TRUE(out.open_for_writing(path).ok());
    ASSERT_TRUE(out.write_all("new", 3).ok());
    ASSERT_TRUE(out.truncate(3).ok());
    ASSERT_TRUE(out.sync_to_disk().ok());
    ASSERT_TRUE(out.close().ok());
    EXPECT_EQ(read_file(path), "new");

    ASSERT_TRUE(out.open_for_writing("/dev/full").ok());
    const velos::Status full = out.write_all("x", 1);
    EXPECT_EQ(full.error(), ENOSPC);
    EXPECT_NE(full.text().find("/dev/full"), std::string::npos) << full.text();
}

}  // namespace
