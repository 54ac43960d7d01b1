/*
 * Checks join() against a table of folders, names and expected paths, including an empty folder
 * and names with spaces.
 */
#include "velos/path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    // EXPECT_EQ lets the loop go on after a mismatch, and the message shows which pair failed.
    for (const auto& c : cases) EXPECT_EQ(velos::join(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

}  // namespace
