// The picture drawn in place of a picture file that cannot be found.
#include "drawn_picture.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace gs::qt {

// Stands in for a picture whose file cannot be found: a document with an
// arrow up and an arrow down, the sign of a transfer.
QPixmap drawn_picture(int size) {
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), s / 40));
    p.setBrush(QColor(0xF4, 0xF4, 0xF0));
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.08, s * 0.64, s * 0.84), s * 0.04, s * 0.04);
    auto arrow = [&](qreal x, bool up, QColor colour) {
        QPainterPath path;
        const qreal top = s * 0.22, bottom = s * 0.78, w = s * 0.1, head = s * 0.16;
        // From the tip, round the head and the shaft; the neck is where they meet.
        const qreal tip = up ? top : bottom;
        const qreal tail = up ? bottom : top;
        const qreal neck = up ? top + head : bottom - head;
        path.moveTo(x, tip);
        path.lineTo(x + head, neck);
        path.lineTo(x + w / 2, neck);
        path.lineTo(x + w / 2, tail);
        path.lineTo(x - w / 2, tail);
        path.lineTo(x - w / 2, neck);
        path.lineTo(x - head, neck);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(path);
    };
    arrow(s * 0.38, true, QColor(0x1F, 0x5F, 0xBF));
    arrow(s * 0.62, false, QColor(0x2E, 0x8B, 0x3E));
    return pm;
}

}  // namespace gs::qt
