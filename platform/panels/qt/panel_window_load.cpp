// Loading a panel window from the caller's areas at each display, and a
// refresh kept to be drawn later.
#include "panel_window.h"

#include <time.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "field_text.h"
#include "layout_numbers.h"
#include "picture_file.h"
#include "status_text.h"
#include "widget_sizes.h"

namespace gs::qt {

namespace {

// The whole field area: the fields lie from offset 0 in field order.
std::span<char> whole_fields(const FieldArea& fields, const PanelDef& def) {
    // Field numbers start at 1, so with no fields there is no first field to take the address of;
    // the answer is an empty span.
    if (field_count(def) == 0) return {};
    return {fields.bytes(1).data(), field_area_size(def)};
}

// Blanks are skipped wherever they stand and the first other non-digit ends the number: " 45%"
// gives 45, "1 0" gives 10, and an empty or "-5" field gives 0.
int gauge_percent(std::span<const char> bytes) {
    int percent = 0;
    for (const char ch : trim_right(to_nul(bytes))) {
        if (ch == ' ') continue;
        if (ch < '0' || ch > '9') break;
        // The cap at each digit keeps a long run of digits from overflowing: once at 1000, the
        // next step is at most 10009 and falls back to 1000. The clamp below then makes it 100.
        percent = std::min(percent * 10 + (ch - '0'), 1000);
    }
    return std::clamp(percent, 0, 100);
}

// True when the label shows something new.
bool load_label(PanelWindow::Shown& shown, QLabel& label, const Control& c, const FieldArea& fields) {
    // The raw field value is what is remembered and compared, not the text drawn, so a secret that
    // changes still counts as new although its dots look the same.
    const std::string_view value = trim_right(to_nul(fields.bytes(c.field)));
    if (value == shown) return false;
    shown.assign(value);
    // A secret is drawn as eight dots whatever its length, so the label does not give the length
    // away. An empty secret stays empty, which shows that nothing is set.
    label.setText(c.is_secret() && !value.empty() ? QString(8, QChar(0x25CF)) : multi_line(value));
    return true;
}

// A wrapping view grows to show its whole text at the width it keeps (up to
// three times its own height; beyond that it scrolls), so a message is read at once.
void fit_wrapped_height(QPlainTextEdit& view, const Control& c) {
    const QFontMetrics fm(view.font());
    // The rectangle has a width but no height, so the text wraps at that width and the result
    // grows downwards as far as the text needs.
    const QRect needed = fm.boundingRect(QRect(0, 0, wrapped_text_width(view, c), 0),
                                         Qt::TextWordWrap | Qt::TextWrapAnywhere, view.toPlainText());
    const int least = std::max<int>(c.lines, kFewestTextLines);
    // The division rounds down, hence the extra line. With a least of 4, text six line spacings
    // high gets 7 lines, and text of twenty gets 12, the upper limit.
    const int lines = std::clamp(needed.height() / std::max(1, fm.lineSpacing()) + 1, least, 3 * least);
    view.setMinimumHeight(fm.lineSpacing() * lines + kTextHeightPadding);
}

void load_text_view(PanelWindow::Shown& shown, QPlainTextEdit& view, const Control& c, const FieldArea& fields) {
    // A blank-padded text ends at its last character, not at the field's end.
    const std::string_view value = trim_right(to_nul(fields.bytes(c.field)));
    if (value == shown) return;
    // An append needs the old text as an exact prefix that ended its line. "a\n" followed by
    // "a\nb\n" adds only "b\n"; "a" followed by "ab" changes a line already drawn, so the whole
    // text is set again.
    const bool appended =
        !shown.empty() && value.size() > shown.size() && value.substr(0, shown.size()) == shown && shown.back() == '\n';
    if (appended) {
        // Only new lines: keep the view as it is and add them.
        QTextCursor end(view.document());
        // This cursor is separate from the view's own, so a selection the user has made is not
        // replaced by the insertion.
        end.movePosition(QTextCursor::End);
        end.insertText(multi_line(value.substr(shown.size())));
    } else {
        view.setPlainText(multi_line(value));
    }
    // Remembered only now, because the tail above is cut at the length of the old text.
    shown.assign(value);
    if (c.wraps) fit_wrapped_height(view, c);
    // The newest line stays in view.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
}

}  // namespace

// A full load supersedes a kept refresh. The flag is dropped first, or a later load_deferred()
// would draw the older fields over these.
void PanelWindow::load(const PanelCall& call) {
    deferred_ = false;
    load_from(call.control, call.fields, &call.lists, call.definition.title);
}

// The coarse clock is cheap to read but moves only about once a kernel tick, so two close calls
// may get the same time. Being monotonic, it does not jump when the wall clock is set, and
// differences between two readings stay usable.
PanelWindow::Clock::time_point PanelWindow::now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return Clock::time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

std::span<char> PanelWindow::field_area(const PanelCall& call) const {
    return whole_fields(call.fields, def_.def());
}

// Tells whether a refresh must be drawn now instead of being kept: when the title changes, or when
// a gauge reaches 100 while its bar still shows less. The caller may not refresh again after the
// last step, and the bar would then stay short of full.
bool PanelWindow::must_draw(const PanelCall& call, std::span<const char> fields) const {
    if (call.definition.title != title_) return true;
    for (const Gauge& g : gauges_) {
        // A gauge that would end beyond the given bytes is passed over, since subspan() must stay
        // inside them.
        if (g.offset + g.width > fields.size() || gauge_percent(fields.subspan(g.offset, g.width)) != 100) continue;
        const QWidget* w = field_widget(g.field);
        // Compared with the bar itself, so repeated refreshes at 100 force a drawing only until
        // the bar shows it.
        if (w && static_cast<const QProgressBar*>(w)->value() != 100) return true;
    }
    return false;
}

// Copies what is needed, because the caller is free to change its areas once the call returns.
// Each refresh overwrites the one kept before, so only the newest is ever drawn.
void PanelWindow::defer(const PanelCall& call, std::span<const char> fields) {
    // Only what a refresh draws: the attribute entries, the focus and the fields.
    std::copy_n(call.control.attributes, attributes_, deferred_control_.attributes);
    deferred_control_.focus = call.control.focus;
    deferred_fields_.assign(fields.begin(), fields.end());
    if (call.definition.title != deferred_title_) deferred_title_.assign(call.definition.title);
    deferred_ = true;
}

// Draws the refresh kept by defer() through the same path as a full load. It passes no lists, so
// load_field() leaves the rows and the selection of a list as they are.
void PanelWindow::load_deferred() {
    if (!deferred_) return;
    deferred_ = false;
    const FieldArea fields(def_.def(), deferred_fields_);
    load_from(deferred_control_, fields, nullptr, deferred_title_);
}

void PanelWindow::load_edit(Bound& b, const Control& c, const FieldArea& fields, bool is_protected) {
    auto* edit = static_cast<QLineEdit*>(b.widget);
    const QString value = field_text(fields.text(c.field));
    // Setting a text moves the cursor and clears the selection and the undo history, so an equal
    // value is left alone.
    if (edit->text() != value) edit->setText(value);
    // The value store() compares with to find out whether the user changed the field.
    b.loaded = value;
    // Read-only, still reached with Tab so its value can be read out.
    edit->setReadOnly(is_protected);
}

void PanelWindow::load_picture_field(Bound& b, const Control& c, const FieldArea& fields) {
    const std::string_view value = fields.text(c.field);
    // An empty name equals the initial empty b.shown, so the name alone cannot tell that nothing
    // was drawn yet. For a picture, loaded_checked serves as that mark.
    if (value == b.shown && b.loaded_checked) return;
    b.shown.assign(value);
    b.loaded_checked = true;  // drawn once at least
    static_cast<QLabel*>(b.widget)->setPixmap(load_picture(field_text(value), fontMetrics().height() * 4));
}

// Draws one field into its widget according to the control's kind. For the kinds the user can
// change it also renews the state that store() later compares with, so loading a value is not
// taken for a change by the user.
void PanelWindow::load_field(Bound& b, const Control& c, const FieldArea& fields, const ListArea* lists,
                             bool is_protected) {
    switch (c.kind) {
        case Kind::label: {
            auto& label = *static_cast<QLabel*>(b.widget);
            if (!load_label(b.shown, label, c, fields)) return;
            // Only noted here: load_from() renames controls and lays out the window once, after
            // all the fields are in.
            labels_changed_ = true;
            // A progress notice changes many times a second: its gauge speaks for it.
            if (!progress_only_) announce_status_change(label);
            return;
        }
        case Kind::text:
        case Kind::password:
            return load_edit(b, c, fields, is_protected);
        case Kind::check_box: {
            auto* box = static_cast<QCheckBox*>(b.widget);
            b.loaded_checked = fields.checked(c.field);
            box->setChecked(b.loaded_checked);
            box->setEnabled(!is_protected);
            return;
        }
        case Kind::list:
            if (lists) load_list(b, c, *lists, list_number(b.index));
            b.widget->setEnabled(!is_protected);
            return;
        case Kind::picture:
            return load_picture_field(b, c, fields);
        case Kind::gauge:
            static_cast<QProgressBar*>(b.widget)->setValue(gauge_percent(fields.bytes(c.field)));
            return;
        case Kind::text_view:
            return load_text_view(b.shown, *static_cast<QPlainTextEdit*>(b.widget), c, fields);
        default:
            return;
    }
}

void PanelWindow::load_from(const ControlBlock& control, const FieldArea& fields, const ListArea* lists,
                            std::string_view title) {
    if (title != title_) {
        title_.assign(title);
        setWindowTitle(window_title(title));
    }
    const PanelDef& def = def_.def();
    for (Bound& b : bound_) {
        const Control& c = def_.control(b.index);
        // A command has no field to load. It may be a button, a menu action or both, and both
        // follow the same disabled state.
        if (c.is_command()) {
            const bool enabled = !control.is_disabled(def, c);
            if (b.widget) b.widget->setEnabled(enabled);
            if (b.action) b.action->setEnabled(enabled);
            continue;
        }
        if (!c.has_field() || !b.widget) continue;
        const bool is_protected = control.is_protected(c.field);
        load_field(b, c, fields, lists, is_protected);
        apply_colours(b, control, c.field, is_protected);
    }
    // Done after the loop because a control can take its name from a label that comes later in
    // bound_; inside the loop it could pick up the old text.
    if (labels_changed_) {
        if (!named_by_fields_.empty()) name_from_fields();
        // A longer value widens the window now, not after a round of events
        // from the grid's widget up to the window.
        grid_->activate();
        root_->activate();
    }
    labels_changed_ = false;
}

// Fills the list only when its rows differ from those drawn last, but sets the selection on each
// load, since the caller may move it without touching a row.
void PanelWindow::load_list(Bound& b, const Control& c, const ListArea& lists, int l) {
    auto* tree = static_cast<QTreeWidget*>(b.widget);
    const int count = lists.count(l);
    std::string rows;
    for (int r = 1; r <= count; ++r) {
        const std::span<char> row = lists.row(l, r);
        rows.append(row.data(), row.size());
    }
    // Clearing, filling and selecting would otherwise send the signals of a user's pick. They stay
    // blocked until the method returns.
    const QSignalBlocker quiet(tree);
    // The bytes of all rows are compared as one string. The item count is checked as well, because
    // joined bytes do not show how many rows they came from.
    if (rows != b.shown || tree->topLevelItemCount() != count) {
        b.shown = std::move(rows);
        tree->clear();
        QList<QTreeWidgetItem*> items;
        for (int r = 1; r <= count; ++r) {
            const std::span<char> row = lists.row(l, r);
            const std::string_view text(row.data(), row.size());
            QStringList cells;
            if (c.columns.empty()) {
                std::string plain(text);
                // Without columns a NUL inside the row becomes a blank, so "AB", NUL, "CD" shows
                // as "AB CD". In a row with columns each cell ends at its first NUL instead.
                std::replace(plain.begin(), plain.end(), '\0', ' ');
                cells << field_text(trim_right(plain));
            } else {
                for (const Column& col : c.columns) {
                    // substr() throws when it starts beyond the end, so a column outside a short
                    // row gives an empty cell. A column that is only partly inside is cut at the
                    // row's end.
                    const std::string_view cell = col.offset < text.size() ? text.substr(col.offset, col.width) : "";
                    cells << field_text(trim_right(to_nul(cell)));
                }
            }
            items << new QTreeWidgetItem(cells);
        }
        // The tree takes ownership of the items here, and clear() deletes them at the next
        // rebuild. Adding them in one call spares a layout for each row.
        tree->addTopLevelItems(items);
    }
    const int selected = lists.selected_row(l);
    tree->clearSelection();
    // Rows count from 1 and 0 means none, while items count from 0: row 3 is item 2. A number
    // beyond the last row is treated as no selection.
    if (selected > 0 && selected <= tree->topLevelItemCount()) {
        QTreeWidgetItem* item = tree->topLevelItem(selected - 1);
        tree->setCurrentItem(item);
        item->setSelected(true);
        tree->scrollToItem(item);
    } else {
        tree->setCurrentItem(nullptr);
    }
}

}  // namespace gs::qt
