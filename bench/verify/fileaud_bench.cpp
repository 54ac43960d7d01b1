// FILEAUD over a large Case file: the verify-only pass (after a download)
// and the rewrite pass (before an upload, header inserted), next to
// `cat file > /dev/null`, `cp file copy` and `cp file copy && sync copy` on
// the same file in the same run. The rewrite syncs its file before the
// rename (and the folder after); plain cp syncs nothing.
// Panels go to the scripted back end; the clock is fake, so the pause at the
// end of a pass is not part of the figures.
//
//   fileaud_bench [MiB]   (default 1024; files are made in $TMPDIR or /tmp)
//   fileaud_bench MiB verify|rewrite   one pass only, for a profiler
//
// FILEAUD_BENCH_MODULE names another FILEAUD.SO to time (an older build, to
// compare before and after in one session).
//
// Each pass runs in a child process of its own, so its peak memory (maximum
// resident set) is its own; a pass over a file an eighth of the size shows
// whether that peak grows with the file.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "shared/verify_record.h"
#include "velos/clock.h"
#include "velos/module.h"
#include "velos/process.h"
#include "velpanels/script.h"
#include "verify/fileaud.h"

namespace {

namespace fs = std::filesystem;
using namespace velxfr;

constexpr int kRounds = 5;
constexpr std::size_t kRecord = 450;

// A Case file without a header (so the rewrite inserts one): details of all
// six classes over a few dates, and a trailer counting details and itself.
std::uint64_t make_case_file(const std::string& path, std::uint64_t bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    const std::uint64_t details = bytes / (kRecord + 2) - 1;
    std::vector<char> chunk;
    chunk.reserve(8 << 20);
    char rec[kRecord + 2];
    std::memset(rec, ' ', kRecord);
    rec[kRecord] = '\r';
    rec[kRecord + 1] = '\n';
    std::memcpy(rec, "123456789", 9);
    static constexpr char kTags[] = "ABMDPQ";
    for (std::uint64_t i = 0; i < details; ++i) {
        rec[22] = kTags[i % 6];
        std::memcpy(rec + 394, i < details / 2 ? "20100315" : "20100316", 8);
        chunk.insert(chunk.end(), rec, rec + sizeof rec);
        if (chunk.size() >= (8u << 20)) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) return 0;
            chunk.clear();
        }
    }
    std::memset(rec, ' ', kRecord);
    rec[22] = 'T';
    const std::string count = digits_text(details + 1, 8);
    std::memcpy(rec + 23, count.data(), 8);
    chunk.insert(chunk.end(), rec, rec + sizeof rec);
    if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) return 0;
    return std::fclose(out) == 0 ? details + 2 : 0;
}

bool write_configuration(const fs::path& folder) {
    config::Record r = config::default_record();
    set_text(field_span(r, config::description_field(1)), "Case");
    set_text(field_span(r, config::kProviderId), "PR012345");
    set_text(field_span(r, config::kPrimaryEmail), "office@provider.example");
    std::FILE* out = std::fopen((folder / "VELXFR.CFG").c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(r.data(), 1, r.size(), out) == r.size();
    return std::fclose(out) == 0 && ok;
}

struct Run {
    double seconds = -1;
    double user = 0;    // CPU seconds in the process
    double system = 0;  // CPU seconds in the kernel on its behalf
    long peak_kib = 0;
    char result = '?';
};

double seconds_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

std::string module_path() {
    const char* other = std::getenv("FILEAUD_BENCH_MODULE");
    return other != nullptr && *other != '\0' ? other : std::string(VELXFR_DIST_DIR) + "/FILEAUD.SO";
}

// One FILEAUD call in a child process; its time, peak memory and result.
Run fileaud_pass(const fs::path& folder, const std::string& name, char mode) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipefd[0]);
        velos::Module module;
        char result = '!';
        if (module.load_path(module_path()).ok()) {
            auto* entry = module.entry<fileaud_entry>(FILEAUD_ENTRY_NAME);
            std::string call(verifyrec::kSize, ' ');
            const verifyrec::Span rec(call.data(), verifyrec::kSize);
            verifyrec::set_mode(rec, mode);
            verifyrec::set_file_type(rec, '1');
            verifyrec::set_folder(rec, folder.string());
            verifyrec::set_file_name(rec, name);
            verifyrec::set_file_size(rec, fs::file_size(folder / name));
            std::string status(FILEAUD_STATUS_RECORD_SIZE, ' ');
            std::string summary(FILEAUD_SUMMARY_SIZE, '\0');
            gs::script::Session session({});
            if (entry != nullptr) entry(call.data(), status.data(), summary.data());
            result = verifyrec::result(rec);
        }
        (void)!::write(pipefd[1], &result, 1);
        ::_exit(0);
    }
    ::close(pipefd[1]);
    Run run;
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (::read(pipefd[0], &run.result, 1) != 1) run.result = '?';
    ::close(pipefd[0]);
    run.seconds = took.count();
    run.peak_kib = usage.ru_maxrss;
    run.user = seconds_of(usage.ru_utime);
    run.system = seconds_of(usage.ru_stime);
    return run;
}

double command_seconds(const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    int code = -1;
    if (!velos::run_and_wait(argv, &code).ok() || code != 0) return -1;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

struct Figures {
    double cat = 1e30, cp = 1e30, cp_sync = 1e30;
    Run verify, rewrite, verify_small, rewrite_small;
};

// Rounds alternate between the peers and the passes, so that a busy machine
// weighs on both alike; each figure is the best of its rounds.
Figures measure(const fs::path& folder, const std::string& big) {
    Figures f;
    f.verify.seconds = f.rewrite.seconds = 1e30;
    auto keep = [](Run& best, const Run& r) {
        const long peak = std::max(best.peak_kib, r.peak_kib);
        if (r.seconds < best.seconds) best = r;
        best.peak_kib = peak;
    };
    std::error_code ec;
    // Both writers start alike: neither output there, nothing left to write
    // back. (Memory just freed by a deleted output is cheaper to fill again on
    // some virtual machines, so either both get it or neither.)
    auto clear_outputs = [&] {
        fs::remove(folder / "COPY.DAT", ec);
        fs::remove(folder / "UPLOAD" / "VELCASE.TRN", ec);
        ::sync();
    };
    const std::string copy = (folder / "COPY.DAT").string();
    for (int i = 0; i < kRounds; ++i) {
        f.cat = std::min(f.cat, command_seconds({"/bin/sh", "-c", "cat \"$1\" > /dev/null", "sh", big}));
        keep(f.verify, fileaud_pass(folder, "CASE.DAT", '2'));
        clear_outputs();
        f.cp = std::min(f.cp, command_seconds({"cp", big, copy}));
        clear_outputs();
        f.cp_sync =
            std::min(f.cp_sync, command_seconds({"/bin/sh", "-c", "cp \"$1\" \"$2\" && sync \"$2\"", "sh", big, copy}));
        clear_outputs();
        keep(f.rewrite, fileaud_pass(folder, "CASE.DAT", '1'));
    }
    f.verify_small = fileaud_pass(folder, "SMALL.DAT", '2');
    f.rewrite_small = fileaud_pass(folder, "SMALL.DAT", '1');
    return f;
}

void report(const Figures& f, double size_mib) {
    auto mibs = [&](double s) { return s > 0 ? size_mib / s : 0.0; };
    auto pass = [&](const char* name, const Run& r) {
        std::printf("%-28s %9.3f %10.0f %12ld %8c %7.3f %7.3f\n", name, r.seconds, mibs(r.seconds), r.peak_kib,
                    r.result, r.user, r.system);
    };
    std::printf("%-28s %9s %10s %12s %8s %7s %7s\n", "", "seconds", "MiB/s", "peak KiB", "result", "user", "system");
    std::printf("%-28s %9.3f %10.0f\n", "cat file > /dev/null", f.cat, mibs(f.cat));
    std::printf("%-28s %9.3f %10.0f\n", "cp file copy", f.cp, mibs(f.cp));
    std::printf("%-28s %9.3f %10.0f\n", "cp file copy && sync copy", f.cp_sync, mibs(f.cp_sync));
    pass("FILEAUD verify-only", f.verify);
    pass("FILEAUD rewrite", f.rewrite);
    std::printf("%-28s %9s %10s %12ld\n", "verify-only, 1/8 of the file", "", "", f.verify_small.peak_kib);
    std::printf("%-28s %9s %10s %12ld\n", "rewrite, 1/8 of the file", "", "", f.rewrite_small.peak_kib);
    std::printf("verify-only throughput / cat: %.2f   (goal: at least 0.50)\n", f.cat / f.verify.seconds);
    std::printf("rewrite throughput / cp:      %.2f   (goal: at least 1.00)\n", f.cp / f.rewrite.seconds);
    std::printf("rewrite throughput / cp+sync: %.2f   (both on disk at the end)\n", f.cp_sync / f.rewrite.seconds);
    std::printf("peak memory, full file / 1/8: verify %.2f, rewrite %.2f   (goal: no growth)\n",
                static_cast<double>(f.verify.peak_kib) / static_cast<double>(f.verify_small.peak_kib),
                static_cast<double>(f.rewrite.peak_kib) / static_cast<double>(f.rewrite_small.peak_kib));
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder =
        fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / ("fileaud-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv(velos::kFakeNowEnv, "2010-03-15T10:00:00", 1);
    if (::chdir(folder.c_str()) != 0 || !write_configuration(folder)) {
        std::fprintf(stderr, "cannot prepare %s\n", folder.c_str());
        return 1;
    }
    const std::string big = (folder / "CASE.DAT").string();
    const std::string small = (folder / "SMALL.DAT").string();
    const std::uint64_t records = make_case_file(big, mib << 20);
    const std::uint64_t small_records = make_case_file(small, (mib << 20) / 8);
    if (records == 0 || small_records == 0) {
        std::fprintf(stderr, "cannot write the sample files\n");
        return 1;
    }
    const double size_mib = static_cast<double>(fs::file_size(big)) / (1 << 20);
    std::printf("Case file: %.0f MiB, %llu records (and %llu for the memory check)\n", size_mib,
                static_cast<unsigned long long>(records), static_cast<unsigned long long>(small_records));

    if (argc > 2) {
        const Run r = fileaud_pass(folder, "CASE.DAT", std::string(argv[2]) == "rewrite" ? '1' : '2');
        std::printf("%s: %.3f s (user %.3f, system %.3f), result '%c'\n", argv[2], r.seconds, r.user, r.system,
                    r.result);
        std::error_code ec;
        fs::remove_all(folder, ec);
        return 0;
    }

    const Figures f = measure(folder, big);
    report(f, size_mib);
    std::error_code ec;
    fs::remove_all(folder, ec);
    const bool ok = f.verify.result == ' ' && f.rewrite.result == 'U';
    if (!ok) std::fprintf(stderr, "a pass did not end as expected\n");
    return ok ? 0 : 1;
}
