// xfrdemo-shot: saves a picture of the whole X screen once what it shows has
// settled, for a look at a demo that runs under Xvfb.
//
//   xfrdemo-shot OUT.png [--settle MS] [--timeout SECONDS]
//
// The screen has settled when it shows more than one colour and has not
// changed for MS milliseconds (default 1500); a blinking cursor does not
// count as a change. Gives up after SECONDS
// (default 60) and saves what the screen shows then.
//
// Exit status: 0 saved a settled screen, 1 saved after the time-out or could
// not save, 2 bad arguments or no X display.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <string>
#include <string_view>

#include "shared/fixed_width.h"

namespace {

bool uniform(const QImage& image) {
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != first) return false;
    return true;
}

// A blinking text cursor is not a change: up to 2000 pixels may differ
// between two pictures of a settled screen.
bool same_picture(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return false;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (pa[x] != pb[x] && ++differ > 2000) return false;
    }
    return true;
}

bool parse_number(std::string_view text, int& out) {
    const auto value = text.size() <= 7 ? velxfr::read_digits(text) : std::nullopt;
    if (value) out = static_cast<int>(*value);
    return value.has_value();
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    int settle_ms = 1500;
    int timeout_s = 60;
    bool bad = false;
    for (int i = 1; i < argc && !bad; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--settle" || arg == "--timeout") && i + 1 < argc)
            bad = !parse_number(argv[++i], arg == "--settle" ? settle_ms : timeout_s);
        else if (out.empty() && !arg.starts_with("-"))
            out = arg;
        else
            bad = true;
    }
    if (bad || out.empty()) {
        std::fputs("usage: xfrdemo-shot OUT.png [--settle MS] [--timeout SECONDS]\n", stderr);
        return 2;
    }
    // The screen of the X server the demo draws on, whatever the caller chose
    // for its own windows. Qt ends a program whose only platform fails, so a
    // display that cannot be reached falls back to one that draws nothing.
    qputenv("QT_QPA_PLATFORM", "xcb;minimal");
    int qt_argc = 1;
    QGuiApplication app(qt_argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() != "xcb" || screen == nullptr) {
        std::fprintf(stderr, "xfrdemo-shot: cannot reach the X display \"%s\"\n", qgetenv("DISPLAY").constData());
        return 2;
    }

    const QDeadlineTimer deadline(static_cast<qint64>(timeout_s) * 1000);
    QImage last;
    QElapsedTimer unchanged;
    bool settled = false;
    while (!deadline.hasExpired()) {
        const QImage now = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (!same_picture(now, last) || uniform(now)) {
            last = now;
            unchanged.restart();
        } else if (unchanged.elapsed() >= settle_ms) {
            settled = true;
            break;
        }
        QThread::msleep(200);
    }
    if (last.isNull() || !last.save(QString::fromStdString(out), "PNG")) {
        std::fprintf(stderr, "xfrdemo-shot: could not save %s\n", out.c_str());
        return 1;
    }
    if (!settled) std::fprintf(stderr, "xfrdemo-shot: the screen did not settle; saved it as it was\n");
    return settled ? 0 : 1;
}
