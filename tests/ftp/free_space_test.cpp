// The get's free-space rule on a small real file system: a 96 MiB tmpfs,
// mounted in a private mount namespace of a forked child (so nothing of it
// is seen outside and it goes when the child does). A download that fits
// with the reserve kept lands; one larger than the file system stops with
// a clear message, keeps the old target and leaves no temporary file.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/vsftpd_server.h"
#include "velftp.h"
#include "velftp_options.h"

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
    std::string reply;
    std::size_t target_size = 0;
    bool old_target_kept = false;
    std::string names;  // every name left in the folder, space-separated
};

std::string serialise(const Seen& s) {
    std::ostringstream out;
    out << s.skipped << '\n'
        << s.rc << '\n'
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
    in >> s.rc >> s.target_size >> s.old_target_kept;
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

void get_into(const std::string& dir, const SpaceCase& c, int port, Seen& seen) {
    const std::string target = dir + "/BIG.DAT";
    if (!write_file(target, kOldTarget)) return;
    velftp_initialise("", 0);
    const velftp_handle h = velftp_connect("127.0.0.1", port, 0, 0, 20, 0, 0);
    if (velftp_log_on(h, VsftpdServer::kUser, "space@test", 0) == 0) {
        velftp_transfer_type(h, c.type_code);
        seen.rc = velftp_get_file(h, target.c_str(), "pub/BIG", 0, 0);
        char reply[1000] = {};
        velftp_last_reply_text(h, reply, sizeof reply);
        seen.reply = reply;
    }
    velftp_disconnect(h);
    velftp_release();
    const auto now = read_file(target);
    seen.target_size = now ? now->size() : 0;
    seen.old_target_kept = now == kOldTarget;
    for (const auto& e : std::filesystem::directory_iterator(dir)) seen.names += e.path().filename().string() + " ";
}

// Forks; the child mounts the tmpfs on dir, gets into it and reports.
Seen run_in_small_file_system(const std::string& dir, const SpaceCase& c, int port) {
    int fds[2];
    Seen failed;
    failed.skipped = "no pipe to the child";
    if (::pipe(fds) != 0) return failed;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        Seen seen;
        if (mount_small_tmpfs(dir, seen)) get_into(dir, c, port, seen);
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
    const Seen seen = run_in_small_file_system(mount_point.path().string(), c, ftp.port());
    if (!seen.skipped.empty()) GTEST_SKIP() << seen.skipped;
    EXPECT_TRUE(mount_point.names().empty()) << "the tmpfs was seen outside its namespace";
    EXPECT_EQ(seen.names, "BIG.DAT ") << "a temporary file was left";
    if (c.lands) {
        EXPECT_EQ(seen.rc, 0) << seen.reply;
        EXPECT_EQ(seen.target_size, c.download);
        return;
    }
    EXPECT_EQ(seen.rc, -1);
    // The code may be the server's answer to the aborted transfer (426);
    // the text starts with why the get stopped.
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

}  // namespace
}  // namespace velxfr::test
