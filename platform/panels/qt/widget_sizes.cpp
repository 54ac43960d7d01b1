// The widths widgets are given in characters of their font.
#include "widget_sizes.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

#include "layout_numbers.h"
#include "screen_fit.h"

namespace gs::qt {

int char_width(const QWidget* w, int chars) {
    const QFontMetrics fm = w->fontMetrics();
    return fm.averageCharWidth() * chars + fm.horizontalAdvance(QLatin1Char('M'));
}

// The width that shows every entry of a menu bar (its own size hint is the
// width it has, with the entries that do not fit behind an extension button).
int menu_bar_width(const QMenuBar& bar) {
    const QStyle* style = bar.style();
    const QFontMetrics fm = bar.fontMetrics();
    const int spacing = style->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, &bar);
    int width = 2 * (style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, &bar) +
                     style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, &bar));
    for (QAction* a : bar.actions()) {
        QStyleOptionMenuItem opt;
        opt.initFrom(&bar);
        opt.menuItemType = QStyleOptionMenuItem::Normal;
        opt.text = a->text();
        const QSize text = fm.size(Qt::TextShowMnemonic, a->text());
        width += style->sizeFromContents(QStyle::CT_MenuBarItem, &opt, text, &bar).width() + spacing;
    }
    return width + 8;
}

int wrapped_text_width(const QPlainTextEdit& view, const Control& c) {
    const QFontMetrics fm(view.font());
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    int width = digit * std::min<int>(c.width, kWidestTextChars);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int room = room_on(screen->availableGeometry()).width() - kScreenMarginForText -
                         view.verticalScrollBar()->sizeHint().width() - kTextWidthPadding;
        width = std::min(width, room);
    }
    return std::max(width, digit * kFewestWrappedChars);
}

}  // namespace gs::qt
