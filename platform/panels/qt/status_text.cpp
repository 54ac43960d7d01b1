/*
 * Tags labels with a dynamic property and gives the tagged ones their own accessible interface.
 * Once installed, the factory is asked when Qt needs an interface for an object; it answers for
 * tagged widgets and returns nullptr for others, which leaves them to Qt's other factories. Qt
 * caches interfaces, so a label has to be tagged before its first one is requested.
 */
#include "status_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace gs::qt {

namespace {

constexpr const char* kStatusProperty = "velpanels_status_text";

class StatusTextAccessible final : public QAccessibleWidget {
public:
    explicit StatusTextAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StatusBar) {}
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Value) {
            // This cast relies on mark_status_text, which sets the property, accepting only a
            // QLabel.
            const auto* label = static_cast<const QLabel*>(widget());
            return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* status_text_factory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType() || !object->property(kStatusProperty).toBool()) return nullptr;
    return new StatusTextAccessible(static_cast<QWidget*>(object));
}

}  // namespace

void install_status_text_accessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(status_text_factory);
        return true;
    }();
    (void)installed;  // once per process
}

void mark_status_text(QLabel& label) {
    label.setProperty(kStatusProperty, true);
}

void announce_status_change(QLabel& label) {
    QAccessibleEvent event(&label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace gs::qt
