// A panel window's wait: the event loop, the input focus, and the events
// that end it.
#include "panel_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>

#include "control_kinds.h"

namespace gs::qt {

std::uint16_t PanelWindow::wait(PanelCall& call) {
    QEventLoop loop;
    loop_ = &loop;
    call_ = &call;
    result_ = kEventClose;
    // The input focus: the field the caller named; else where the user left
    // it (a list just picked from, the browse button whose folder dialog has
    // closed); else the first field that takes input.
    QWidget* focus = nullptr;
    if (call.control.focus != 0) focus = field_widget(call.control.focus);
    QWidget* left = left_focus_.data();
    if ((!focus || !focus->isEnabled()) && left != nullptr && left->isEnabled() && left->isVisibleTo(this))
        focus = left;
    if (!focus || !focus->isEnabled()) {
        focus = nullptr;
        for (const Bound& b : bound_) {
            const Control& c = def_.control(b.index);
            if (b.widget && is_field_input(c.kind) && b.widget->isEnabled() && !call.control.is_protected(c.field)) {
                focus = b.widget;
                break;
            }
        }
    }
    if (focus) {
        focus->setFocus(Qt::OtherFocusReason);
        // Typing replaces what the field holds (a refused password, say),
        // as when the field is reached with Tab.
        if (auto* edit = qobject_cast<QLineEdit*>(focus)) edit->selectAll();
    }
    loop.exec();
    loop_ = nullptr;
    if (QWidget* had = QApplication::focusWidget(); had && isAncestorOf(had)) left_focus_ = had;
    store(call);
    call_ = nullptr;
    return result_;
}

void PanelWindow::activate(std::size_t n) {
    if (!loop_ || !call_) return;  // nobody waits on this panel: the click is not an event
    const Control& c = def_.control(bound_[n].index);
    if (c.runs_checks) {
        store(*call_);
        if (const Control* refusing = first_refusing_field(call_->definition, call_->control, call_->fields)) {
            QMessageBox box(QMessageBox::Warning, field_text(refusing->refusal_title), multi_line(refusing->refusal),
                            QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.setObjectName(QStringLiteral("refusal"));
            box.exec();
            if (QWidget* w = field_widget(refusing->field)) {
                w->setFocus(Qt::OtherFocusReason);
                if (auto* edit = dynamic_cast<QLineEdit*>(w)) edit->selectAll();
            }
            return;
        }
    }
    finish(c.event);
}

void PanelWindow::finish(std::uint16_t event) {
    result_ = event;
    if (loop_) loop_->quit();
}

void PanelWindow::closeEvent(QCloseEvent* event) {
    // The window stays until its caller closes it; a wait learns of the request.
    event->ignore();
    if (loop_) finish(kEventClose);
}

void PanelWindow::reject() {
    // Escape is a dialog's Cancel or Exit button, or its close button when it
    // has neither; on a main window it does nothing.
    if (!loop_ || def_.def().window == WindowKind::main) return;
    for (std::size_t n = 0; n < bound_.size(); ++n) {
        const Control& c = def_.control(bound_[n].index);
        if (c.kind != Kind::button || !is_cancel_caption(c.caption)) continue;
        if (bound_[n].widget->isEnabled()) activate(n);
        return;
    }
    finish(kEventClose);
}

bool PanelWindow::is_cancel_caption(std::string_view caption) {
    std::string plain;
    for (const char ch : caption)
        if (ch != '&') plain += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return plain == "cancel" || plain == "exit";
}

}  // namespace gs::qt
