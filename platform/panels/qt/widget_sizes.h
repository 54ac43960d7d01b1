// The widths widgets are given in characters of their font.
#pragma once

class QMenuBar;
class QPlainTextEdit;
class QWidget;

#include "velpanels/definition.h"

namespace gs::qt {

// Room for `chars` average characters of the widget's font, and one more.
[[nodiscard]] int char_width(const QWidget* w, int chars);
// The width that shows every entry of a menu bar.
[[nodiscard]] int menu_bar_width(const QMenuBar& bar);
// The width a wrapped text view wraps at: its characters (80 at most), or
// less on a screen that has not the room, so that it wraps more rather than
// run off the screen's edge.
[[nodiscard]] int wrapped_text_width(const QPlainTextEdit& view, const Control& c);

}  // namespace gs::qt
