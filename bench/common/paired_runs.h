// Times our run and a peer's in interleaved pairs (ours, then the peer, then
// ours again...), so that a busy moment of the machine falls on both alike,
// and sums them up as the median of each side and of the per-pair ratio
// peer / ours (above 1: we are faster), with the ratio's spread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace velxfr::bench {

// At least five pairs, so that one odd run moves no median.
inline constexpr int kPairs = 5;

struct PairedFigures {
    double ours = -1;  // median seconds
    double peer = -1;
    double ratio = 0;  // median of peer / ours over the pairs
    double ratio_low = 0;
    double ratio_high = 0;
    int pairs = 0;
    [[nodiscard]] bool ok() const { return pairs > 0; }
};

inline double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Wall seconds of one run; -1 when it failed.
inline double seconds_of(const std::function<bool()>& run) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `before` runs ahead of every timed run and is not timed (a clean start).
// A failed run fails the whole measurement (pairs == 0).
inline PairedFigures paired_runs(const std::function<bool()>& ours, const std::function<bool()>& peer,
                                 const std::function<void()>& before = {}, int pairs = kPairs) {
    std::vector<double> o, p, r;
    for (int i = 0; i < pairs; ++i) {
        if (before) before();
        const double a = seconds_of(ours);
        if (before) before();
        const double b = seconds_of(peer);
        if (a <= 0 || b <= 0) return {};
        o.push_back(a);
        p.push_back(b);
        r.push_back(b / a);
    }
    PairedFigures f;
    f.ours = median(o);
    f.peer = median(p);
    f.ratio = median(r);
    f.ratio_low = *std::min_element(r.begin(), r.end());
    f.ratio_high = *std::max_element(r.begin(), r.end());
    f.pairs = pairs;
    return f;
}

// "1.07x (0.98-1.12, 5 pairs)"
inline void print_ratio(const PairedFigures& f) {
    std::printf("%.2fx (%.2f-%.2f, %d pairs)", f.ratio, f.ratio_low, f.ratio_high, f.pairs);
}

}  // namespace velxfr::bench
