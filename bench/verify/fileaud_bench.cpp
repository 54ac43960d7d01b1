// FILEAUD over a large Case file: the verify-only pass (after a download)
// and the rewrite pass (before an upload, header inserted), next to
// `cat file > /dev/null`, `cp file copy` and `cp file copy && sync copy` on
// the same file in the same run, in interleaved pairs. The rewrite syncs its file before the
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
#include <functional>
#include <string>
#include <vector>

#include "bench/paired_runs.h"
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
using velxfr::bench::median;
using velxfr::bench::paired_runs;
using velxfr::bench::PairedFigures;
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

bool command_ok(const std::vector<std::string>& argv) {
    int code = -1;
    return velos::run_and_wait(argv, &code).ok() && code == 0;
}

struct Pass {
    PairedFigures against;  // the pass next to its peer
    double user = 0;        // medians over the runs
    double system = 0;
    long peak_kib = 0;  // the highest
    char result = '?';  // of the last run
};

struct Figures {
    Pass verify, rewrite, rewrite_synced;  // against cat, cp and cp + sync
    Run verify_small, rewrite_small;
};

// The pass of `mode` in pairs with `peer`, `before` ahead of each run.
Pass paired_pass(const fs::path& folder, char mode, char expected, const std::vector<std::string>& peer,
                 const std::function<void()>& before) {
    Pass p;
    std::vector<double> user, system;
    p.against = paired_runs(
        [&] {
            const Run r = fileaud_pass(folder, "CASE.DAT", mode);
            user.push_back(r.user);
            system.push_back(r.system);
            p.peak_kib = std::max(p.peak_kib, r.peak_kib);
            p.result = r.result;
            return r.result == expected;
        },
        [&] { return command_ok(peer); }, before);
    p.user = median(user);
    p.system = median(system);
    return p;
}

Figures measure(const fs::path& folder, const std::string& big) {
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
    Figures f;
    f.verify = paired_pass(folder, '2', ' ', {"/bin/sh", "-c", "cat \"$1\" > /dev/null", "sh", big}, {});
    f.rewrite = paired_pass(folder, '1', 'U', {"cp", big, copy}, clear_outputs);
    f.rewrite_synced = paired_pass(
        folder, '1', 'U', {"/bin/sh", "-c", "cp \"$1\" \"$2\" && sync \"$2\"", "sh", big, copy}, clear_outputs);
    f.verify_small = fileaud_pass(folder, "SMALL.DAT", '2');
    f.rewrite_small = fileaud_pass(folder, "SMALL.DAT", '1');
    return f;
}

void report(const Figures& f, double size_mib) {
    auto mibs = [&](double s) { return s > 0 ? size_mib / s : 0.0; };
    std::printf("medians of %d interleaved pairs; ratio = peer seconds / ours (above 1: FILEAUD is faster)\n",
                velxfr::bench::kPairs);
    std::printf("%-28s %9s %8s %9s %8s %10s %7s %7s  %s\n", "", "seconds", "MiB/s", "peer s", "peer", "peak KiB",
                "user", "system", "ratio (spread)");
    auto row = [&](const char* name, const char* peer, const Pass& p) {
        std::printf("%-28s %9.3f %8.0f %9.3f %8s %10ld %7.3f %7.3f  ", name, p.against.ours, mibs(p.against.ours),
                    p.against.peer, peer, p.peak_kib, p.user, p.system);
        velxfr::bench::print_ratio(p.against);
        std::printf("\n");
    };
    row("FILEAUD verify-only", "cat", f.verify);
    row("FILEAUD rewrite", "cp", f.rewrite);
    row("FILEAUD rewrite (durable)", "cp+sync", f.rewrite_synced);
    std::printf("%-28s %9s %8s %9s %8s %10ld\n", "verify-only, 1/8 of the file", "", "", "", "",
                f.verify_small.peak_kib);
    std::printf("%-28s %9s %8s %9s %8s %10ld\n", "rewrite, 1/8 of the file", "", "", "", "", f.rewrite_small.peak_kib);
    std::printf("verify-only throughput / cat: %.2f   (goal: at least 0.50)\n", f.verify.against.ratio);
    std::printf("rewrite throughput / cp:      %.2f   (goal: at least 1.00)\n", f.rewrite.against.ratio);
    std::printf("rewrite throughput / cp+sync: %.2f   (goal: at least 1.00; both on disk at the end)\n",
                f.rewrite_synced.against.ratio);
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
    const bool ok = f.verify.against.ok() && f.rewrite.against.ok() && f.rewrite_synced.against.ok();
    if (!ok) std::fprintf(stderr, "a pass did not end as expected\n");
    return ok ? 0 : 1;
}
