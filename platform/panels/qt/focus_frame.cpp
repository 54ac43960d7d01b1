#include "focus_frame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusFrame>
#include <QPlainTextEdit>

namespace gs::qt {

void frame_focused_views(QWidget& window) {
    auto* frame = new QFocusFrame(&window);
    frame->setObjectName(QStringLiteral("focus-frame"));
    QObject::connect(qApp, &QApplication::focusChanged, frame, [frame, &window](QWidget*, QWidget* now) {
        const bool framed = now && window.isAncestorOf(now) &&
                            (qobject_cast<QPlainTextEdit*>(now) || qobject_cast<QAbstractItemView*>(now));
        frame->setWidget(framed ? now : nullptr);
    });
}

}  // namespace gs::qt
