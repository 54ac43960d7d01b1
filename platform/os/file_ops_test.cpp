#include "velos/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <string>

#include "velos/staged_file.h"
#include "velos/testing/temp_dir.h"

namespace {

using velos::testing::read_file;
using velos::testing::TempDir;
using velos::testing::write_file;
using Names = std::set<std::string>;

unsigned mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(FileOps, CopyFailIfExistsKeepsTheTarget) {
  TempDir dir;
  write_file(dir / "NEW.EXE", "new program");
  ::chmod((dir / "NEW.EXE").c_str(), 0750);
  write_file(dir / "VELXFR.CFG", "user settings");

  const velos::Status kept = velos::copy_file(dir / "NEW.EXE", dir / "VELXFR.CFG", true);
  EXPECT_EQ(kept.error(), EEXIST);
  EXPECT_EQ(read_file(dir / "VELXFR.CFG"), "user settings");

  ASSERT_TRUE(velos::copy_file(dir / "NEW.EXE", dir / "COPY.EXE", true).ok());
  EXPECT_EQ(read_file(dir / "COPY.EXE"), "new program");
  EXPECT_EQ(mode_of(dir / "COPY.EXE"), 0750u);  // a copied program stays runnable

  ASSERT_TRUE(velos::copy_file(dir / "NEW.EXE", dir / "VELXFR.CFG", false).ok());
  EXPECT_EQ(read_file(dir / "VELXFR.CFG"), "new program");
  EXPECT_EQ(dir.names(), (Names{"NEW.EXE", "COPY.EXE", "VELXFR.CFG"}));
}

TEST(FileOps, CopyRefusals) {
  TempDir dir;
  write_file(dir / "SRC", std::string(200000, 'a'));
  write_file(dir / "RO", "read-only");
  ::chmod((dir / "RO").c_str(), 0444);
  ::mkdir((dir / "SUB").c_str(), 0777);

  const struct {
    const char* name;
    std::string source, target;
    int error;
  } cases[] = {
      {"missing source", dir / "NONE", dir / "T1", ENOENT},
      {"source is a folder", dir / "SUB", dir / "T2", EISDIR},
      {"target is a folder", dir / "SRC", dir / "SUB", EISDIR},
      {"read-only target", dir / "SRC", dir / "RO", EACCES},
      {"target folder missing", dir / "SRC", dir / "NO/T3", ENOENT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velos::copy_file(c.source, c.target, false).error(), c.error) << c.name;
  }
  EXPECT_EQ(read_file(dir / "RO"), "read-only");
  EXPECT_EQ(dir.names(), (Names{"SRC", "RO", "SUB"}));
}

TEST(FileOps, DeleteRefusesReadOnlyFilesAndFolders) {
  TempDir dir;
  write_file(dir / "LOG", "history");
  write_file(dir / "RO.LOG", "history");
  ::chmod((dir / "RO.LOG").c_str(), 0444);  // refused for root too
  ::mkdir((dir / "SUB").c_str(), 0777);

  EXPECT_TRUE(velos::is_read_only(dir / "RO.LOG"));
  EXPECT_FALSE(velos::is_read_only(dir / "LOG"));
  EXPECT_EQ(velos::delete_file(dir / "RO.LOG").error(), EACCES);
  EXPECT_EQ(velos::delete_file(dir / "SUB").error(), EISDIR);
  EXPECT_EQ(velos::delete_file(dir / "NONE").error(), ENOENT);
  ASSERT_TRUE(velos::delete_file(dir / "LOG").ok());
  EXPECT_EQ(dir.names(), (Names{"RO.LOG", "SUB"}));
}

TEST(FileOps, FoldersAndSizes) {
  TempDir dir;
  ASSERT_TRUE(velos::create_folder(dir / "NEW").ok());
  EXPECT_TRUE(velos::folder_exists(dir / "NEW"));
  EXPECT_EQ(velos::create_folder(dir / "NEW").error(), EEXIST);
  EXPECT_EQ(velos::create_folder(dir / "A/B").error(), ENOENT);

  write_file(dir / "F", "12345");
  std::uint64_t size = 0;
  ASSERT_TRUE(velos::file_size(dir / "F", size).ok());
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(velos::file_size(dir / "NEW", size).error(), EISDIR);
  EXPECT_EQ(velos::file_size(dir / "NONE", size).error(), ENOENT);
  EXPECT_TRUE(velos::file_exists(dir / "F"));
  EXPECT_FALSE(velos::file_exists(dir / "NEW"));
}

TEST(StagedFile, TargetChangesOnlyOnCommit) {
  TempDir dir;
  write_file(dir / "CFG", "old");
  {
    velos::StagedFile f;
    ASSERT_TRUE(f.open(dir / "CFG").ok());
    ASSERT_TRUE(f.write("new", 3).ok());
    EXPECT_EQ(read_file(dir / "CFG"), "old");
  }  // dropped without commit
  EXPECT_EQ(read_file(dir / "CFG"), "old");
  EXPECT_EQ(dir.names(), (Names{"CFG"}));

  velos::StagedFile f;
  ASSERT_TRUE(f.open(dir / "CFG").ok());
  ASSERT_TRUE(f.write("new", 3).ok());
  EXPECT_EQ(f.commit(false).error(), EEXIST);  // no-replace keeps the old file
  EXPECT_EQ(read_file(dir / "CFG"), "old");
  EXPECT_EQ(dir.names(), (Names{"CFG"}));

  ASSERT_TRUE(f.open(dir / "CFG").ok());
  ASSERT_TRUE(f.write("new", 3).ok());
  ASSERT_TRUE(f.commit().ok());
  EXPECT_EQ(read_file(dir / "CFG"), "new");
  EXPECT_EQ(dir.names(), (Names{"CFG"}));
}

}  // namespace
