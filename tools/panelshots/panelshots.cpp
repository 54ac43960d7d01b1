// panelshots: draws every panel of the catalogue below with the Qt back end
// (offscreen unless QT_QPA_PLATFORM names another platform), each filled with
// sample values, and writes <out>/<PANEL>.png with the window title drawn
// above the panel; menus get a picture per drop-down, and the message box
// styles one each. A reviewer looks at the pictures; the run fails when a
// panel draws nothing.
//
//   panelshots [--out DIR] [--scale FACTOR] [--screen WxH] [PANEL ...]
//   panelshots --missing SOURCE_DIR   lists the panel tables in the sources
//                                     that the catalogue does not draw yet
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue.h"
#include "engine/engine_panels.h"
#include "offscreen_screen.h"
#include "panel_window.h"
#include "qt_backend.h"
#include "velpanels/areas.h"

namespace {

namespace vp = velxfr::panels;
using velxfr::panelshots::catalogue;
using velxfr::panelshots::Entry;

// Puts a blue title bar above the grabbed panel. Sizes are worked out in logical pixels, while
// body.width() and body.height() give device pixels, hence the division by the ratio: at ratio 2 a
// grab 800 pixels wide counts as 400. A title longer than the panel widens the picture, with 24
// pixels of slack that cover the 10-pixel margins used when the text is drawn.
QImage with_title(const QPixmap& body, const QString& title) {
    const qreal dpr = body.devicePixelRatio();
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    const int bar = fm.height() + 12;
    const int width = std::max(static_cast<int>(body.width() / dpr), fm.horizontalAdvance(title) + 24);
    const int height = bar + static_cast<int>(body.height() / dpr);
    // The buffer is allocated in device pixels and then told its ratio, so the painter below works
    // in logical coordinates and the grab keeps its full resolution.
    QImage image(QSize(width, height) * dpr, QImage::Format_ARGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(QApplication::palette().color(QPalette::Window));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, width, bar), QColor(0x3A, 0x5F, 0x8F));
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(QRect(10, 0, width - 20, bar), Qt::AlignVCenter | Qt::AlignLeft, title);
    p.drawPixmap(0, bar, body);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // The outline is drawn one pixel short on each axis because drawRect puts its right and bottom
    // edges at x + width and y + height, which would fall outside the image.
    p.drawRect(0, 0, width - 1, height - 1);
    return image;
}

// Panel tables in the module folders ("inline constexpr gs::PanelDef kX{"NAME",
// "Title"...") that no catalogue entry draws. Exit status 1 when there are any.
int list_missing(const QString& source) {
    // The key is name and title together, because one panel name can be declared under different
    // titles, and each such declaration needs its own picture.
    std::set<std::pair<std::string, std::string>> drawn;
    for (const Entry& e : catalogue()) drawn.insert({std::string(e.def->name), std::string(e.def->title)});
    // Whitespace, line breaks included, may stand between the parts of a declaration, but name and
    // title must be string literals directly after the brace. Group 1 is the name, group 2 the
    // title.
    const QRegularExpression table(QString::fromLatin1(R"re(gs::PanelDef\s+\w+\s*\{\s*"([^"]*)"\s*,\s*"([^"]*)")re"));
    int missing = 0;
    for (const char* folder : {"shared", "engine", "launcher", "verify", "serverlist", "statuscallback", "bridge",
                               "tlscheck", "installer"}) {
        QDirIterator it(QDir(source).filePath(QString::fromLatin1(folder)),
                        {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = table.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch found = m.next();
                const std::pair<std::string, std::string> key{found.captured(1).toStdString(),
                                                              found.captured(2).toStdString()};
                if (drawn.count(key)) continue;
                std::printf("%s: %s \"%s\" is not in the catalogue\n", qPrintable(QDir(source).relativeFilePath(path)),
                            key.first.c_str(), key.second.c_str());
                ++missing;
            }
        }
    }
    return missing == 0 ? 0 : 1;
}

// The size test comes before the write, so an image under 20 pixels on either side leaves no file
// behind. Written paths go to stdout, failures to stderr.
bool save(const QImage& image, const QString& path) {
    if (image.isNull() || image.width() < 20 || image.height() < 20 || !image.save(path)) {
        std::fprintf(stderr, "panelshots: %s: nothing drawn or not written\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Makes a menu caption usable in a file name. The mnemonic mark is removed first so that it leaves
// no dash: "&File" becomes "File", while "Save &As..." becomes "Save-As---".
QString slug(QString s) {
    s.remove(QLatin1Char('&'));
    for (QChar& c : s)
        if (!c.isLetterOrNumber()) c = QLatin1Char('-');
    return s;
}

// Fills and refreshes a panel, then asks the backend for the window of that name and grabs it. The
// result is false if there is no window or if any of the pictures fails, but the remaining menus
// are still drawn.
bool draw_panel(gs::qt::QtBackend& backend, const Entry& entry, const QDir& out) {
    gs::Panel panel(*entry.def);
    entry.fill(panel);
    panel.refresh();
    gs::qt::PanelWindow* w = backend.window(entry.def->name);
    bool ok = w != nullptr;
    if (ok) {
        if (!w->scrolled()) w->adjustSize();  // a scrolled window keeps the size that fits its screen
        // Lets the layout and paint events queued by the resize run before the grab.
        QCoreApplication::processEvents();
        ok = save(with_title(w->grab(), w->windowTitle()),
                  out.filePath(QString::fromStdString(entry.file) + QStringLiteral(".png")));
        if (QMenuBar* bar = w->menu_bar()) {
            for (QAction* a : bar->actions()) {
                QMenu* menu = a->menu();
                if (!menu) continue;
                // The menu is grabbed without being popped up, so it has to be given its size
                // here.
                menu->adjustSize();
                // save stands on the left of && so that it runs even when an earlier picture has
                // failed; the same order is used for the other pictures.
                ok = save(menu->grab().toImage(),
                          out.filePath(QString::fromStdString(entry.file) + QStringLiteral("-menu-") + slug(a->text()) +
                                       QStringLiteral(".png"))) &&
                     ok;
            }
        }
    } else {
        std::fprintf(stderr, "panelshots: %s has no window\n", entry.file.c_str());
    }
    panel.close();
    return ok;
}

// A message box of each button set, over FTPSCRN, grabbed and answered.
bool draw_messages(const QDir& out) {
    struct Sample {
        const char* file;
        const char* style;
        int notice;
        const char* text;
    };
    const Sample samples[] = {
        {"message-10", "10", 0, "Error writing Backup Results file!"},
        {"message-23", "23", 0, "The file was sent before.\r\n\r\nDo you want to send it again?"},
        {"message-24", "24", 0, "Are you sure you want to delete the \r\nTransaction Logfile?"},
        {"message-30", "30", 0, "File already exists - Restore Aborted!"},
        {"message-notice1", "", 1, "No Application was found to open the document!"},
    };
    gs::Panel main(vp::kFtpScrn);
    bool ok = true;
    for (const Sample& s : samples) {
        // A nonzero notice number selects set_notice; the other samples go through set_message
        // with their style string.
        if (s.notice) {
            main.set_notice(s.text, s.notice);
        } else {
            main.set_message(s.text, s.style);
        }
        // The timer is started before refresh, because the box is grabbed and answered from events
        // handled while it is up. It has no parent and frees itself once it has found the box.
        auto* timer = new QTimer();
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
            QWidget* modal = QApplication::activeModalWidget();
            // The timer fires every 5 ms, so a tick that comes before the box is up returns and
            // the next one tries again. The object name also guards the cast to QMessageBox below.
            if (!modal || modal->objectName() != QStringLiteral("message")) return;
            timer->stop();
            // Deletion is deferred because this code runs inside the timer's own signal.
            timer->deleteLater();
            auto* box = static_cast<QMessageBox*>(modal);
            ok = save(with_title(box->grab(), box->windowTitle()),
                      out.filePath(QString::fromLatin1(s.file) + QStringLiteral(".png"))) &&
                 ok;
            // Clicking dismisses the box, which lets the loop go on to the next sample. A box
            // without an escape button is answered with its first button.
            box->escapeButton() ? box->escapeButton()->click() : box->buttons().first()->click();
        });
        timer->start(5);
        main.refresh();
    }
    main.close();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QString out_dir = QStringLiteral("panelshots");
    std::string screen = "1920x1080";
    std::set<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out_dir = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--scale" && i + 1 < argc) {
            // Must be set before QApplication is constructed, since Qt reads the scale factor at
            // startup.
            qputenv("QT_SCALE_FACTOR", argv[++i]);
        } else if (a == "--screen" && i + 1 < argc) {
            screen = argv[++i];
        } else if (a == "--missing" && i + 1 < argc) {
            // Returns before any QApplication exists; the scan needs files and text, not a screen.
            return list_missing(QString::fromLocal8Bit(argv[++i]));
        } else if (a == "--help" || a == "-h") {
            std::printf(
                "usage: panelshots [--out DIR] [--scale FACTOR] [--screen WxH] [PANEL ...]\n"
                "       panelshots --missing SOURCE_DIR\n");
            return 0;
        } else {
            // Anything not recognised as an option is taken as a name to draw, compared later with
            // the panel name and the entry's file name.
            only.insert(a);
        }
    }
    // The offscreen platform's screen is 800x800 unless told otherwise: a
    // panel is drawn as on a common desktop screen, fitted to it.
    QTemporaryDir screens;
    // A platform chosen by the caller is left alone, and --screen then has no effect. The
    // temporary folder lives until main returns, so the configuration file is still there when
    // QApplication loads the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = screens.filePath(QStringLiteral("screens.json"));
        if (!velxfr::panelshots::write_offscreen_screen(config, screen)) {
            std::fprintf(stderr, "panelshots: --screen wants WIDTHxHEIGHT, not %s\n", screen.c_str());
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
    QApplication app(argc, argv);
    std::string error;
    // Widgets need a QApplication, so the backend is created after it. The unique_ptr keeps
    // ownership; replace_backend below gets a plain pointer.
    std::unique_ptr<gs::qt::QtBackend> backend = gs::qt::QtBackend::create(error);
    if (!backend) {
        std::fprintf(stderr, "panelshots: %s\n", error.c_str());
        return 1;
    }
    (void)gs::replace_backend(backend.get());
    QDir out(out_dir);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "panelshots: cannot create %s\n", qPrintable(out_dir));
        return 1;
    }
    bool ok = true;
    for (const Entry& entry : catalogue()) {
        if (!only.empty() && !only.count(std::string(entry.def->name)) && !only.count(entry.file)) continue;
        // draw_panel comes first in the && so that one failed panel does not stop the rest from
        // being drawn.
        ok = draw_panel(*backend, entry, out) && ok;
    }
    // The message boxes have no catalogue entry; they are drawn on a full run or when "messages"
    // is named.
    if (only.empty() || only.count("messages")) ok = draw_messages(out) && ok;
    (void)gs::replace_backend(nullptr);
    // The backend is uninstalled before it is destroyed, so that no pointer to it stays installed,
    // and it is destroyed while the QApplication still exists.
    backend.reset();
    return ok ? 0 : 1;
}
