// What a progress refresh costs: the loop FILEAUD runs while it reads a data
// file (a TRANSDLG refresh with function 1 on every 10th record, so 200,000
// refreshes for a 2,000,000-record file) through GS, with the Qt back end on
// the offscreen platform and with the scripted back end, in the same run.
// The loop that only fills the fields, without GS, is the floor; the work
// the refreshes report on is a pass over the records themselves (a checksum
// of 2,000,000 records of 450 bytes held in memory, cheaper than any real
// pass, which also reads and checks them).
//
//   panels_bench [refreshes] [--qt]   (default 200000; best of 5 rounds each;
//                                     --qt runs the Qt loop alone, for a profiler)
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qt_backend.h"
#include "shared/panels/transdlg.h"
#include "velpanels/areas.h"
#include "velpanels/script.h"

namespace {

namespace vp = velxfr::panels;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr int kRecordsPerRefresh = 10;
constexpr std::size_t kRecordWidth = 450;

// FILEAUD's two lines and the gauge for record `n` of `total`.
void fill(gs::Panel& p, long n, long total) {
    char line2[64];
    const int n2 = std::snprintf(line2, sizeof line2, "Verifying: Processing record - %7ld", n % 10000000);
    char gauge[8];
    std::snprintf(gauge, sizeof gauge, "%03ld", std::min(100L, n * 100 / std::max(total, 1L)));
    p.fields().set(vp::kTransDlgGauge, gauge);
    p.fields().set(vp::kTransDlgLine1, "Verifying Record count of VEL Case file...");
    p.fields().set(vp::kTransDlgLine2, std::string_view(line2, static_cast<std::size_t>(n2)));
}

double best_ms(const std::function<void()>& run) {
    double best = 1e300;
    for (int r = 0; r < kRounds; ++r) {
        const auto t0 = Clock::now();
        run();
        const std::chrono::duration<double, std::milli> d = Clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

void refreshes(long count, bool through_gs) {
    gs::Panel progress(vp::kTransDlg);
    const long total = count * kRecordsPerRefresh;
    for (long i = 1; i <= count; ++i) {
        fill(progress, i * kRecordsPerRefresh, total);
        if (through_gs) progress.refresh();
    }
    if (through_gs) progress.close();
}

// The runtime's own share: a back end that draws nothing.
class NullBackend final : public gs::Backend {
public:
    std::uint16_t show_and_wait(gs::PanelCall&) override { return gs::kEventClose; }
    std::uint16_t show_and_return(gs::PanelCall&) override { return gs::kEventNone; }
    void close(std::string_view, std::uint32_t, bool) override {}
    std::uint16_t message(const gs::MessageRequest&) override { return gs::kReplyOk; }
    gs::DialogResult dialog(const gs::DialogRequest&) override { return {}; }
};

// The work a verification pass reports on, at its cheapest.
unsigned long records_pass(long records) {
    std::vector<char> record(kRecordWidth);
    unsigned long sum = 0;
    for (long r = 0; r < records; ++r) {
        std::memset(record.data(), static_cast<int>('0' + r % 10), 9);
        for (const char c : record) sum = sum * 31 + static_cast<unsigned char>(c);
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    long count = 200000;
    bool qt_only = false;  // --qt: the Qt loop alone, for a profiler
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--qt") == 0) {
            qt_only = true;
        } else {
            count = std::max(1L, std::atol(argv[i]));
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    if (qt_only) {
        std::string error;
        std::unique_ptr<gs::qt::QtBackend> qt = gs::qt::QtBackend::create(error);
        if (!qt) return 1;
        (void)gs::replace_backend(qt.get());
        std::printf("Qt back end: %.1f ms\n", best_ms([&] { refreshes(count, true); }));
        (void)gs::replace_backend(nullptr);
        return 0;
    }
    const double floor = best_ms([&] { refreshes(count, false); });

    NullBackend null_backend;
    (void)gs::replace_backend(&null_backend);
    const double runtime_only = best_ms([&] { refreshes(count, true); });
    (void)gs::replace_backend(nullptr);

    std::string error;
    std::unique_ptr<gs::qt::QtBackend> qt = gs::qt::QtBackend::create(error);
    if (!qt) {
        std::fprintf(stderr, "panels_bench: %s\n", error.c_str());
        return 1;
    }
    (void)gs::replace_backend(qt.get());
    const double with_qt = best_ms([&] { refreshes(count, true); });
    (void)gs::replace_backend(nullptr);
    qt.reset();

    // Last: the scripted back end's record grows with every call.
    const double scripted = best_ms([&] {
        gs::script::Session session({});
        refreshes(count, true);
    });

    volatile unsigned long sink = 0;
    const double work = best_ms([&] { sink = records_pass(count * kRecordsPerRefresh); });
    (void)sink;

    const auto per_call = [&](double ms) { return (ms - floor) * 1e6 / static_cast<double>(count); };
    std::printf("TRANSDLG function-1 refreshes, %ld calls, best of %d rounds (platform %s)\n", count, kRounds,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  fields only, no GS        %9.1f ms\n", floor);
    std::printf("  GS, back end drawing nothing %6.1f ms   %7.0f ns a refresh\n", runtime_only, per_call(runtime_only));
    std::printf("  GS, scripted back end     %9.1f ms   %7.0f ns a refresh\n", scripted, per_call(scripted));
    std::printf("  GS, Qt back end           %9.1f ms   %7.0f ns a refresh\n", with_qt, per_call(with_qt));
    std::printf(
        "  Qt back end's own share   %9.1f ms   %7.0f ns a refresh (opening the window "
        "and drawing a frame every %lld ms included)\n",
        with_qt - runtime_only, (with_qt - runtime_only) * 1e6 / static_cast<double>(count),
        static_cast<long long>(gs::qt::QtBackend::kFrameInterval.count()));
    std::printf("  Qt / scripted             %9.2f\n", with_qt / scripted);
    std::printf("  the pass reported on (%ld records of %zu bytes, in memory) %.1f ms:\n", count * kRecordsPerRefresh,
                kRecordWidth, work);
    std::printf("    GS with Qt %.2f%% of it (the Qt back end alone %.2f%%), GS scripted %.2f%%\n",
                100.0 * (with_qt - floor) / work, 100.0 * (with_qt - runtime_only) / work,
                100.0 * (scripted - floor) / work);
    return 0;
}
