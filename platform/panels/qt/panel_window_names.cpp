// What a panel window's controls are called: accessible names and
// descriptions, and Alt letters.
#include "panel_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <utility>

#include "accelerators.h"

namespace gs::qt {

void PanelWindow::name_controls() {
    const std::vector<AccessibleText> texts = accessible_texts(def_.def());
    for (Bound& b : bound_) {
        const AccessibleText& t = texts[b.index];
        if (!b.widget) continue;
        if (!t.name.isEmpty()) b.widget->setAccessibleName(t.name);
        if (t.name_field != 0 || !t.description_fields.empty())
            named_by_fields_.push_back({static_cast<std::size_t>(&b - bound_.data()), t});
    }
    name_from_fields();
}

void PanelWindow::name_from_fields() {
    // A check box named by the label field beside it (a type's caption) and
    // described by the ones after it (its result line).
    auto shown = [this](int field) {
        for (const Bound& b : bound_)
            if (b.widget && def_.control(b.index).field == field && def_.control(b.index).kind == Kind::label)
                return multi_line(b.shown).simplified();
        return QString();
    };
    for (const NamedByFields& n : named_by_fields_) {
        QWidget* w = bound_[n.bound].widget;
        if (n.text.name_field != 0) {
            const QString name = shown(n.text.name_field);
            const QString wanted = name.isEmpty() ? n.text.name : name;
            if (w->accessibleName() != wanted) w->setAccessibleName(wanted);
        }
        QStringList description;
        for (const int field : n.text.description_fields)
            if (const QString line = shown(field); !line.isEmpty()) description << line;
        const QString joined = description.join(QStringLiteral(". "));
        if (w->accessibleDescription() != joined) w->setAccessibleDescription(joined);
    }
}

void PanelWindow::assign_accelerators() {
    // The menu bar comes first in reading order, then the grid row by row.
    MnemonicSet window;
    if (menu_bar_) {
        for (QAction* a : menu_bar_->actions()) a->setText(window.claim(a->text()));
        for (QMenu* menu : menu_bar_->findChildren<QMenu*>()) {
            MnemonicSet items;
            for (QAction* a : menu->actions()) a->setText(items.claim(a->text()));
        }
    }
    std::vector<const Bound*> order;
    for (const Bound& b : bound_)
        if (qobject_cast<QAbstractButton*>(b.widget)) order.push_back(&b);
    std::stable_sort(order.begin(), order.end(), [this](const Bound* x, const Bound* y) {
        const Control& a = def_.control(x->index);
        const Control& b = def_.control(y->index);
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    });
    for (const Bound* b : order) {
        auto* button = static_cast<QAbstractButton*>(b->widget);
        button->setText(window.claim(button->text()));
    }
}

}  // namespace gs::qt
