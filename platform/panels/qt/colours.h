// The colours panels are drawn in: the sixteen colours of the palette
// characters a colour pair names, and the window palette, both readable: text
// and status colours keep a contrast of at least 4.5:1 against their
// background (the usual rule for normal text).
#pragma once

#include <QColor>
#include <QPalette>

namespace gs::qt {

inline constexpr double kReadableContrast = 4.5;

// The colour of palette character '0' to '9' or 'A' to 'F'.
[[nodiscard]] QColor palette_colour(char c);
// The contrast ratio of two colours, 1 to 21 (WCAG 2's relative luminance).
[[nodiscard]] double contrast_ratio(const QColor& a, const QColor& b);
// A selected row's colours darkened where the style's own are too light.
void make_readable(QPalette& palette);

}  // namespace gs::qt
