#include "focus_frame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QPlainTextEdit>
#include <QPointer>

namespace gs::qt {

namespace {

// A frame in the selection colour drawn over the view that has the focus,
// inside its edges, so no layout margin or style cuts it.
class FocusOverlay final : public QWidget {
public:
    explicit FocusOverlay(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("focus-frame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    void follow(QWidget* view) {
        if (view_) view_->removeEventFilter(this);
        view_ = view;
        if (!view) {
            hide();
            return;
        }
        setParent(view);
        view->installEventFilter(this);
        setGeometry(view->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Resize) setGeometry(view_->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    QPointer<QWidget> view_;
};

}  // namespace

void frame_focused_views(QWidget& window) {
    auto* overlay = new FocusOverlay(&window);
    QPointer<QWidget> owner(&window);
    QObject::connect(qApp, &QApplication::focusChanged, overlay, [overlay, owner](QWidget*, QWidget* now) {
        const bool framed = owner && now && owner->isAncestorOf(now) &&
                            (qobject_cast<QPlainTextEdit*>(now) || qobject_cast<QAbstractItemView*>(now));
        overlay->follow(framed ? now : nullptr);
    });
}

}  // namespace gs::qt
