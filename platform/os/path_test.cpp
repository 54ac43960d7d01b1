#include "velos/path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Path, JoinUsesOneSeparator) {
  const struct {
    std::string folder, name, joined;
  } cases[] = {
      {"/home/agency/data", "VELCASE.TRN", "/home/agency/data/VELCASE.TRN"},
      {"/home/agency/data/", "VELCASE.TRN", "/home/agency/data/VELCASE.TRN"},
      {"", "*.*", "/*.*"},  // an empty folder is the root, as "\*.*" is on Windows
      {"/", "VELXFR.CFG", "/VELXFR.CFG"},
      {"relative", "X", "relative/X"},
      {"My Folder", "A B.TXT", "My Folder/A B.TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(velos::join(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(Path, FieldsAreCutAtNulAndBlank) {
  EXPECT_EQ(velos::up_to_nul("ABC\0DEF"s), "ABC");
  EXPECT_EQ(velos::up_to_nul("ABC"), "ABC");
  EXPECT_EQ(velos::up_to_blank("NAME.TXT   "), "NAME.TXT");
  EXPECT_EQ(velos::up_to_blank("NA\0ME X"s), "NA");
  EXPECT_EQ(velos::up_to_blank("   "), "");

  // A folder field keeps its blanks up to the NUL; a name field stops at a blank.
  const std::string folder = "/data/My Files\0\0\0\0"s;
  const std::string name = "CASE.TXT            ";
  EXPECT_EQ(velos::field_path(folder, name), "/data/My Files/CASE.TXT");
}

TEST(Path, ToFieldPadsWithNulsAndRefusesWhatDoesNotFit) {
  char field[6];
  ASSERT_TRUE(velos::to_field("ABC", field, sizeof field));
  EXPECT_EQ(std::string(field, sizeof field), "ABC\0\0\0"s);
  ASSERT_TRUE(velos::to_field("ABCDEF", field, sizeof field));
  EXPECT_EQ(std::string(field, sizeof field), "ABCDEF");
  EXPECT_FALSE(velos::to_field("ABCDEFG", field, sizeof field));
  EXPECT_EQ(std::string(field, sizeof field), "ABCDEF");  // untouched
}

}  // namespace
