// Encodes and decodes a large file with velencode and with the zstd command
// (one thread, the same level), a few rounds each, on result-like records and
// on random bytes, and prints the best times and our speed as a share of
// zstd's (above 1 means we are faster). Our encoder syncs its output before
// the rename, so zstd's runs end with a sync of their output too; the
// unsynced zstd time is shown for reference.
//
//   encode_bench [MiB]     (default 256; the files are made in $TMPDIR or /tmp)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "velencode.h"
#include "velos/directories.h"
#include "velos/file_ops.h"
#include "velos/process.h"

namespace {

constexpr int kRounds = 3;

// Fixed-width records such as the result files hold: mostly text, with
// numbers and names that vary.
bool make_records(const std::string& path, std::size_t bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::mt19937_64 rng(42);
    static const char* kNames[] = {"SMITH", "JONES", "GARCIA", "MILLER", "DAVIS", "WILSON", "TAYLOR", "MOORE"};
    char record[160];
    std::size_t written = 0;
    while (written < bytes) {
        const auto r = rng();
        const int n = std::snprintf(record, sizeof record, "C%09llu%-20s%-12s%08llu%06llu RESULT %c %-30s\r\n",
                                    static_cast<unsigned long long>(r % 1000000000ULL), kNames[r % 8],
                                    kNames[(r >> 8) % 8], static_cast<unsigned long long>((r >> 16) % 100000000ULL),
                                    static_cast<unsigned long long>((r >> 40) % 1000000ULL),
                                    static_cast<char>('A' + (r >> 60) % 6), (r >> 59) & 1 ? "ACCEPTED" : "REJECTED");
        const std::size_t len = std::min(static_cast<std::size_t>(n), bytes - written);
        if (std::fwrite(record, 1, len, out) != len) {
            std::fclose(out);
            return false;
        }
        written += len;
    }
    return std::fclose(out) == 0;
}

// Bytes nothing can compress: the worst case for the writes.
bool make_random(const std::string& path, std::size_t bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::mt19937_64 rng(7);
    std::vector<std::uint64_t> block(1 << 14);
    for (std::size_t written = 0; written < bytes;) {
        for (auto& w : block) w = rng();
        const std::size_t len = std::min(block.size() * sizeof block[0], bytes - written);
        if (std::fwrite(block.data(), 1, len, out) != len) {
            std::fclose(out);
            return false;
        }
        written += len;
    }
    return std::fclose(out) == 0;
}

double best_seconds(const std::function<bool()>& run) {
    double best = 1e30;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) return -1;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

bool zstd(std::vector<std::string> args) {
    args.insert(args.begin(), {"zstd", "-q", "-f", "--no-progress", "-T1"});
    int code = -1;
    return velos::run_and_wait(args, &code).ok() && code == 0;
}

// Our encoder syncs its output before the rename; this gives zstd the same
// last step, so the ratio compares like with like.
bool synced(bool ran, const std::string& path) {
    int code = -1;
    return ran && velos::run_and_wait({"sync", path}, &code).ok() && code == 0;
}

bool same_content(const std::string& a, const std::string& b) {
    int code = -1;
    return velos::run_and_wait({"cmp", "-s", a, b}, &code).ok() && code == 0;
}

std::uint64_t size_of(const std::string& path) {
    std::uint64_t size = 0;
    return velos::file_size(path, size).ok() ? size : 0;
}

struct Sample {
    const char* name;
    bool (*make)(const std::string&, std::size_t);
};

// One sample: encode and decode, ours and zstd's; false when a run failed.
bool run_sample(const Sample& sample, const std::string& dir, std::size_t mib) {
    const std::string in = dir + "/RESULTS.TXT", ours = dir + "/OURS.RSLT", theirs = dir + "/ZSTD.RSLT";
    const std::string ours_out = dir + "/OURS.OUT", theirs_out = dir + "/ZSTD.OUT";
    // The sample goes to disk first, so its writeback does not fall into a run.
    bool ok = sample.make(in, mib << 20) && synced(true, in);
    if (ok) {
        const std::string level = "-" + std::to_string(VELENCODE_LEVEL);
        const double enc_ours = best_seconds([&] { return velencode_encode_file(in.c_str(), ours.c_str()) != 0; });
        const double enc_zstd = best_seconds([&] { return zstd({level, in, "-o", theirs}); });
        const double enc_sync = best_seconds([&] { return synced(zstd({level, in, "-o", theirs}), theirs); });
        const double dec_ours =
            best_seconds([&] { return velencode_decode_file(ours.c_str(), ours_out.c_str()) != 0; });
        const double dec_zstd = best_seconds([&] { return zstd({"-d", theirs, "-o", theirs_out}); });
        const double dec_sync = best_seconds([&] {
            return synced(zstd({"-d", theirs, "-o", theirs_out}), theirs_out);
        });
        ok = std::min({enc_ours, enc_zstd, enc_sync, dec_ours, dec_zstd, dec_sync}) >= 0 &&
             same_content(in, ours_out) && same_content(in, theirs_out);
        if (ok) {
            const double mb = static_cast<double>(mib << 20) / 1e6;
            std::printf("%s, %zu MiB (backup %llu bytes, zstd's %llu)\n", sample.name, mib,
                        static_cast<unsigned long long>(size_of(ours)),
                        static_cast<unsigned long long>(size_of(theirs)));
            std::printf("  %-8s %10.3fs %10.3fs %10.3fs %12.2fx   (ours %.0f MB/s)\n", "encode", enc_ours, enc_sync,
                        enc_zstd, enc_sync / enc_ours, mb / enc_ours);
            std::printf("  %-8s %10.3fs %10.3fs %10.3fs %12.2fx   (ours %.0f MB/s)\n", "decode", dec_ours, dec_sync,
                        dec_zstd, dec_sync / dec_ours, mb / dec_ours);
        }
    }
    for (const std::string& f : {in, ours, theirs, ours_out, theirs_out}) (void)velos::delete_file(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    if (mib == 0) {
        std::fprintf(stderr, "usage: encode_bench [MiB]\n");
        return 2;
    }
    std::string dir = velos::temp_directory() + "/velxfr-encode-bench-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("in %s; zstd -T1 level %d; best of %d rounds; speed = zstd+sync time / ours\n", dir.c_str(),
                VELENCODE_LEVEL, kRounds);
    std::printf("  %-8s %11s %11s %11s %13s\n", "", "velencode", "zstd+sync", "zstd", "speed");
    int rc = 0;
    for (const Sample& s : {Sample{"result records", &make_records}, Sample{"random bytes", &make_random}}) {
        if (!run_sample(s, dir, mib)) {
            std::fprintf(stderr, "%s: a run failed or a round trip differs\n", s.name);
            rc = 1;
        }
    }
    ::rmdir(dir.c_str());
    return rc;
}
