// Every panel of every deliverable (the panelshots catalogue) drawn by the Qt
// back end on the offscreen platform, at the screen size and scale ctest
// gives (VELXFR_TEST_SCREEN, QT_SCALE_FACTOR), and looked at as a keyboard
// and screen reader user meets it: every control that takes the focus has a
// name, the Alt letters of a window are distinct, Escape leaves a dialog by
// its Cancel or Exit, the colours are readable and the window fits the screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "catalogue.h"
#include "colours.h"
#include "offscreen_screen.h"
#include "panel_window.h"
#include "qt_backend.h"
#include "screen_fit.h"
#include "support/env_guard.h"
#include "support/quiet_offscreen.h"
#include "support/temp_dir.h"

namespace velxfr::panelshots {
// Test listings name a panel by its picture's name.
void PrintTo(const Entry& entry, std::ostream* out) {
    *out << entry.file;
}
}  // namespace velxfr::panelshots

namespace {

using gs::qt::PanelWindow;
using velxfr::panelshots::Entry;

// Each test runs once for every catalogue entry, with a back end, panel and window of its own, so
// focus or events left by one test do not reach the next.
class PanelAudit : public ::testing::TestWithParam<Entry> {
protected:
    // The back end is installed before the panel is made, so that it is the one to draw it. A
    // failed ASSERT here makes GoogleTest skip the test body, so the tests use window_ without
    // checking it.
    void SetUp() override {
        std::string error;
        backend_ = gs::qt::QtBackend::create(error);
        ASSERT_TRUE(backend_) << error;
        (void)gs::replace_backend(backend_.get());
        panel_ = std::make_unique<gs::Panel>(*GetParam().def);
        GetParam().fill(*panel_);
        panel_->refresh();
        // Goes by the definition's name, not the entry's: CALLSCRN and CALLSCRN-after-run share
        // one definition and do not clash, as each test has its own back end.
        window_ = backend_->window(GetParam().def->name);
        ASSERT_NE(window_, nullptr);
    }
    // Runs even when SetUp failed part way, hence the check of panel_. The panel is closed and
    // destroyed while its back end is still installed, and the back end is taken out before it is
    // deleted.
    void TearDown() override {
        if (panel_) panel_->close();
        panel_.reset();
        (void)gs::replace_backend(nullptr);
        backend_.reset();
    }

    std::unique_ptr<gs::qt::QtBackend> backend_;
    std::unique_ptr<gs::Panel> panel_;
    PanelWindow* window_ = nullptr;
};

bool has_letter_or_digit(const QString& s) {
    for (const QChar ch : s)
        if (ch.isLetterOrNumber()) return true;
    return false;
}

// Gives the letter after the first single &, in lower case so that &Save and &send count as the
// same key. A double && is a printed ampersand and is skipped: "Save && E&xit" gives x. Without a
// mnemonic the result is a null QChar.
QChar mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toLower();
        ++i;
    }
    return {};
}

TEST_P(PanelAudit, EveryFocusableControlHasAName) {
    for (QWidget* w : window_->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show if the window did, so the window itself
        // need not be on screen. Controls without the TabFocus bit are skipped.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window_)) continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(iface, nullptr);
        const QString name = iface->text(QAccessible::Name);
        EXPECT_TRUE(has_letter_or_digit(name)) << w->metaObject()->className() << " " << w->objectName().toStdString()
                                               << " is called \"" << name.toStdString() << "\"";
    }
}

TEST_P(PanelAudit, TextAreasAndListsShowTheirFocus) {
    // The style marks the focus of buttons, boxes and fields itself.
    for (QWidget* w : window_->findChildren<QWidget*>()) {
        if (!(qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w)) || !w->isVisibleTo(window_))
            continue;
        w->setFocus(Qt::TabFocusReason);
        // Looked up again after each change of focus: the frame must now be a child of the control
        // just focused, not of the one before.
        const QWidget* frame = window_->findChild<QWidget*>(QStringLiteral("focus-frame"));
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible() && frame->parentWidget() == w) << w->objectName().toStdString();
    }
}

// Menu titles and buttons share one set, since their Alt letters work at the same time. Each menu
// has its own, as its letters count only while it is open: an item &Find may stand beside a button
// &Find.
TEST_P(PanelAudit, AltLettersOfAWindowAndOfEachMenuAreDistinct) {
    QSet<QChar> window;
    auto take = [](QSet<QChar>& used, const QString& text) {
        const QChar m = mnemonic(text);
        if (m.isNull()) return;
        EXPECT_FALSE(used.contains(m)) << "Alt+" << QString(m).toStdString() << " twice: " << text.toStdString();
        used.insert(m);
    };
    if (QMenuBar* bar = window_->menu_bar()) {
        for (QAction* a : bar->actions()) take(window, a->text());
        for (QMenu* menu : bar->findChildren<QMenu*>()) {
            QSet<QChar> items;
            for (QAction* a : menu->actions()) take(items, a->text());
        }
    }
    for (QAbstractButton* b : window_->findChildren<QAbstractButton*>()) take(window, b->text());
}

TEST_P(PanelAudit, ColoursAreReadable) {
    const double least = gs::qt::kReadableContrast;
    for (QWidget* w : window_->findChildren<QWidget*>()) {
        // A disabled control is greyed on purpose (and takes no input).
        if (!w->isVisibleTo(window_) || !w->isEnabled()) continue;
        const QPalette& p = w->palette();
        const std::string what = std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
        EXPECT_GE(gs::qt::contrast_ratio(p.color(QPalette::WindowText), p.color(QPalette::Window)), least) << what;
        EXPECT_GE(gs::qt::contrast_ratio(p.color(QPalette::Text), p.color(QPalette::Base)), least) << what;
        EXPECT_GE(gs::qt::contrast_ratio(p.color(QPalette::ButtonText), p.color(QPalette::Button)), least) << what;
        // A selection is checked in both groups because it can stay visible when the window is not
        // the active one. The pairs above use the palette's current group.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_GE(
                gs::qt::contrast_ratio(p.color(group, QPalette::HighlightedText), p.color(group, QPalette::Highlight)),
                least)
                << what;
        }
    }
}

TEST_P(PanelAudit, TheWindowFitsItsScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize room = gs::qt::room_on(available);
    EXPECT_LE(window_->width(), room.width());
    EXPECT_LE(window_->height(), room.height());
    // The size alone is not enough: a window small enough can still hang over an edge, so its
    // position counts too, with room for the frame.
    EXPECT_TRUE(available.contains(QRect(window_->pos(), window_->size() + gs::qt::kFrameRoom)))
        << "at " << window_->x() << "," << window_->y();
    if (auto* scroll = window_->findChild<QScrollArea*>(QStringLiteral("panel-scroll"))) {
        // Everything can be scrolled to.
        const QSize contents = scroll->widget()->minimumSizeHint();
        EXPECT_GE(scroll->widget()->width(), contents.width());
        EXPECT_GE(scroll->widget()->height(), contents.height());
    }
}

TEST_P(PanelAudit, EscapeLeavesADialogByItsCancelOrExit) {
    const gs::PanelDef& def = *GetParam().def;
    if (def.window == gs::WindowKind::main) GTEST_SKIP() << "Escape does not close a main window";
    // Stays the expected event when the dialog has no Cancel or Exit button; otherwise the first
    // such button decides.
    std::uint16_t expected = gs::kEventClose;
    for (const gs::Control& c : def.controls) {
        if (c.kind != gs::Kind::button) continue;
        QString caption = QString::fromLatin1(c.caption.data(), static_cast<qsizetype>(c.caption.size()));
        caption.remove(QLatin1Char('&'));
        if (caption.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0 ||
            caption.compare(QLatin1String("Exit"), Qt::CaseInsensitive) == 0) {
            expected = c.event;
            break;
        }
    }
    // show() below returns only when the panel is left, so the key press is arranged first and
    // runs from the event loop inside it. The timer looks every 2 milliseconds whether the panel
    // is waiting yet, and only then sends Escape.
    QTimer::singleShot(0, window_, [this] {
        QTimer* poll = new QTimer(window_);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            if (!window_->waiting()) return;
            // Stopped before the key goes out, so that only one Escape is sent even if handling it
            // runs the event loop again.
            poll->stop();
            QTest::keyClick(window_, Qt::Key_Escape);
        });
        poll->start(2);
    });
    EXPECT_EQ(panel_->show(), expected);
}

// GoogleTest test names take only letters, digits and underscores: CALLSCRN-after-run becomes
// CALLSCRN_after_run.
std::string entry_name(const ::testing::TestParamInfo<Entry>& info) {
    std::string name = info.param.file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// catalogue() is called while InitGoogleTest registers the tests, before main has a QApplication,
// so building an entry must not need one. The fill functions run later, in SetUp.
INSTANTIATE_TEST_SUITE_P(EveryPanel, PanelAudit, ::testing::ValuesIn(velxfr::panelshots::catalogue()), entry_name);

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A screen of the size ctest asks for, on the offscreen platform.
    const velxfr::test::TempDir dir("velpanels-audit");
    const QByteArray size =
        qEnvironmentVariableIsEmpty("VELXFR_TEST_SCREEN") ? QByteArray("1920x1080") : qgetenv("VELXFR_TEST_SCREEN");
    const QString config = QString::fromStdString((dir.path() / "screens.json").string());
    if (!velxfr::panelshots::write_offscreen_screen(config, size.toStdString())) return 2;
    // Has to be set before the QApplication is made, which picks its platform when constructed.
    // The folder and the guard are declared before app and so are destroyed after it.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    const velxfr::test::EnvGuard xdg("XDG_RUNTIME_DIR", dir.path().string());
    velxfr::test::quiet_offscreen_messages();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
