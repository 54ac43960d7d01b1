// For Qt tests on the offscreen platform: that platform cannot pass a fixed
// window size on to a window system and says so at every dialog. This keeps
// that one line quiet and passes every other message on.
#pragma once

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

namespace velxfr::test {

inline QtMessageHandler& qt_default_message_handler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void quiet_offscreen_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
    if (qt_default_message_handler() != nullptr) qt_default_message_handler()(type, context, message);
}

// Call once, before the first window.
inline void quiet_offscreen_messages() {
    qt_default_message_handler() = qInstallMessageHandler(quiet_offscreen_message);
}

}  // namespace velxfr::test
