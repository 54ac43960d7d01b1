#include "screen_fit.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace gs::qt {

QSize room_on(const QRect& available) {
    return (available.size() - kFrameRoom).expandedTo(QSize(1, 1));
}

bool fit_window(QWidget& window, QVBoxLayout& root, QWidget* body, QSpacerItem* menu_room, QScrollArea*& scroll,
                const QRect& available) {
    const QSize room = room_on(available);
    if (!scroll) {
        const QSize least = window.minimumSizeHint();
        if (least.width() <= room.width() && least.height() <= room.height()) {
            // It fits, at the size it would like or at a smaller one it can take.
            const QSize wanted = window.sizeHint().expandedTo(least);
            if (wanted.width() > room.width() || wanted.height() > room.height()) window.resize(wanted.boundedTo(room));
            return false;
        }
        scroll = new QScrollArea();
        scroll->setObjectName(QStringLiteral("panel-scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setFocusPolicy(Qt::NoFocus);  // the controls inside take the focus
        delete root.replaceWidget(body, scroll);
        scroll->setWidget(body);
        // The menu bar shows what does not fit behind its extension button.
        if (menu_room) menu_room->changeSize(0, 0);
        root.setSizeConstraint(QLayout::SetDefaultConstraint);
        window.setMinimumSize(QSize(1, 1));
        window.setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        root.invalidate();
    }
    // All of the contents and both scroll bars where there is room; the room
    // where there is not.
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    const QMargins m = root.contentsMargins();
    int top = m.top() + m.bottom();
    if (QWidget* menu = root.menuBar()) top += menu->sizeHint().height();
    const QSize contents = body->sizeHint().expandedTo(body->minimumSizeHint());
    const QSize want(contents.width() + m.left() + m.right() + bar, contents.height() + top + bar);
    window.resize(want.boundedTo(room));
    return true;
}

}  // namespace gs::qt
