/*
 * Tests where the library finds its standard folders, and how a folder is copied into a
 * fixed-width field. Each lookup is tried with its environment variable set and, where there is a
 * fallback, without it; the guards sit in their own blocks so that one setting ends before the
 * next begins.
 */
#include "velos/directories.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/env_guard.h"
#include "velos/file_ops.h"

namespace {

using namespace std::string_literals;

using velxfr::test::EnvGuard;

TEST(Directories, WindowsDirectoryIsTheDistributionUnlessOverridden) {
    {
        EnvGuard unset(velos::kWindowsDirEnv, nullptr);
        // The code is linked into the test program, so its folder is the "distribution".
        char exe[4096] = {};
        // readlink adds no NUL; the zeroed array, read one byte short, supplies it.
        ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
        const std::string exe_path = exe;
        EXPECT_EQ(velos::windows_directory(), exe_path.substr(0, exe_path.rfind('/')));
        EXPECT_EQ(velos::distribution_directory(), velos::windows_directory());
    }
    // The slash at the end is dropped, so callers can append "/name" to any result.
    EnvGuard set(velos::kWindowsDirEnv, "/opt/velxfr/");
    EXPECT_EQ(velos::windows_directory(), "/opt/velxfr");
}

TEST(Directories, SystemAndTempDirectories) {
    {
        EnvGuard unset(velos::kSystemDirEnv, nullptr);
        const std::string system = velos::system_directory();
        ASSERT_FALSE(system.empty());
        // The fallback is the folder the running C library was loaded from, so that library must
        // be found in it.
        EXPECT_TRUE(velos::file_exists(system + "/libc.so.6")) << system;
    }
    {
        EnvGuard set(velos::kSystemDirEnv, "/srv/sys");
        EXPECT_EQ(velos::system_directory(), "/srv/sys");
    }
    {
        EnvGuard tmp("TMPDIR", "/var/tmp/");
        EXPECT_EQ(velos::temp_directory(), "/var/tmp");
    }
    EnvGuard empty("TMPDIR", "");
    EXPECT_EQ(velos::temp_directory(), "/tmp");
}

TEST(Directories, HomeIsHomeElseThePasswordEntry) {
    {
        EnvGuard home("HOME", "/home/agency");
        EXPECT_EQ(velos::home_directory(), "/home/agency");
    }
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    // Copied at once, because home_directory() may call getpwuid again and overwrite the static
    // record behind pw.
    const std::string entry = pw->pw_dir;
    // An empty HOME counts the same as a missing one.
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        EnvGuard home("HOME", unset);
        EXPECT_EQ(velos::home_directory(), entry);
    }
}

TEST(Directories, FieldHoldsTheDirectoryAndItsNulOrNothing) {
    char field[10];
    ASSERT_TRUE(velos::directory_to_field("/a/b", field, sizeof field).ok());
    EXPECT_EQ(std::string(field, sizeof field), "/a/b\0\0\0\0\0\0"s);
    // Nine characters and the NUL just fill the ten bytes; the ten characters tried next leave no
    // room for the NUL and are refused.
    ASSERT_TRUE(velos::directory_to_field("/123456789"s.substr(0, 9), field, sizeof field).ok());

    const velos::Status too_long = velos::directory_to_field("/123456789", field, sizeof field);
    EXPECT_EQ(too_long.error(), ENAMETOOLONG);
    // The field still held the nine-character path, so the zeros prove that a refusal clears it.
    EXPECT_EQ(std::string(field, sizeof field), std::string(10, '\0'));  // never a cut path
    EXPECT_FALSE(velos::current_directory().empty());
}

}  // namespace
