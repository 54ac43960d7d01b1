/*
 * Checks the pattern matcher on its own and the folder search on real files. Most searches go
 * through the search helper, which runs first and next to the end and returns the names in the
 * order found, so the expected lists also fix the sorting.
 */
#include "velos/file_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using velxfr::test::TempDir;
using velxfr::test::write_file;

// Folders get a "/" added to their name so that the expected lists can tell them from files.
// error, if given, receives the result of first, whatever it is.
std::vector<std::string> search(const std::string& pattern, int* error = nullptr) {
    std::vector<std::string> names;
    velos::FileSearch s;
    const velos::Status status = s.first(pattern);
    if (error != nullptr) *error = status.error();
    if (!status) return names;
    // first already stands on an entry, so that one is taken before next is called.
    do names.push_back(s.entry().name + (s.entry().is_directory ? "/" : ""));
    while (s.next());
    // Running off the end must close the search without a call to close.
    EXPECT_FALSE(s.active());
    return names;
}

using Names = std::vector<std::string>;

TEST(FileSearch, PatternsMatchAsOnWindowsButCaseSensitively) {
    TempDir dir;
    for (const char* name : {"B.RSLT", "A.RSLT", "c.rslt", "NOEXT", ".hidden", "X[1].TXT", "CASE_01.RSLT"})
        write_file(dir / name, "x");
    ::mkdir((dir.file("SUB")).c_str(), 0777);

    // The order expected is by byte value: the dot of ".hidden" comes before the capitals, and
    // "c.rslt" comes last. "*.*" also finds NOEXT and SUB, which have no dot.
    const struct {
        const char* pattern;
        Names expected;
    } cases[] = {
        {"*.RSLT", {"A.RSLT", "B.RSLT", "CASE_01.RSLT"}},
        {"*.*", {".hidden", "A.RSLT", "B.RSLT", "CASE_01.RSLT", "NOEXT", "SUB/", "X[1].TXT", "c.rslt"}},
        {"?.RSLT", {"A.RSLT", "B.RSLT"}},
        {"CASE*", {"CASE_01.RSLT"}},
        {"A.RSLT", {"A.RSLT"}},
        {"X[1].TXT", {"X[1].TXT"}},  // brackets are plain characters
        {"*E*T", {"CASE_01.RSLT", "NOEXT"}},
    };
    for (const auto& c : cases) EXPECT_EQ(search(dir / c.pattern), c.expected) << c.pattern;
}

TEST(FileSearch, NothingFoundIsAFailure) {
    TempDir dir;
    write_file(dir.file("A.TXT"), "x");
    int error = 0;
    for (const std::string& pattern : {dir.file("*.RSLT"), dir.file("B.TXT"), dir.file("NOFOLDER/*.*"), dir.file("")}) {
        // A pattern without a match, a plain name that is missing and a missing folder all give
        // the same error, so a caller cannot tell them apart by it.
        EXPECT_TRUE(search(pattern, &error).empty()) << pattern;
        EXPECT_EQ(error, ENOENT) << pattern;
    }
    // A.TXT is a file standing where the folder should be, so opening it as a folder fails with a
    // different error.
    EXPECT_TRUE(search(dir.file("A.TXT/*.*"), &error).empty());
    EXPECT_EQ(error, ENOTDIR);
}

TEST(FileSearch, EntriesCarrySizeAndKind) {
    TempDir dir;
    write_file(dir.file("FIVE"), "12345");
    ::mkdir((dir.file("SUB")).c_str(), 0777);
    velos::FileSearch s;
    ASSERT_TRUE(s.first(dir.file("*.*")).ok());
    // FIVE sorts before SUB, so the file is certain to come first.
    EXPECT_EQ(s.entry().name, "FIVE");
    EXPECT_EQ(s.entry().size, 5u);
    EXPECT_FALSE(s.entry().is_directory);
    ASSERT_TRUE(s.next());
    EXPECT_TRUE(s.entry().is_directory);
    EXPECT_FALSE(s.next());
    EXPECT_FALSE(s.next());  // past the end stays at the end
}

// Edge cases of the matcher: a star may stand for nothing, as in "*.RSLT" with ".RSLT", stars in a
// row act as one, each "?" needs exactly one character, and case counts.
TEST(FileSearch, WildcardMatching) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "", true},
        {"*.*", "NODOT", true},
        {"*.RSLT", ".RSLT", true},
        {"*.RSLT", "A.RSLTX", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"??", "abc", false},
        {"*?", "", false},
        {"***x", "yyx", true},
        {"A.RSLT", "a.rslt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velos::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(FileSearch, FolderTestMeansTheFolderExists) {
    TempDir dir;
    ::mkdir((dir.file("EMPTY")).c_str(), 0777);
    write_file(dir.file("FILE"), "x");
    EXPECT_TRUE(velos::folder_searchable(dir.file("EMPTY")));  // empty, yet Windows finds "." in it
    // A trailing slash does not matter.
    EXPECT_TRUE(velos::folder_searchable(dir.path().string() + "/"));
    EXPECT_TRUE(velos::folder_searchable(""));  // the root
    EXPECT_FALSE(velos::folder_searchable(dir.file("MISSING")));
    // A file exists under this name, but it cannot be opened as a folder.
    EXPECT_FALSE(velos::folder_searchable(dir.file("FILE")));
}

}  // namespace
