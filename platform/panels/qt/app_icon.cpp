#include "app_icon.h"

#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "app_icon_svg.h"  // generated: kAppIconSvg, the text of packaging/velxfr.svg

namespace gs::qt {

const QIcon& application_icon() {
    static const QIcon icon = [] {
        QIcon made;
        QSvgRenderer renderer(QByteArray::fromRawData(kAppIconSvg, static_cast<qsizetype>(sizeof kAppIconSvg - 1)));
        if (!renderer.isValid()) return made;
        // The sizes task bars, title bars and switchers ask for.
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QPixmap pm(size, size);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            renderer.render(&p);
            p.end();
            made.addPixmap(pm);
        }
        return made;
    }();
    return icon;
}

}  // namespace gs::qt
