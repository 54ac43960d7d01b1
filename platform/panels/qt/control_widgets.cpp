// The widget of each control kind that needs nothing of its window.
#include "control_widgets.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

#include "field_labels.h"
#include "field_text.h"
#include "field_validator.h"
#include "layout_numbers.h"
#include "status_text.h"
#include "widget_sizes.h"

namespace gs::qt {

namespace {

// A heading nobody gave: blank, or the name a grid gives an unnamed column
// ("Col-01").
bool unnamed_heading(std::string_view heading) {
    heading = trim_right(heading);
    if (heading.empty()) return true;
    if (heading.substr(0, 4) != "Col-" || heading.size() == 4) return false;
    return std::all_of(heading.begin() + 4, heading.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

void add_headings(QTreeWidget& tree, const Control& c) {
    QStringList headings;
    for (const Column& col : c.columns) headings << field_text(col.heading);
    // One unnamed column is the whole row: a header would only say "Col-01".
    if (headings.isEmpty() || (c.columns.size() == 1 && unnamed_heading(c.columns.front().heading))) {
        tree.setColumnCount(1);
        tree.setHeaderHidden(true);
        return;
    }
    tree.setColumnCount(static_cast<int>(headings.size()));
    tree.setHeaderLabels(headings);
    tree.header()->setStretchLastSection(true);
    for (int col = 0; col < static_cast<int>(c.columns.size()); ++col) {
        const int chars = c.columns[static_cast<std::size_t>(col)].width;
        const int head = tree.fontMetrics().horizontalAdvance(headings[col]) + kListHeadingPadding;
        tree.setColumnWidth(col, std::max(char_width(&tree, chars), head));
    }
}

// Room for every column at the width its table gives it, and for the scroll
// bar a long list shows, so no heading or cell is cut.
int columns_width(const QTreeWidget& tree) {
    if (tree.isHeaderHidden()) return 0;
    int width = 0;
    for (int col = 0; col < tree.columnCount(); ++col) width += tree.columnWidth(col);
    return width + 2 * tree.frameWidth() + tree.verticalScrollBar()->sizeHint().width();
}

}  // namespace

QWidget* make_label(const Control& c) {
    QLabel* label = nullptr;
    if (c.has_field()) {
        label = new FieldLabel(c.width <= kWidestFieldLabel ? std::min<int>(c.width, kFieldLabelChars) : 0);
    } else if (c.caption.size() > kWrapCaptionsOver) {
        label = new WrappedLabel(multi_line(c.caption));
    } else {
        label = new QLabel(multi_line(c.caption));
    }
    label->setTextFormat(Qt::PlainText);  // a field's value is never markup
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    if (c.has_field()) mark_status_text(*label);
    if (!c.has_field() && c.caption.size() > kWrapCaptionsOver) {
        label->setWordWrap(true);
        label->setFixedWidth(char_width(label, kWrappedCaptionChars));
    }
    return label;
}

QWidget* make_edit(const Control& c) {
    auto* edit = new QLineEdit();
    edit->setMaxLength(c.width);
    edit->setValidator(new FieldValidator(edit));
    if (c.is_secret()) edit->setEchoMode(QLineEdit::Password);
    const int shown = std::min<int>(c.width, kLongestShownField);
    edit->setMinimumWidth(char_width(edit, shown) + kEditPadding);
    const bool is_short = c.width <= kShortField;
    edit->setSizePolicy(is_short ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (is_short) {
        // Short fields hold codes and IDs: room for their widest characters.
        const QFontMetrics fm = edit->fontMetrics();
        edit->setFixedWidth(fm.horizontalAdvance(QLatin1Char('W')) * std::max(shown, 4) * 4 / 5 +
                            fm.horizontalAdvance(QLatin1Char('M')) + kEditPadding);
    }
    if (!c.help_text.empty()) edit->setToolTip(field_text(c.help_text));
    return edit;
}

QTreeWidget* make_list(const Control& c) {
    auto* tree = new QTreeWidget();
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setAllColumnsShowFocus(true);
    add_headings(*tree, c);
    const int visible = c.lines > 1 ? c.lines : std::min<int>(c.rows, kListRowsShown);
    const int row_h = tree->fontMetrics().height() + kListRowPadding;
    const int header_h = tree->isHeaderHidden() ? kListRowPadding : row_h + kListRowPadding;
    tree->setMinimumHeight(row_h * visible + header_h);
    tree->setMinimumWidth(
        std::max(char_width(tree, std::min<int>(c.row_width, kWidestListChars)), columns_width(*tree)));
    return tree;
}

QWidget* make_picture() {
    auto* label = new QLabel();
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* make_gauge() {
    auto* bar = new QProgressBar();
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setMinimumWidth(char_width(bar, kGaugeChars));
    return bar;
}

QWidget* make_text_view(const Control& c) {
    auto* view = new QPlainTextEdit();
    view->setReadOnly(true);
    // Read line by line with the keyboard: a cursor that moves, Tab to leave.
    view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    view->setTabChangesFocus(true);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setUndoRedoEnabled(false);
    // Words wrap at the view's edge, and a long word (a fingerprint) breaks
    // anywhere: a report's columns fit its width and stay as they are, while a
    // longer line (a file's reason on FTPSCRN) is read without scrolling sideways.
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics fm(view->font());
    const int lines = std::max<int>(c.lines, kFewestTextLines);
    view->setMinimumHeight(fm.lineSpacing() * lines + kTextHeightPadding);
    const int text_width = c.wraps ? wrapped_text_width(*view, c)
                                   : fm.horizontalAdvance(QLatin1Char('0')) * std::min<int>(c.width, kWidestTextChars);
    view->setMinimumWidth(text_width + view->verticalScrollBar()->sizeHint().width() + kTextWidthPadding);
    return view;
}

}  // namespace gs::qt
