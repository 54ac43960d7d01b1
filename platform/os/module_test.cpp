#include "velos/module.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/in_directory.h"
#include "support/temp_dir.h"

namespace {

using velxfr::test::InDirectory;
using velxfr::test::TempDir;
using velxfr::test::write_file;

const std::string kCallerDir = VELOS_TEST_MODULES "caller";
const std::string kOtherDir = VELOS_TEST_MODULES "other";
using WhereFn = const char*();

std::string where(const velos::Module& m) {
    WhereFn* fn = m.entry<WhereFn>("VOSTEST");
    return fn != nullptr ? fn() : "(no entry)";
}

TEST(Module, FileNameIsTheUpperCaseProgramName) {
    EXPECT_EQ(velos::module_file_name("VELXFR"), "VELXFR.SO");
    EXPECT_EQ(velos::module_file_name("filEaud"), "FILEAUD.SO");
    // Each is refused for its characters or its length; "TOOLONGNAME" has 11 characters where 9
    // are allowed.
    for (const char* bad : {"", "../VELXFR", "A/B", "/tmp/X", ".", "VEL XFR", "TOOLONGNAME", "X.SO"})
        EXPECT_EQ(velos::module_file_name(bad), "") << bad;
}

TEST(Module, NextToTheCallerComesBeforeTheCurrentDirectory) {
    velos::Module caller;
    ASSERT_TRUE(caller.load_path(kCallerDir + "/VOSTEST.SO").ok());
    // An address inside the loaded library is what lets load() find the library's folder.
    const void* inside_caller = caller.symbol("VOSTEST");
    ASSERT_NE(inside_caller, nullptr);

    InDirectory cwd(kOtherDir);
    ASSERT_TRUE(cwd.ok());
    velos::Module m;
    ASSERT_TRUE(m.load("VOSTEST", inside_caller).ok());
    EXPECT_EQ(where(m), "caller");
    // load() builds this path from the resolved path of the caller, so the comparison needs
    // kCallerDir to contain no symbolic links.
    EXPECT_EQ(m.path(), kCallerDir + "/VOSTEST.SO");
}

TEST(Module, CurrentDirectoryWhenNothingIsNextToTheCaller) {
    // The caller here is the test program, whose folder holds no VOSTEST.SO.
    InDirectory cwd(kOtherDir);
    ASSERT_TRUE(cwd.ok());
    velos::Module m;
    // The lower-case name also shows that the file is looked up in upper case.
    ASSERT_TRUE(m.load("vostest").ok());
    EXPECT_EQ(where(m), "other");
    m.release();
    EXPECT_FALSE(m.loaded());
    EXPECT_EQ(m.symbol("VOSTEST"), nullptr);
}

TEST(Module, MissingModuleOrEntryIsAResult) {
    TempDir dir;
    // A regular file passes the search, so the failure comes from dlopen and is ENOEXEC, not
    // ENOENT.
    write_file(dir.file("BROKEN.SO"), "not a shared library");
    InDirectory cwd(dir.path());
    ASSERT_TRUE(cwd.ok());

    velos::Module m;
    velos::Status missing = m.load("NOSUCH");
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_NE(missing.text().find("NOSUCH.SO"), std::string::npos);
    EXPECT_FALSE(m.loaded());

    velos::Status broken = m.load("BROKEN");
    EXPECT_EQ(broken.error(), ENOEXEC);
    EXPECT_FALSE(m.loaded());

    // The file is there to be found, but the name is refused before any folder is searched.
    EXPECT_EQ(m.load("../BROKEN").error(), EINVAL);

    ASSERT_TRUE(m.load_path(kOtherDir + "/VOSTEST.SO").ok());
    EXPECT_EQ(m.symbol("NOSUCHENTRY"), nullptr);
    EXPECT_EQ(m.entry<WhereFn>("NOSUCHENTRY"), nullptr);
}

}  // namespace
