#include "focus_frame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QPlainTextEdit>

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
        if (view_ != nullptr) view_->removeEventFilter(this);
        view_ = view;
        if (view == nullptr) {
            hide();
            return;
        }
        // A child of the view: it goes with it, and so does the filter.
        setParent(view);
        view->installEventFilter(this);
        setGeometry(view->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Resize) setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    QWidget* view_ = nullptr;  // its parent while it frames one
};

}  // namespace

void frame_focused_views(QWidget& window) {
    auto* overlay = new FocusOverlay(&window);
    // The overlay lives inside the window, so the connection ends with it.
    QWidget* owner = &window;
    QObject::connect(qApp, &QApplication::focusChanged, overlay, [overlay, owner](QWidget*, QWidget* now) {
        const bool framed = now != nullptr && owner->isAncestorOf(now) &&
                            (qobject_cast<QPlainTextEdit*>(now) || qobject_cast<QAbstractItemView*>(now));
        overlay->follow(framed ? now : nullptr);
    });
}

}  // namespace gs::qt
