// A panel window's life and what it tells others: its title, its layout,
// where its widgets are.
#include "panel_window.h"

#include <QAction>
#include <QEventLoop>
#include <QPushButton>

#include "app_icon.h"
#include "colours.h"
#include "screen_fit.h"

namespace gs::qt {

PanelWindow::PanelWindow(const PanelDef& def, std::uint32_t handle)
    : def_(def), handle_(handle), last_source_(&def), title_(def.title) {
    setWindowTitle(window_title(def_.def().title));
    setWindowIcon(application_icon());
    setWindowModality(Qt::ApplicationModal);
    setObjectName(field_text(def_.def().name));
    QPalette readable = palette();
    make_readable(readable);
    setPalette(readable);
    build();
}

QString PanelWindow::window_title(std::string_view title) const {
    // A task bar shows which program a main window belongs to.
    QString text = field_text(title);
    // An empty title stays empty rather than showing the suffix alone.
    if (def_.def().window == WindowKind::main && !text.isEmpty()) text += QStringLiteral(" - VELXFR");
    return text;
}

QString PanelWindow::panel_title() const {
    return field_text(title_);
}

PanelWindow::~PanelWindow() {
    // loop_ is null unless a wait is running; a window destroyed during one tells that local loop
    // to end.
    if (loop_) loop_->quit();
}

bool PanelWindow::same_layout(const PanelDef& def) {
    // The same address with the same control count is accepted without hashing. Any other table is
    // hashed in full, and on a match its address is remembered, so the next call with it takes
    // this short path.
    if (&def == last_source_ && def.controls.size() == def_.size()) return true;
    if (signature(def) != def_.signature()) return false;
    last_source_ = &def;
    return true;
}

// Numbers lists from 1 in definition order, the control itself included: for label, list, button,
// list, index 1 gives 1 and index 3 gives 2.
int PanelWindow::list_number(std::size_t control_index) const {
    int n = 0;
    for (std::size_t i = 0; i <= control_index && i < def_.size(); ++i)
        if (def_.control(i).kind == Kind::list) ++n;
    return n;
}

void PanelWindow::fit_to(const QRect& available) {
    // The flag is only ever set here, so a later call that finds room enough does not clear it.
    if (fit_window(*this, *root_, body_, menu_room_, scroll_, available)) is_scrolled_ = true;
}

QWidget* PanelWindow::field_widget(int field) const {
    for (const Bound& b : bound_)
        if (b.widget && def_.control(b.index).field == field) return b.widget;
    return nullptr;
}

QPushButton* PanelWindow::button(std::uint16_t event) const {
    for (const Bound& b : bound_) {
        const Control& c = def_.control(b.index);
        // The kind is tested before the cast: make_widget() gives a button control a QPushButton,
        // while other kinds may carry the same event.
        if (c.kind == Kind::button && c.event == event) return static_cast<QPushButton*>(b.widget);
    }
    return nullptr;
}

QAction* PanelWindow::menu_action(std::uint16_t event) const {
    for (const Bound& b : bound_)
        if (b.action && def_.control(b.index).event == event) return b.action;
    return nullptr;
}

}  // namespace gs::qt
