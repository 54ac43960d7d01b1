#include "accessible_names.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "field_text.h"

namespace gs::qt {

namespace {

constexpr std::size_t kLongestHeading = 70;  // characters; a longer text above a field is prose

bool is_input(Kind k) {
    return k == Kind::text || k == Kind::password || k == Kind::check_box || k == Kind::list || k == Kind::text_view;
}

bool is_fixed_text(const Control& c) {
    return c.kind == Kind::label && !c.has_field() && !c.caption.empty();
}

bool has_cell(Kind k) {
    return k != Kind::menu && k != Kind::sub_menu && k != Kind::menu_item && k != Kind::shortcut;
}

// A part of a name: one line, no accelerator mark, no closing colon.
QString name_part(QString s) {
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(QLatin1Char('&'));
    s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    s = s.simplified();
    while (s.endsWith(QLatin1Char(':'))) s.chop(1);
    return s.trimmed();
}

// The panel's grid: which controls cover each cell.
class Grid {
public:
    explicit Grid(const PanelDef& def) : def_(def) {
        for (std::size_t i = 0; i < def.controls.size(); ++i) {
            const Control& c = def.controls[i];
            if (!has_cell(c.kind)) continue;
            for (int col = c.column; col < c.column + std::max<int>(c.column_span, 1); ++col)
                cells_[{c.row, col}].push_back(i);
        }
    }

    // The fixed text covering the cell; with `starting`, only one that begins there.
    [[nodiscard]] const Control* text_at(int row, int col, bool starting) const {
        for (std::size_t i : at(row, col)) {
            const Control& c = def_.controls[i];
            if (is_fixed_text(c) && (!starting || c.column == col)) return &c;
        }
        return nullptr;
    }
    [[nodiscard]] const Control* input_at(int row, int col) const {
        for (std::size_t i : at(row, col))
            if (is_input(def_.controls[i].kind)) return &def_.controls[i];
        return nullptr;
    }
    [[nodiscard]] bool empty_at(int row, int col) const { return at(row, col).empty(); }

private:
    [[nodiscard]] const std::vector<std::size_t>& at(int row, int col) const {
        static const std::vector<std::size_t> none;
        const auto it = cells_.find({row, col});
        return it == cells_.end() ? none : it->second;
    }
    const PanelDef& def_;
    std::map<std::pair<int, int>, std::vector<std::size_t>> cells_;
};

// The heading of column `col` above row `row`: the first fixed text above it
// past the inputs of the same column, unless it also covers the columns of
// the row labels (then it is a text about the panel, not a heading).
QString column_heading(const Grid& grid, const Control& c, int first_label_column) {
    for (int row = c.row - 1; row >= 1; --row) {
        if (grid.input_at(row, c.column)) continue;
        const Control* heading = grid.text_at(row, c.column, false);
        if (!heading || heading->caption.size() > kLongestHeading) return {};
        if (first_label_column > 0 && heading->column <= first_label_column) return {};
        // A text that labels an input on its own row is that row's label.
        for (int col = heading->column + 1; col <= heading->column + 8; ++col)
            if (grid.input_at(row, col)) return {};
        const QStringList lines = field_text(heading->caption).split(QStringLiteral("\r\n"));
        if (heading->column_span > 1 && lines.size() == heading->column_span)
            return name_part(lines[c.column - heading->column]);
        return name_part(field_text(heading->caption));
    }
    return {};
}

QString field_name(const Grid& grid, const Control& c) {
    QStringList parts;
    int first_label_column = 0;
    for (int col = 1; col < c.column; ++col) {
        const Control* label = grid.text_at(c.row, col, true);
        // A row under a row of the same inputs (a download row under its
        // upload row) carries on the row label of the row above.
        for (int row = c.row - 1; !label && grid.empty_at(c.row, col) && row >= 1 && grid.input_at(row + 1, c.column) &&
                                  grid.input_at(row, c.column);
             --row)
            label = grid.text_at(row, col, true);
        if (!label) continue;
        if (first_label_column == 0) first_label_column = col;
        parts << name_part(field_text(label->caption));
    }
    if (const QString heading = column_heading(grid, c, first_label_column); !heading.isEmpty()) parts << heading;
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// The nearest input left of a browse button on its row.
const Control* filled_field(const Grid& grid, const Control& button) {
    for (int col = button.column; col >= 1; --col)
        if (const Control* input = grid.input_at(button.row, col); input && input != &button) return input;
    return nullptr;
}

// A check box without a caption: the label fields of its row, the first
// names it, the others describe it.
void name_from_row(const PanelDef& def, const Control& box, AccessibleText& t) {
    for (const Control& other : def.controls) {
        if (other.kind != Kind::label || !other.has_field() || other.row != box.row || other.column <= box.column)
            continue;
        if (t.name_field == 0)
            t.name_field = other.field;
        else
            t.description_fields.push_back(other.field);
    }
}

QString browse_name(const Grid& grid, const Control& button) {
    const Control* field = filled_field(grid, button);
    const QString what = field ? field_name(grid, *field) : QString();
    return what.isEmpty() ? QStringLiteral("Browse") : QStringLiteral("Browse: ") + what;
}

}  // namespace

std::vector<AccessibleText> accessible_texts(const PanelDef& def) {
    const Grid grid(def);
    const QString title = name_part(field_text(def.title));
    std::vector<AccessibleText> texts(def.controls.size());
    for (std::size_t i = 0; i < def.controls.size(); ++i) {
        const Control& c = def.controls[i];
        AccessibleText& t = texts[i];
        if (c.kind == Kind::check_box && !c.caption.empty()) {
            t.name = name_part(field_text(c.caption));
        } else if (is_input(c.kind)) {
            if (c.kind == Kind::check_box) name_from_row(def, c, t);
            t.name = field_name(grid, c);
        } else if (c.kind == Kind::button && c.caption.size() <= 1) {
            t.name = browse_name(grid, c);
        } else {
            continue;
        }
        if (t.name.isEmpty() && t.name_field == 0) t.name = title;
    }
    return texts;
}

}  // namespace gs::qt
