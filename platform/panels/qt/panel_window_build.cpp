// Building a panel window once from its definition: a widget per control in
// its grid cell, and the menu bar.
#include "panel_window.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "control_kinds.h"
#include "control_widgets.h"
#include "focus_frame.h"
#include "layout_numbers.h"
#include "widget_sizes.h"

namespace gs::qt {

namespace {

bool is_menu_kind(Kind k) {
    return k == Kind::menu || k == Kind::menu_item || k == Kind::sub_menu;
}

// Where a control sits in its grid cell.
Qt::Alignment cell_alignment(const Control& c) {
    switch (c.kind) {
        case Kind::label:
        case Kind::check_box:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case Kind::button:
            return Qt::AlignCenter;
        case Kind::text:
        case Kind::password:
            return c.width <= kShortField ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment();
        case Kind::text_view:
        case Kind::list:
        case Kind::gauge:
        case Kind::picture:
            return {};
        default:
            return Qt::AlignVCenter;
    }
}

}  // namespace

void PanelWindow::scan_controls() {
    for (std::size_t i = 0; i < def_.size(); ++i) {
        const Control& c = def_.control(i);
        if (is_menu_kind(c.kind)) has_menu_ = true;
        if (c.kind == Kind::list) has_list_ = true;
        if (c.kind == Kind::gauge)
            gauges_.push_back({c.field, field_offset(def_.def(), c.field), field_width(def_.def(), c.field)});
        if (is_field_input(c.kind) || c.kind == Kind::button || c.kind == Kind::menu_item || c.kind == Kind::shortcut)
            progress_only_ = false;
    }
    attributes_ = static_cast<std::size_t>(attribute_count(def_.def()));
}

bool PanelWindow::is_main_panel() const {
    // A main panel has a menu bar: the user works in it for a while and may
    // want it larger. Every other panel is a dialog (FTPERROR's text area is
    // a message, not a summary to read at length).
    return has_menu_;
}

void PanelWindow::set_window_kind() {
    if (is_main_panel()) {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    } else {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
}

QWidget* PanelWindow::make_check_box(const Control& c) {
    auto* box = new QCheckBox(field_text(c.caption));
    connect(box, &QCheckBox::clicked, this, [this, n = bound_.size()] {
        if (def_.control(bound_[n].index).event != 0) activate(n);
    });
    return box;
}

QWidget* PanelWindow::make_list_widget(const Control& c) {
    QTreeWidget* tree = make_list(c);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, n = bound_.size()] {
        if (def_.control(bound_[n].index).event != 0) activate(n);
    });
    return tree;
}

QWidget* PanelWindow::make_button(std::size_t index, const Control& c) {
    auto* button = new QPushButton(field_text(c.caption));
    button->setAutoDefault(false);
    if (c.caption.size() <= 1) {  // a browse arrow
        button->setFixedWidth(button->sizeHint().height() + kArrowPadding);
    } else {
        button->setMinimumWidth(std::max(button->sizeHint().width(), char_width(button, kButtonChars)));
        // Enter presses the first button of a dialog panel; on a main panel
        // (menu bar) or a list panel it starts nothing.
        if (default_button_ < 0 && !has_list_ && !has_menu_) default_button_ = static_cast<int>(index);
    }
    if (!c.help_text.empty()) button->setToolTip(field_text(c.help_text));
    button->setObjectName(QStringLiteral("button%1").arg(c.event));
    connect(button, &QPushButton::clicked, this, [this, n = bound_.size()] { activate(n); });
    if (static_cast<int>(index) == default_button_) button->setDefault(true);
    return button;
}

void PanelWindow::make_shortcut(const Control& c) {
    const QKeySequence keys = QKeySequence::fromString(field_text(c.caption), QKeySequence::PortableText);
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, n = bound_.size()] { activate(n); });
}

QWidget* PanelWindow::make_widget(std::size_t index, const Control& c) {
    switch (c.kind) {
        case Kind::label:
            return make_label(c);
        case Kind::text:
        case Kind::password:
            return make_edit(c);
        case Kind::check_box:
            return make_check_box(c);
        case Kind::list:
            return make_list_widget(c);
        case Kind::button:
            return make_button(index, c);
        case Kind::picture:
            return make_picture();
        case Kind::gauge:
            return make_gauge();
        case Kind::text_view:
            return make_text_view(c);
        case Kind::shortcut:
            make_shortcut(c);
            return nullptr;
        case Kind::menu:
        case Kind::sub_menu:
        case Kind::menu_item:
            break;  // the menu bar is built afterwards
    }
    return nullptr;
}

void PanelWindow::place(QWidget* w, const Control& c) {
    const std::pair<int, int> cell{std::max<int>(c.row, 1), std::max<int>(c.column, 1)};
    if (auto it = shared_cells_.find(cell); it != shared_cells_.end()) {
        it->second->addWidget(w);
    } else if (auto first = cells_.find(cell); first != cells_.end()) {
        // Two controls in one cell sit side by side.
        auto* holder = new QWidget();
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        grid_->replaceWidget(first->second, holder);
        row->addWidget(first->second);
        row->addWidget(w);
        row->addStretch(1);
        shared_cells_[cell] = row;
    } else {
        cells_[cell] = w;
        grid_->addWidget(w, cell.first - 1, cell.second - 1, 1, std::max<int>(c.column_span, 1), cell_alignment(c));
    }
}

void PanelWindow::build() {
    root_ = new QVBoxLayout(this);
    // The contents in a widget of their own, which a scroll area can take
    // over on a screen too small for the panel.
    body_ = new QWidget();
    grid_ = new QGridLayout(body_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kColumnGap);
    grid_->setVerticalSpacing(kRowGap);
    root_->addWidget(body_);
    scan_controls();
    set_window_kind();
    for (std::size_t i = 0; i < def_.size(); ++i) {
        const Control& c = def_.control(i);
        Bound b;
        b.index = i;
        if (QWidget* w = make_widget(i, c)) {
            if (c.has_field()) w->setObjectName(QStringLiteral("field%1").arg(c.field));
            b.widget = w;
            b.plain = w->palette();
            place(w, c);
        }
        bound_.push_back(std::move(b));
    }
    name_controls();
    // The text area and lists take the room a larger window gives.
    for (const Bound& b : bound_) {
        const Control& c = def_.control(b.index);
        if (c.kind == Kind::text_view || c.kind == Kind::list) grid_->setRowStretch(c.row - 1, 1);
    }
    if (has_menu_) {
        build_menus();
        // Every drop-down of the menu bar stays in view.
        menu_room_ = new QSpacerItem(menu_bar_width(*menu_bar_), 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        root_->addItem(menu_room_);
    }
    assign_accelerators();
    frame_focused_views(*this);
    // A dialog keeps the size its contents need; a main panel may grow.
    root_->setSizeConstraint(is_main_panel() ? QLayout::SetMinimumSize : QLayout::SetFixedSize);
    cells_.clear();
    shared_cells_.clear();
}

void PanelWindow::build_menus() {
    menu_bar_ = new QMenuBar(this);
    menu_bar_->setNativeMenuBar(false);
    root_->setMenuBar(menu_bar_);
    QMenu* menus[2] = {nullptr, nullptr};  // the open drop-down at levels 1 and 2
    for (Bound& b : bound_) {
        const Control& c = def_.control(b.index);
        const QString caption = field_text(c.caption);
        if (c.kind == Kind::menu) {
            menus[0] = menu_bar_->addMenu(caption);
            menus[0]->setToolTipsVisible(true);
            menus[1] = nullptr;
        } else if (c.kind == Kind::sub_menu) {
            QMenu* parent = menus[0];
            menus[1] = parent ? parent->addMenu(caption) : menu_bar_->addMenu(caption);
            menus[1]->setToolTipsVisible(true);
        } else if (c.kind == Kind::menu_item) {
            QAction* action = nullptr;
            if (c.level == 0) {
                action = menu_bar_->addAction(caption);
                menus[0] = menus[1] = nullptr;
            } else if (c.level == 1 && menus[0]) {
                action = menus[0]->addAction(caption);
                menus[1] = nullptr;
            } else if (menus[1]) {
                action = menus[1]->addAction(caption);
            } else {
                action = menu_bar_->addAction(caption);
            }
            action->setObjectName(QStringLiteral("menu%1").arg(c.event));
            if (!c.help_text.empty()) {
                action->setToolTip(field_text(c.help_text));
                action->setStatusTip(field_text(c.help_text));
            }
            const std::size_t n = static_cast<std::size_t>(&b - bound_.data());
            connect(action, &QAction::triggered, this, [this, n] { activate(n); });
            b.action = action;
        }
    }
}

}  // namespace gs::qt
