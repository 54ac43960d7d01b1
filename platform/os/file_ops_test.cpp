#include "velos/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <string>

#include "support/temp_dir.h"
#include "velos/staged_file.h"

namespace {

using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::write_file;
using Names = std::set<std::string>;

// Permission bits of the file, or 0 when it cannot be examined, which then fails a comparison with
// a real mode.
unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(FileOps, CopyFailIfExistsKeepsTheTarget) {
    TempDir dir;
    write_file(dir.file("NEW.EXE"), "new program");
    ::chmod((dir.file("NEW.EXE")).c_str(), 0750);
    write_file(dir.file("VELXFR.CFG"), "user settings");

    // The last argument asks for a failure when the target exists, so the settings must survive.
    const velos::Status kept = velos::copy_file(dir.file("NEW.EXE"), dir.file("VELXFR.CFG"), true);
    EXPECT_EQ(kept.error(), EEXIST);
    EXPECT_EQ(read_file(dir.file("VELXFR.CFG")), "user settings");

    ASSERT_TRUE(velos::copy_file(dir.file("NEW.EXE"), dir.file("COPY.EXE"), true).ok());
    EXPECT_EQ(read_file(dir.file("COPY.EXE")), "new program");
    EXPECT_EQ(mode_of(dir.file("COPY.EXE")), 0750u);  // a copied program stays runnable

    // The same copy with the flag off replaces the target.
    ASSERT_TRUE(velos::copy_file(dir.file("NEW.EXE"), dir.file("VELXFR.CFG"), false).ok());
    EXPECT_EQ(read_file(dir.file("VELXFR.CFG")), "new program");
    // The exact set of names proves that the staged copies were renamed or removed.
    EXPECT_EQ(dir.names(), (Names{"NEW.EXE", "COPY.EXE", "VELXFR.CFG"}));
}

TEST(FileOps, CopyRefusals) {
    TempDir dir;
    write_file(dir.file("SRC"), std::string(200000, 'a'));
    write_file(dir.file("RO"), "read-only");
    ::chmod((dir.file("RO")).c_str(), 0444);
    ::mkdir((dir.file("SUB")).c_str(), 0777);

    // One row for each refusal, with the errno value a caller can tell it by.
    const struct {
        const char* name;
        std::string source, target;
        int error;
    } cases[] = {
        {"missing source", dir.file("NONE"), dir.file("T1"), ENOENT},
        {"source is a folder", dir.file("SUB"), dir.file("T2"), EISDIR},
        {"target is a folder", dir.file("SRC"), dir.file("SUB"), EISDIR},
        {"read-only target", dir.file("SRC"), dir.file("RO"), EACCES},
        {"target folder missing", dir.file("SRC"), dir.file("NO/T3"), ENOENT},
    };
    for (const auto& c : cases) {
        // The flag is false, so an existing target is no reason to refuse in itself: the folder
        // and the read-only bits must be what stops these copies.
        EXPECT_EQ(velos::copy_file(c.source, c.target, false).error(), c.error) << c.name;
    }
    EXPECT_EQ(read_file(dir.file("RO")), "read-only");
    // Neither T1 to T3 nor a staging file may have been left by the failed copies.
    EXPECT_EQ(dir.names(), (Names{"SRC", "RO", "SUB"}));
}

TEST(FileOps, DeleteRefusesReadOnlyFilesAndFolders) {
    TempDir dir;
    write_file(dir.file("LOG"), "history");
    write_file(dir.file("RO.LOG"), "history");
    ::chmod((dir.file("RO.LOG")).c_str(), 0444);  // refused for root too
    ::mkdir((dir.file("SUB")).c_str(), 0777);

    // A file with mode 0444 has no write bit at all, which is what both is_read_only and
    // delete_file look at.
    EXPECT_TRUE(velos::is_read_only(dir.file("RO.LOG")));
    EXPECT_FALSE(velos::is_read_only(dir.file("LOG")));
    EXPECT_EQ(velos::delete_file(dir.file("RO.LOG")).error(), EACCES);
    // Folders are refused by kind, whether empty or not.
    EXPECT_EQ(velos::delete_file(dir.file("SUB")).error(), EISDIR);
    EXPECT_EQ(velos::delete_file(dir.file("NONE")).error(), ENOENT);
    ASSERT_TRUE(velos::delete_file(dir.file("LOG")).ok());
    EXPECT_EQ(dir.names(), (Names{"RO.LOG", "SUB"}));
}

TEST(FileOps, FoldersAndSizes) {
    TempDir dir;
    ASSERT_TRUE(velos::create_folder(dir.file("NEW")).ok());
    EXPECT_TRUE(velos::folder_exists(dir.file("NEW")));
    // Unlike a call that makes sure a folder is there, this one fails when it already exists.
    EXPECT_EQ(velos::create_folder(dir.file("NEW")).error(), EEXIST);
    // Only the last part of a path is created, so the missing parent A is an error.
    EXPECT_EQ(velos::create_folder(dir.file("A/B")).error(), ENOENT);

    write_file(dir.file("F"), "12345");
    std::uint64_t size = 0;
    ASSERT_TRUE(velos::file_size(dir.file("F"), size).ok());
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(velos::file_size(dir.file("NEW"), size).error(), EISDIR);
    EXPECT_EQ(velos::file_size(dir.file("NONE"), size).error(), ENOENT);
    EXPECT_TRUE(velos::file_exists(dir.file("F")));
    // NEW exists but is a folder, which file_exists leaves to folder_exists.
    EXPECT_FALSE(velos::file_exists(dir.file("NEW")));
}

// Goes through the three ways a staged write can end: dropped, refused at commit, and committed.
TEST(StagedFile, TargetChangesOnlyOnCommit) {
    TempDir dir;
    write_file(dir.file("CFG"), "old");
    {
        velos::StagedFile f;
        ASSERT_TRUE(f.open(dir.file("CFG")).ok());
        ASSERT_TRUE(f.write("new", 3).ok());
        // Three bytes are written, yet a reader of the target still sees the old content.
        EXPECT_EQ(read_file(dir.file("CFG")), "old");
    }  // dropped without commit
    EXPECT_EQ(read_file(dir.file("CFG")), "old");
    EXPECT_EQ(dir.names(), (Names{"CFG"}));

    velos::StagedFile f;
    ASSERT_TRUE(f.open(dir.file("CFG")).ok());
    ASSERT_TRUE(f.write("new", 3).ok());
    // The existing target makes this commit fail, and the staged data is discarded with it.
    EXPECT_EQ(f.commit(false).error(), EEXIST);  // no-replace keeps the old file
    EXPECT_EQ(read_file(dir.file("CFG")), "old");
    EXPECT_EQ(dir.names(), (Names{"CFG"}));

    // The same object can be opened again after a failed commit, but the data has to be written
    // again.
    ASSERT_TRUE(f.open(dir.file("CFG")).ok());
    ASSERT_TRUE(f.write("new", 3).ok());
    // Without an argument, commit replaces the existing target.
    ASSERT_TRUE(f.commit().ok());
    EXPECT_EQ(read_file(dir.file("CFG")), "new");
    EXPECT_EQ(dir.names(), (Names{"CFG"}));
}

TEST(FileOps, InfoWritableAndRenameWithoutReplacing) {
    TempDir dir;
    write_file(dir.file("A"), "abc");
    ::chmod(dir.file("A").c_str(), 0604);
    velos::FileInfo info;
    ASSERT_TRUE(velos::file_info(dir.file("A"), info).ok());
    EXPECT_TRUE(info.regular);
    EXPECT_EQ(info.size, 3u);
    EXPECT_EQ(info.permissions, 0604u);
    ASSERT_TRUE(velos::file_info(dir.path().string(), info).ok());
    EXPECT_TRUE(info.folder);
    EXPECT_EQ(velos::file_info(dir.file("MISSING"), info).error(), ENOENT);
    EXPECT_TRUE(velos::can_write(dir.file("A")));
    EXPECT_FALSE(velos::can_write(dir.file("MISSING")));

    write_file(dir.file("B"), "kept");
    EXPECT_EQ(velos::rename_without_replacing(dir.file("A"), dir.file("B")).error(), EEXIST);
    EXPECT_EQ(read_file(dir.file("B")), "kept");
    ASSERT_TRUE(velos::rename_without_replacing(dir.file("A"), dir.file("C")).ok());
    EXPECT_EQ(dir.names(), (Names{"B", "C"}));
}

}  // namespace
