// Crash safety: a child doing a 256 MiB get, a run of VELXFR.CFG saves, a
// FILEAUD rewrite or a 128 MiB result backup is killed with SIGKILL at random points of the operation
// (a random delay within its measured duration). After every kill the target
// must be the old file or the new one, whole; the temporary file a killed
// child left may live only until the next child has staged its own, and a
// last run to the end leaves nothing but the target.
//
// VELXFR_CRASH_SEED repeats a run's kill points (the seed is printed).
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/vsftpd_server.h"
#include "velos/staged_file.h"
#include "verify/test_fixture.h"

namespace velxfr::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr const char* kChild = CRASH_CHILD;
constexpr const char* kChildName = "crash_child";  // its /proc comm, in staged names

unsigned seed() {
    if (const char* env = std::getenv("VELXFR_CRASH_SEED"))
        return static_cast<unsigned>(std::strtoul(env, nullptr, 10));
    return std::random_device{}();
}

struct ChildRun {
    bool finished = false;  // said "done" before any kill
    milliseconds took{0};   // from "start" to "done" (or to the kill)
    long pid = 0;
};

// Runs the child; with kill_after, kills it that long after it said "start".
ChildRun run_child(const std::vector<std::string>& args, std::optional<milliseconds> kill_after = std::nullopt) {
    std::vector<std::string> argv{kChild};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child;
    ChildRun run;
    EXPECT_TRUE(child.start(argv));
    run.pid = child.pid();
    const auto started = child.read_line(milliseconds(30000));
    EXPECT_EQ(started, "start") << "the child did not get to its operation";
    const auto t0 = Clock::now();
    const auto done = child.read_line(kill_after.value_or(milliseconds(120000)));
    run.finished = done == "done";
    if (!run.finished) ::kill(static_cast<pid_t>(run.pid), SIGKILL);
    run.took = std::chrono::duration_cast<milliseconds>(Clock::now() - t0);
    child.stop();  // reaps it: nothing of it writes after this
    return run;
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// The staged files in folder, by the pid that made them; other hidden files
// count as pid 0 (never allowed).
std::vector<long> staged_owners(const std::filesystem::path& folder) {
    std::vector<long> owners;
    for (const std::string& name : names_in(folder)) {
        if (name.empty() || name.front() != '.') continue;
        velos::StagedName parsed;
        const bool ours = velos::parse_staged_name(name, parsed) && parsed.program == kChildName;
        owners.push_back(ours ? parsed.pid : 0);
    }
    return owners;
}

// Kills the operation `kills` times at random points and checks each time
// that `is_old_or_new` holds and that what a dead child left goes with the
// next child that got as far as staging its own file (removing stale ones
// comes first; children killed before that point may leave them longer). `prepare` runs before
// every child (to put the old file back).
struct KillLoop {
    std::filesystem::path folder;  // where the target and its staged files live
    std::vector<std::string> args;
    std::function<void()> prepare;
    std::function<void()> is_old_or_new;  // records failures itself

    // Returns how many kills left a staged file behind.
    int run(int kills, milliseconds duration) const {
        const unsigned kill_seed = seed();
        std::cout << "kill points: VELXFR_CRASH_SEED=" << kill_seed << "\n";
        SCOPED_TRACE("VELXFR_CRASH_SEED=" + std::to_string(kill_seed));
        std::mt19937 random(kill_seed);
        std::uniform_int_distribution<long> delay(0, std::max<long>(1, static_cast<long>(duration.count())));
        std::set<long> may_remain;  // dead children no later child has staged a file after
        int left_behind = 0;
        for (int i = 0; i < kills && !::testing::Test::HasFailure(); ++i) {
            prepare();
            const ChildRun r = run_child(args, milliseconds(delay(random)));
            SCOPED_TRACE("kill " + std::to_string(i) + " after " + std::to_string(r.took.count()) + " ms");
            is_old_or_new();
            const std::vector<long> owners = staged_owners(folder);
            const bool staged_own = std::find(owners.begin(), owners.end(), r.pid) != owners.end();
            for (long owner : owners) {
                EXPECT_TRUE(owner == r.pid || (may_remain.count(owner) == 1 && !staged_own && !r.finished))
                    << "a staged file of pid " << owner << " outlived the next run";
            }
            if (staged_own) ++left_behind;
            if (staged_own || r.finished) may_remain.clear();
            if (!r.finished) may_remain.insert(r.pid);
        }
        return left_behind;
    }
};

// A last run to the end: the target is the new file and nothing else is left.
void finish_and_check_clean(const KillLoop& loop, const std::set<std::string>& expected_names) {
    loop.prepare();
    EXPECT_TRUE(run_child(loop.args).finished);
    EXPECT_EQ(names_in(loop.folder), expected_names);
}

int report(int left_behind) {
    std::cout << left_behind << " kills left a staged file for the next run to remove\n";
    return left_behind;
}

bool is_one_of(const std::optional<std::string>& content, const std::string& a, const std::string& b) {
    return content && (*content == a || *content == b);
}

TEST(CrashSafety, KilledGetLeavesTheOldOrTheNewFileWhole) {
    VsftpdServer ftp;
    ASSERT_TRUE(ftp.ok()) << ftp.error();
    const std::string new_file = pattern_bytes(256u << 20, 3);
    const std::string old_file = pattern_bytes(1u << 20, 5);
    ASSERT_TRUE(write_file(ftp.root() / "BIG", new_file));
    TempDir folder("crash-get");
    const auto target = folder / "BIG.DAT";
    KillLoop loop{folder.path(),
                  {"get", std::to_string(ftp.port()), VsftpdServer::kUser, "crash@test", "pub/BIG", target.string()},
                  [&] { ASSERT_TRUE(write_file(target, old_file)); },
                  [&] { EXPECT_TRUE(is_one_of(read_file(target), old_file, new_file)) << "target cut or mixed"; }};
    loop.prepare();
    const ChildRun whole = run_child(loop.args);
    ASSERT_TRUE(whole.finished);
    ASSERT_EQ(read_file(target), new_file);
    std::cout << "a whole get of 256 MiB took " << whole.took.count() << " ms\n";
    EXPECT_GT(report(loop.run(20, whole.took)), 0) << "no kill hit the transfer: the cleanup went untested";
    finish_and_check_clean(loop, {"BIG.DAT"});
}

TEST(CrashSafety, KilledConfigurationSavesLeaveOneWholeRecord) {
    TempDir inputs("crash-cfg-in");
    TempDir folder("crash-cfg");
    const config::Record old_record = config::default_record();
    config::Record new_record = configuration();
    set_text(field_span(new_record, config::kTransactionNumber), "000000777");
    const std::string old_text(old_record.begin(), old_record.end());
    const std::string new_text(new_record.begin(), new_record.end());
    inputs.write("old", old_text);
    inputs.write("new", new_text);
    const auto target = folder / config::kFileName;
    constexpr int kSaves = 50;  // one child: many saves, so a kill lands at any point of one
    KillLoop loop{folder.path(),
                  {"save", target.string(), inputs.file("old"), inputs.file("new"), std::to_string(kSaves)},
                  [&] { ASSERT_TRUE(write_file(target, old_text)); },
                  [&] { EXPECT_TRUE(is_one_of(read_file(target), old_text, new_text)) << "VELXFR.CFG cut or mixed"; }};
    loop.prepare();
    const ChildRun whole = run_child(loop.args);
    ASSERT_TRUE(whole.finished);
    std::cout << kSaves << " saves took " << whole.took.count() << " ms\n";
    EXPECT_GT(report(loop.run(30, whole.took)), 0) << "no kill hit a save: the cleanup went untested";
    finish_and_check_clean(loop, {std::string(config::kFileName)});
}

TEST(CrashSafety, KilledResultBackupLeavesTheOldOrTheNewBackupWhole) {
    TempDir inputs("crash-backup-in");
    TempDir folder("crash-backup");
    inputs.write("OLD.TXT", pattern_bytes(1u << 20, 5));
    inputs.write("RESULTS.TXT", pattern_bytes(128u << 20, 7));
    const auto target = folder / "RESULTS_01022027@0930.RSLT";
    // The two backups a whole run leaves: yesterday's and today's.
    ASSERT_TRUE(run_child({"encode", inputs.file("OLD.TXT"), target.string()}).finished);
    const auto old_backup = read_file(target);
    std::string new_backup;
    KillLoop loop{folder.path(),
                  {"encode", inputs.file("RESULTS.TXT"), target.string()},
                  [&] { ASSERT_TRUE(write_file(target, *old_backup)); },
                  [&] { EXPECT_TRUE(is_one_of(read_file(target), *old_backup, new_backup)) << "backup cut or mixed"; }};
    const ChildRun whole = run_child(loop.args);
    ASSERT_TRUE(whole.finished);
    new_backup = read_file(target).value_or("");
    ASSERT_TRUE(old_backup && *old_backup != new_backup);
    std::cout << "a backup of 128 MiB took " << whole.took.count() << " ms\n";
    EXPECT_GT(report(loop.run(20, whole.took)), 0) << "no kill hit the backup: the cleanup went untested";
    finish_and_check_clean(loop, {target.filename().string()});
}

// FFS PROV details dated `date`, with their trailer.
std::string prov_file(int details, const char* date) {
    return file(3, "detail date=" + std::string(date) + " *" + std::to_string(details) +
                       "\ntrailer count=" + std::to_string(details + 1));
}

TEST(CrashSafety, KilledFileaudRewriteLeavesTheOldOrTheNewUploadFile) {
    TempDir inputs("crash-fileaud-in");
    TempDir dir("crash-fileaud");
    const config::Record cfg = configuration();
    const std::string cfg_text(cfg.begin(), cfg.end());
    dir.write(config::kFileName, cfg_text);
    constexpr int kDetails = 40000;
    const std::string new_input = prov_file(kDetails, "20100316");
    auto call_for = [&](const std::string& input) {
        dir.write("PROV.DAT", input);
        inputs.write("call", call_record('1', 3, dir.path().string(), "PROV.DAT", input.size()));
    };
    const auto target = dir / "UPLOAD" / "VELPROV.TRN";
    const std::vector<std::string> args{"fileaud", dir.path().string(), inputs.file("call")};
    // The old upload file is what the same pass made of yesterday's file.
    call_for(prov_file(kDetails, "20100315"));
    ASSERT_TRUE(run_child(args).finished);
    const auto old_out = read_file(target);
    call_for(new_input);
    const ChildRun whole = run_child(args);
    ASSERT_TRUE(whole.finished);
    const auto new_out = read_file(target);
    ASSERT_TRUE(old_out && new_out && *old_out != *new_out);
    std::cout << "a FILEAUD rewrite of " << kDetails << " records took " << whole.took.count() << " ms\n";
    KillLoop loop{target.parent_path(), args, [&] { ASSERT_TRUE(write_file(target, *old_out)); },
                  [&] {
                      EXPECT_TRUE(is_one_of(read_file(target), *old_out, *new_out)) << "VELPROV.TRN cut or mixed";
                      EXPECT_EQ(read_file(dir / "PROV.DAT"), new_input);
                      EXPECT_EQ(read_file(dir / config::kFileName), cfg_text);
                  }};
    EXPECT_GT(report(loop.run(30, whole.took)), 0) << "no kill hit the rewrite: the cleanup went untested";
    finish_and_check_clean(loop, {"VELPROV.TRN"});
    EXPECT_EQ(dir.names(), (std::set<std::string>{"DOWNLOAD", "PROV.DAT", "UPLOAD", std::string(config::kFileName)}));
}

}  // namespace
}  // namespace velxfr::test
