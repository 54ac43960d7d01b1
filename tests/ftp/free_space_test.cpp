// The free-space rule of a get and of a backup's restore on a small real
// file system: a 96 MiB tmpfs, mounted in a private mount namespace of a
// forked child (so nothing of it is seen outside and it goes when the child
// does). A download or restore that fits with the reserve kept lands; one
// larger than the file system stops with a clear result, keeps the old
// target and leaves no temporary file.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/vsftpd_server.h"
#include "velencode.h"
#include "velftp.h"
#include "velftp_options.h"
#include "velos/process.h"

namespace velxfr::test {
namespace {

constexpr const char* kTmpfsSize = "size=96m";
constexpr const char* kOldTarget = "the old file, kept whole\r\n";

struct SpaceCase {
    const char* name;
    std::size_t download;
    int type_code;
    bool lands;
};

// Readable in test listings, not raw bytes.
void PrintTo(const SpaceCase& c, std::ostream* os) {
    *os << c.name;
}

std::string case_name(const ::testing::TestParamInfo<SpaceCase>& info) {
    return info.param.name;
}

// What the child saw inside its file system, one item a line.
struct Seen {
    std::string skipped;  // why the file system could not be made
    int rc = 0;
    int code = 0;  // velftp_last_result_code
    std::string reply;
    std::size_t target_size = 0;
    bool old_target_kept = false;
    std::string names;  // every name left in the folder, space-separated
};

std::string serialise(const Seen& s) {
    std::ostringstream out;
    out << s.skipped << '\n'
        << s.rc << '\n'
        << s.code << '\n'
        << s.target_size << '\n'
        << s.old_target_kept << '\n'
        << s.names << '\n'
        << s.reply;
    return out.str();
}

Seen parse(const std::string& text) {
    Seen s;
    std::istringstream in(text);
    std::getline(in, s.skipped);
    in >> s.rc >> s.code >> s.target_size >> s.old_target_kept;
    in.ignore(1);
    std::getline(in, s.names);
    std::getline(in, s.reply, '\0');
    return s;
}

bool mount_small_tmpfs(const std::string& dir, Seen& seen) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("velxfr-test", dir.c_str(), "tmpfs", 0, kTmpfsSize) != 0) {
        seen.skipped = std::string("no private tmpfs here: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// What the operation left in dir: the target's size, whether it is the old
// one, and every name.
void look_at(const std::string& dir, const std::string& target, Seen& seen) {
    const auto now = read_file(target);
    seen.target_size = now ? now->size() : 0;
    seen.old_target_kept = now == kOldTarget;
    for (const auto& e : std::filesystem::directory_iterator(dir)) seen.names += e.path().filename().string() + " ";
}

void get_into(const std::string& dir, const SpaceCase& c, int port, Seen& seen) {
    const std::string target = dir + "/BIG.DAT";
    if (!write_file(target, kOldTarget)) return;
    velftp_initialise("", 0);
    const velftp_handle h = velftp_connect("127.0.0.1", port, 0, 0, 20, 0, 0);
    if (velftp_log_on(h, VsftpdServer::kUser, "space@test", 0) == 0) {
        velftp_transfer_type(h, c.type_code);
        seen.rc = velftp_get_file(h, target.c_str(), "pub/BIG", 0, 0);
        seen.code = velftp_last_result_code(h);
        char reply[1000] = {};
        velftp_last_reply_text(h, reply, sizeof reply);
        seen.reply = reply;
    }
    velftp_disconnect(h);
    velftp_release();
    look_at(dir, target, seen);
}

// Forks; the child mounts the tmpfs on dir, runs `work` in it and reports.
Seen run_in_small_file_system(const std::string& dir, const std::function<void(Seen&)>& work) {
    int fds[2];
    Seen failed;
    failed.skipped = "no pipe to the child";
    if (::pipe(fds) != 0) return failed;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        Seen seen;
        if (mount_small_tmpfs(dir, seen)) work(seen);
        const std::string text = serialise(seen);
        (void)!::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return parse(text);
}

class FreeSpace : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(FreeSpace, GetKeepsTheReserveFree) {
    const SpaceCase& c = GetParam();
    VsftpdServer ftp;
    ASSERT_TRUE(ftp.ok()) << ftp.error();
    const std::string content = pattern_bytes(c.download, 9);
    ASSERT_TRUE(write_file(ftp.root() / "BIG", content));
    TempDir mount_point("freespace");
    const std::string dir = mount_point.path().string();
    const Seen seen = run_in_small_file_system(dir, [&](Seen& s) { get_into(dir, c, ftp.port(), s); });
    if (!seen.skipped.empty()) GTEST_SKIP() << seen.skipped;
    EXPECT_TRUE(mount_point.names().empty()) << "the tmpfs was seen outside its namespace";
    EXPECT_EQ(seen.names, "BIG.DAT ") << "a temporary file was left";
    if (c.lands) {
        EXPECT_EQ(seen.rc, 0) << seen.reply;
        EXPECT_EQ(seen.target_size, c.download);
        return;
    }
    EXPECT_EQ(seen.rc, -1);
    // The cause is on this side: the server's 426 for the aborted transfer
    // follows in the text but does not take the code.
    EXPECT_EQ(seen.code, VELFTP_ERROR_LOCAL_FILE) << seen.reply;
    EXPECT_EQ(seen.reply.rfind("Not enough free disk space for " + mount_point.file("BIG.DAT") + ": ", 0), 0u)
        << seen.reply;
    EXPECT_NE(seen.reply.find("the download stopped"), std::string::npos) << seen.reply;
    EXPECT_TRUE(seen.old_target_kept);
}

// 96 MiB hold 8 MiB with the 64 MiB reserve kept, but not 128 MiB, in
// either type (an ASCII size is not exact, so only the space check stops it).
INSTANTIATE_TEST_SUITE_P(Downloads, FreeSpace,
                         ::testing::Values(SpaceCase{"FitsBinary", 8u << 20, VELFTP_TYPE_BINARY, true},
                                           SpaceCase{"TooLargeBinary", 128u << 20, VELFTP_TYPE_BINARY, false},
                                           SpaceCase{"TooLargeAscii", 128u << 20, VELFTP_TYPE_ASCII, false}),
                         case_name);

// A backup restored into the small file system: its frame declares the
// content size, or (written by the zstd tool from a stream) does not.
struct RestoreCase {
    const char* name;
    std::size_t content;
    bool declares_size;
    std::int32_t outcome;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.name;
}

class FreeSpaceRestore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(FreeSpaceRestore, KeepsTheReserveFree) {
    const RestoreCase& c = GetParam();
    TempDir backups("freespace-backup");
    // Zeros: a 128 MiB content is a backup of a few KiB, as a hostile one is.
    backups.write("BIG.TXT", std::string(c.content, '\0'));
    const std::string backup = backups.file("BIG.RSLT");
    if (c.declares_size) {
        ASSERT_NE(velencode_encode_file(backups.file("BIG.TXT").c_str(), backup.c_str()), 0);
    } else {
        int code = -1;
        ASSERT_TRUE(
            velos::run_and_wait({"zstd", "-q", "-f", "--no-content-size", backups.file("BIG.TXT"), "-o", backup}, &code)
                .ok());
        ASSERT_EQ(code, 0);
    }
    TempDir mount_point("freespace");
    const std::string dir = mount_point.path().string();
    const Seen seen = run_in_small_file_system(dir, [&](Seen& s) {
        const std::string target = dir + "/BIG.DAT";
        if (!write_file(target, kOldTarget)) return;
        s.rc = velencode_restore_file(backup.c_str(), target.c_str());
        look_at(dir, target, s);
    });
    if (!seen.skipped.empty()) GTEST_SKIP() << seen.skipped;
    EXPECT_EQ(seen.rc, c.outcome);
    EXPECT_EQ(seen.names, "BIG.DAT ") << "a temporary file was left";
    if (c.outcome == VELENCODE_DONE) {
        EXPECT_EQ(seen.target_size, c.content);
    } else {
        EXPECT_TRUE(seen.old_target_kept);
    }
}

// 96 MiB hold 8 MiB with the 64 MiB reserve kept, but not 128 MiB: refused
// before a byte is written when the frame says so, stopped at the reserve
// when it does not.
INSTANTIATE_TEST_SUITE_P(Restores, FreeSpaceRestore,
                         ::testing::Values(RestoreCase{"Fits", 8u << 20, true, VELENCODE_DONE},
                                           RestoreCase{"DeclaredTooLarge", 128u << 20, true, VELENCODE_NO_SPACE},
                                           RestoreCase{"UndeclaredTooLarge", 128u << 20, false, VELENCODE_NO_SPACE}),
                         [](const ::testing::TestParamInfo<RestoreCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velxfr::test
