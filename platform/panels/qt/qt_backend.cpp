/*
 * Shows panels, messages and file dialogs as Qt windows, with one PanelWindow kept for each window
 * handle. show_and_wait() loads a window and runs its event loop until it is answered, while
 * show_and_return() draws and goes back to the caller, or merely keeps a refresh that comes too
 * soon. Kept refreshes are drawn before a wait, a message or a dialog begins. Outside those,
 * pump() lets Qt paint while the event filter drops the user's input. last_, shown_order_ and the
 * deferred_ count all describe entries of windows_, so close() has to update them together.
 */
#include "qt_backend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include "app_icon.h"
#include "panel_window.h"
#include "screen_fit.h"
#include "status_text.h"

namespace gs::qt {

namespace {

// Backslashes become slashes, so "DATA\A.TXT" turns into "DATA/A.TXT".
QString native_path(std::string_view path) {
    QString p = QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// Qt wants the patterns in parentheses with blanks between them: description "Text" with pattern
// "*.TXT;*.*" becomes "Text (*.TXT *)". Empty parts, as left by "; ", are dropped.
QString filter_text(const FileFilter& f) {
    QString pattern = field_text(f.pattern);
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    // "*.*" means every file, dotted or not.
    QStringList parts = pattern.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& part : parts)
        if (part == QStringLiteral("*.*")) part = QStringLiteral("*");
    return QStringLiteral("%1 (%2)").arg(field_text(f.description), parts.join(QLatin1Char(' ')));
}

QMessageBox::Icon box_icon(Icon icon) {
    switch (icon) {
        case Icon::none:
            return QMessageBox::NoIcon;
        case Icon::error:
            return QMessageBox::Critical;
        case Icon::question:
            return QMessageBox::Question;
        case Icon::warning:
            return QMessageBox::Warning;
        case Icon::information:
            return QMessageBox::Information;
    }
    // Reached only by a value outside the enumeration.
    return QMessageBox::NoIcon;
}

// The room on the screen of the window a new one opens over.
QRect available_area(const QWidget* over) {
    // Falls back from the given window's screen to the primary one, and to a fixed size when Qt
    // reports no screen at all.
    const QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// A new window: over the window it opens from, and all of it on the screen.
QPoint first_place(const QSize& size, const QRect& over, const QRect& available) {
    QRect frame(QPoint(), size + kFrameRoom);
    frame.moveCenter(over.center());
    // Right and bottom are limited first, left and top last, so the last two win when the window
    // is larger than the screen. With 1024 pixels available from 0, a frame 1200 wide is first
    // moved to -176 and then back to 0, which keeps its title and left edge in reach.
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    return frame.topLeft();
}

// Lists the events that eventFilter() drops while the gate is closed. Painting, timers and window
// system events are left out, since pump() exists to let them through.
bool is_user_input(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

QtBackend::QtBackend() = default;

// Returns null with the reason in error when no widgets can be shown. An application that already
// runs is used as it is, provided it is a QApplication; otherwise one is made and owned here.
std::unique_ptr<QtBackend> QtBackend::create(std::string& error) {
    std::unique_ptr<QtBackend> backend(new QtBackend());
    if (!QCoreApplication::instance()) {
        // Asked before the application is made, because QApplication ends the process when it
        // cannot reach a display.
        error = display_problem();
        if (!error.empty()) return nullptr;
        // QApplication keeps references to argc and argv for its whole life, so they are members
        // of the backend and not locals.
        backend->own_app_ = std::make_unique<QApplication>(backend->argc_, backend->argv_);
        // Windows come and go between calls, and closing the last one must not end the
        // application.
        QApplication::setQuitOnLastWindowClosed(false);
        // A Wayland task bar finds the desktop entry, and its icon, by this name.
        QGuiApplication::setDesktopFileName(QStringLiteral("velxfr"));
    } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        error = "the program runs a Qt application without widgets";
        return nullptr;
    }
    // Message boxes and file dialogs carry the program's icon too.
    QApplication::setWindowIcon(application_icon());
    install_status_text_accessibility();
    // A child of the application: reachable for as long as Qt runs.
    backend->setParent(QCoreApplication::instance());
    // A filter on the application object sees the events of every object in its thread, so one
    // filter covers all windows.
    QCoreApplication::instance()->installEventFilter(backend.get());
    return backend;
}

// The order is needed. Leaving the parent first keeps the application from deleting this object a
// second time as its child, and the windows go before own_app_ because widgets must not outlive
// the QApplication.
QtBackend::~QtBackend() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    setParent(nullptr);
    last_ = nullptr;
    windows_.clear();
    own_app_.reset();
}

// Returning true drops an event. Input that arrives while the caller is working is lost on purpose
// and not queued, so a click made then cannot answer a later panel. Requests to close a widget are
// dropped in the same way.
bool QtBackend::eventFilter(QObject* watched, QEvent* event) {
    if (!gate_) return false;
    if (is_user_input(event->type())) return true;
    if (event->type() == QEvent::Close && watched->isWidgetType()) return true;
    return false;
}

PanelWindow* QtBackend::window(std::string_view panel) const {
    for (const auto& [handle, w] : windows_)
        if (w->panel() == panel) return w.get();
    return nullptr;
}

PanelWindow* QtBackend::window_of(std::uint32_t handle) const {
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.get();
}

// Gives a parent only when that window is on screen; a message or dialog for a hidden one opens
// without a parent.
QWidget* QtBackend::owner_widget(std::uint32_t handle) const {
    PanelWindow* w = window_of(handle);
    return w && w->isVisible() ? w : nullptr;
}

// Returns the window for the call's handle, making it if needed. A window whose layout no longer
// matches is replaced, so pointers to the old one are dead after this call.
PanelWindow* QtBackend::ensure(PanelCall& call) {
    PanelWindow* w = window_of(call.window);
    if (w && !w->same_layout(call.definition)) {
        // The same panel drawn from another table (another module's copy).
        close(w->panel(), call.window, false);
        // close() has just destroyed the window; clearing the pointer leads to the new one being
        // made below.
        w = nullptr;
    }
    if (!w) {
        auto made = std::make_unique<PanelWindow>(call.definition, call.window);
        w = made.get();
        windows_[call.window] = std::move(made);
    }
    return w;
}

// Brings a loaded window to the screen, on top of the others. It must be loaded first, since its
// size is taken from its contents.
void QtBackend::present(PanelWindow* w) {
    // True only for a window that was never drawn. One that was hidden and comes back is not
    // moved, so it keeps the place the user gave it.
    const bool first = !w->isVisible() && w->last_drawn == PanelWindow::Clock::time_point{};
    // The window it opens over: the newest other panel on screen.
    PanelWindow* over = nullptr;
    // The newest handle is at the end, so the search runs backwards.
    for (auto it = shown_order_.rbegin(); it != shown_order_.rend(); ++it) {
        PanelWindow* o = window_of(*it);
        if (o && o != w && o->isVisible()) {
            over = o;
            break;
        }
    }
    // Removed before it is added again, so a handle stands in the list once, at its newest place.
    std::erase(shown_order_, w->handle());
    shown_order_.push_back(w->handle());
    if (!w->isVisible()) {
        w->adjustSize();
        const QRect available = available_area(over);
        w->fit_to(available);
        if (first) w->move(first_place(w->size(), over ? over->frameGeometry() : available, available));
        // winId() makes the native window now; windowHandle() would otherwise be null until
        // show(), too late to set the parent before the window is mapped.
        w->winId();
        if (over && w->windowHandle()) {
            over->winId();
            w->windowHandle()->setTransientParent(over->windowHandle());
        }
        w->show();
        // Drawn before the caller goes back to its work: wait, briefly, for
        // the window system to map the window.
        QElapsedTimer t;
        // The time limit matters for a window that is never exposed, a covered one for example: it
        // costs a quarter of a second and no more.
        t.start();
        while (w->windowHandle() && !w->windowHandle()->isExposed() && t.elapsed() < 250) pump();
    } else if (QApplication::activeModalWidget() != w && w->waiting() == false &&
               QApplication::activeModalWidget() != nullptr) {
        // A window shown later sits on top of the modal stack: come back on top.
        w->hide();
        w->show();
    }
    // Screenless platforms (tests, the PNG tool) have no stacking to change.
    static const bool screenless = QGuiApplication::platformName() == QStringLiteral("offscreen") ||
                                   QGuiApplication::platformName() == QStringLiteral("minimal");
    if (!screenless) w->raise();
    w->activateWindow();
}

// Handles the events that are due and returns. The gate is closed just around this call, so the
// loops of a wait, a message or a dialog still receive the user's input.
void QtBackend::pump() {
    gate_ = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    gate_ = false;
}

// Loads the refreshes that were kept, without painting them itself: the widgets are repainted when
// events are next handled. deferred_ counts the windows that hold one, so the usual case of none
// returns at once.
void QtBackend::draw_deferred() {
    if (deferred_ == 0) return;
    for (auto& [handle, w] : windows_) {
        if (!w->deferred()) continue;
        w->load_deferred();
        w->last_drawn = PanelWindow::now();
    }
    deferred_ = 0;
}

// Clears away progress windows nobody waits on, so they do not stay beside a window that now needs
// an answer. The excepted window may be null, and then none is spared.
void QtBackend::hide_progress_panels(const PanelWindow* except) {
    for (auto& [handle, w] : windows_)
        if (w.get() != except && w->progress_only() && w->shown_without_wait() && w->isVisible()) w->hide();
}

// Goes by last_refreshed and not last_drawn, because a refresh that was only kept still shows that
// the work behind the window goes on.
void QtBackend::hide_quiet_progress_panels(const PanelWindow* except) {
    const auto now = PanelWindow::now();
    for (auto& [handle, w] : windows_)
        if (w.get() != except && w->progress_only() && w->shown_without_wait() && w->isVisible() &&
            now - w->last_refreshed >= quiet_)
            w->hide();
}

std::uint16_t QtBackend::show_and_wait(PanelCall& call) {
    if (call.definition.hidden()) return kEventClose;  // nothing on screen can answer
    draw_deferred();
    PanelWindow* w = ensure(call);
    w->load(call);
    // Marks the window as waited on, so that hiding progress panels does not take it off the
    // screen.
    w->set_shown_without_wait(false);
    hide_progress_panels(w);
    present(w);
    const std::uint16_t event = w->wait(call);
    // Counts the end of the wait as a drawing, so a refresh that follows at once may be kept.
    w->last_drawn = PanelWindow::now();
    return event;
}

// Shows or refreshes a window without waiting for an answer. A refresh of a visible window is only
// kept when the last drawing is less than frame_ ago; anything that must be seen at once, such as
// a message, or that defer() does not copy, such as lists, takes the full path.
std::uint16_t QtBackend::show_and_return(PanelCall& call) {
    if (call.definition.hidden()) return kEventNone;
    // The common case, many times a second during a long pass: the same
    // window again, too soon to draw. Keep the areas and return.
    PanelWindow* w = call.window == last_handle_ && last_ ? last_ : window_of(call.window);
    const bool message = call.control.message[0] != '\0' && call.control.has_message();
    if (w && !call.opened && !call.refill && !message && list_count(call.definition) == 0 && w->isVisible() &&
        w->same_layout(call.definition)) {
        const auto now = PanelWindow::now();
        // Set even if the refresh is only kept, so the window does not pass for a quiet one.
        w->last_refreshed = now;
        const std::span<const char> fields = w->field_area(call);
        // With a frame_ of 50 ms and a drawing at 0, refreshes at 20 and 40 ms are kept and the
        // one at 60 ms is drawn, since last_drawn moves only with a drawing.
        if (now - w->last_drawn < frame_ && !w->must_draw(call, fields)) {
            // Counted before defer() sets the flag, so several refreshes of one window add one to
            // the count and not one each.
            if (!w->deferred()) ++deferred_;
            w->defer(call, fields);
            last_ = w;
            last_handle_ = call.window;
            return kEventNone;
        }
    }
    // Also settles an older refresh kept for this same window. It comes before load(), which
    // clears the window's flag without touching the count.
    draw_deferred();
    w = ensure(call);
    w->load(call);
    hide_quiet_progress_panels(w);
    if (!w->isVisible() || message) {
        w->set_shown_without_wait(true);
        present(w);
    }
    // The caller goes back to its work without an event loop, so the painting has to happen here.
    pump();
    w->last_drawn = w->last_refreshed = PanelWindow::now();
    last_ = w;
    last_handle_ = call.window;
    return kEventNone;
}

// Finds the window by its handle alone; the panel name and the flag are not used. An unknown
// handle is ignored.
void QtBackend::close(std::string_view, std::uint32_t window, bool) {
    const auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // show_and_return() uses last_ without a lookup, so it must not outlive the window.
    if (it->second.get() == last_) {
        last_ = nullptr;
        last_handle_ = 0;
    }
    if (it->second->deferred()) --deferred_;
    // Taken out of the map before it is hidden and destroyed, so events handled meanwhile do not
    // find a window that is half gone.
    std::unique_ptr<PanelWindow> gone = std::move(it->second);
    windows_.erase(it);
    std::erase(shown_order_, window);
    gone->hide();
    gone.reset();
    hide_quiet_progress_panels(nullptr);
    pump();
}

std::uint16_t QtBackend::message(const MessageRequest& request) {
    draw_deferred();
    PanelWindow* owner = window_of(request.owner);
    hide_progress_panels(owner);
    QWidget* parent = owner_widget(request.owner);
    const Style& style = request.decoded;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // The answer for Escape or for closing the box: Cancel where there is one, else No, else Ok.
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (style.buttons) {
        case Buttons::ok:
            break;
        case Buttons::ok_cancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        case Buttons::yes_no_cancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        case Buttons::yes_no:
            buttons = QMessageBox::Yes | QMessageBox::No;
            escape = QMessageBox::No;
            break;
    }
    const QString title = owner ? owner->panel_title() : QStringLiteral("VEL");
    QMessageBox box(box_icon(style.icon), title, multi_line(request.text), buttons, parent);
    box.setObjectName(QStringLiteral("message"));
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(escape);
    // No becomes the default only if the box has that button. Otherwise it is Yes where present,
    // else Ok.
    if (request.default_reply == DefaultReply::no && buttons.testFlag(QMessageBox::No))
        box.setDefaultButton(QMessageBox::No);
    else
        box.setDefaultButton(buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
    box.exec();
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    Reply reply = Reply::ok;
    // A box closed without a click reports NoButton, which is read as the escape answer.
    switch (clicked == QMessageBox::NoButton ? escape : clicked) {
        case QMessageBox::Cancel:
            reply = Reply::cancel;
            break;
        case QMessageBox::Yes:
            reply = Reply::yes;
            break;
        case QMessageBox::No:
            reply = Reply::no;
            break;
        default:
            reply = Reply::ok;
            break;
    }
    if (!reply_allowed(style.buttons, reply)) reply = Reply::ok;
    const std::uint16_t event = reply_event(style.buttons, reply);
    // kEventNone would tell the caller that nothing was answered, so it is replaced by the plain
    // Ok reply.
    return event == kEventNone ? kReplyOk : event;
}

// Only a change of state touches the windows. A repeated true just handles events, so a caller can
// poll with it to keep the windows painted, and a repeated false does nothing.
void QtBackend::outside_wait(bool ongoing) {
    if (ongoing == outside_) {
        if (ongoing) pump();
        return;
    }
    outside_ = ongoing;
    // Greyed while the program outside runs, so the windows do not look hung
    // nor as if they took the clicks that are dropped.
    for (auto& [handle, w] : windows_)
        if (w->isVisible()) w->setEnabled(!ongoing);
    pump();
}

DialogResult QtBackend::dialog(const DialogRequest& request) {
    draw_deferred();
    hide_progress_panels(window_of(request.owner));
    QFileDialog dlg(owner_widget(request.owner), field_text(request.title));
    dlg.setObjectName(QStringLiteral("file-dialog"));
    // Qt's own dialog is a widget of this application, so the object name and the application's
    // window handling apply to it.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setWindowModality(Qt::ApplicationModal);
    QString folder = native_path(request.initial_folder);
    QString name;
    if (request.kind == DialogKind::folder) {
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // Both file kinds need request.file to be set; only the folder kind does without it.
        const FileDialogRequest& file = *request.file;
        dlg.setFileMode(request.kind == DialogKind::open_file ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dlg.setAcceptMode(request.kind == DialogKind::open_file ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        QStringList filters;
        for (const FileFilter& f : file.filters) filters << filter_text(f);
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            // The filter number counts from 0 and is held within the list: with three filters, 7
            // picks the third and -1 the first.
            dlg.selectNameFilter(
                filters.value(std::clamp<int>(file.selected_filter, 0, static_cast<int>(filters.size()) - 1)));
        }
        // The proposed name may carry a folder, and may be a pattern ("*.RSLT").
        const QString initial = native_path(file.initial_name);
        const qsizetype slash = initial.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) {
            // The slash stays with the folder, so "/A.TXT" gives "/" and not an empty folder.
            // "OUT\*.RSLT" gives the folder "OUT/" and a pattern, which is cleared below because
            // it is no file name.
            folder = initial.left(slash + 1);
            name = initial.mid(slash + 1);
        } else {
            name = initial;
        }
        if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) name.clear();
    }
    if (!folder.isEmpty()) dlg.setDirectory(folder);
    if (!name.isEmpty()) dlg.selectFile(name);
    DialogResult result;
    // A cancelled dialog leaves the result as it was constructed, with no path.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
        result.status = DialogStatus::chosen;
        // Turns the name back into the bytes the file system uses. The separators stay slashes,
        // also when the request came with backslashes.
        result.path = QFile::encodeName(dlg.selectedFiles().first()).toStdString();
    }
    return result;
}

}  // namespace gs::qt
