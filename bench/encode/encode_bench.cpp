// Encodes and decodes a large file with velencode and with the zstd command
// (one thread, the same level), in interleaved pairs, on result-like records
// and on random bytes, and prints the median times and our speed as a share
// of zstd's (above 1 means we are faster) with its spread over the pairs. Our
// encoder syncs its output before the rename, so zstd's runs end with a sync
// of their output too.
//
//   encode_bench [MiB]     (default 256; the files are made in $TMPDIR or /tmp;
//                           TMPDIR=/dev/shm keeps the disk out of the figures)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/paired_runs.h"
#include "velencode.h"
#include "velos/directories.h"
#include "velos/file_ops.h"
#include "velos/process.h"

namespace {

using velxfr::bench::paired_runs;
using velxfr::bench::PairedFigures;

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
        const PairedFigures enc = paired_runs([&] { return velencode_encode_file(in.c_str(), ours.c_str()) != 0; },
                                              [&] {
                                                  return synced(zstd({level, in, "-o", theirs}), theirs);
                                              });
        const PairedFigures dec =
            paired_runs([&] { return velencode_decode_file(ours.c_str(), ours_out.c_str()) != 0; },
                        [&] {
                            return synced(zstd({"-d", theirs, "-o", theirs_out}), theirs_out);
                        });
        ok = enc.ok() && dec.ok() && same_content(in, ours_out) && same_content(in, theirs_out);
        if (ok) {
            const double mb = static_cast<double>(mib << 20) / 1e6;
            std::printf("%s, %zu MiB (backup %llu bytes, zstd's %llu)\n", sample.name, mib,
                        static_cast<unsigned long long>(size_of(ours)),
                        static_cast<unsigned long long>(size_of(theirs)));
            for (const auto& [name, f] : {std::pair{"encode", enc}, std::pair{"decode", dec}}) {
                std::printf("  %-8s %10.3fs %10.3fs   ", name, f.ours, f.peer);
                velxfr::bench::print_ratio(f);
                std::printf("   (ours %.0f MB/s)\n", mb / f.ours);
            }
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
    std::printf("in %s; zstd -T1 level %d; medians of %d interleaved pairs; speed = zstd+sync time / ours\n",
                dir.c_str(), VELENCODE_LEVEL, velxfr::bench::kPairs);
    std::printf("  %-8s %11s %11s   %s\n", "", "velencode", "zstd+sync", "speed (spread)");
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
