// The two labels a panel draws that a plain QLabel would size wrongly: a
// field shown as a label, and a long fixed text that wraps.
#pragma once

#include <QLabel>

#include <algorithm>

#include "widget_sizes.h"

namespace gs::qt {

// A label that shows a field: room for `chars` characters from the start, so
// the panel does not jump as values change, and room for all of a longer
// value (the window grows rather than cut it).
class FieldLabel final : public QLabel {
public:
    explicit FieldLabel(int chars) : chars_(chars) {}
    [[nodiscard]] QSize minimumSizeHint() const override {
        QSize hint = QLabel::minimumSizeHint();
        hint.setWidth(std::max(hint.width(), char_width(this, chars_)));
        return hint;
    }
    [[nodiscard]] QSize sizeHint() const override {
        QSize hint = QLabel::sizeHint();
        hint.setWidth(std::max(hint.width(), char_width(this, chars_)));
        return hint;
    }

private:
    int chars_;
};

// A long fixed text, wrapped at a fixed width. The grid would ask a label for
// its height at the width of its cells, wider than the label when it spans
// columns, and cut its last lines; at a fixed width its size hint is the
// height of the lines as drawn.
class WrappedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    [[nodiscard]] bool hasHeightForWidth() const override { return false; }
};

}  // namespace gs::qt
