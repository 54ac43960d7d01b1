#include "colours.h"

#include <algorithm>
#include <cmath>

namespace gs::qt {

QColor palette_colour(char c) {
    // The sixteen colours of the desktop the panels come from, but green
    // (status "Connected") one step darker: 0x008000 on a light grey window
    // is under 4.5:1.
    static constexpr unsigned kRgb[16] = {0x000000, 0x000080, 0x007800, 0x008080, 0xA00000, 0x800080,
                                          0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00C000, 0x00FFFF,
                                          0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    const int i = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
    return QColor::fromRgb(kRgb[i]);
}

namespace {

double channel(double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void make_readable(QPalette& palette) {
    // Fusion's selection blue under white text is 3.7:1.
    const QColor selected = QColor::fromRgb(0x2B6CB0);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        if (contrast_ratio(palette.color(group, QPalette::Highlight),
                           palette.color(group, QPalette::HighlightedText)) >= kReadableContrast)
            continue;
        palette.setColor(group, QPalette::Highlight, selected);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
}

}  // namespace gs::qt
