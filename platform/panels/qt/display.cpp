// Qt ends the process when the display it picks cannot be opened; the panel
// runtime must answer instead. So before the first QApplication the display
// is tried here the way Qt would try it.
#include <dlfcn.h>

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>

#include <string>

#include "qt_backend.h"

namespace gs::qt {

namespace {

// Opens and closes an X connection through the library Qt's xcb plugin uses.
std::string x_problem(const QByteArray& display) {
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) return "the X client library libxcb.so.1 is missing";
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto has_error = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    std::string problem;
    if (!connect || !has_error || !disconnect) {
        problem = "libxcb.so.1 lacks xcb_connect";
    } else {
        void* c = connect(display.constData(), nullptr);
        if (!c || has_error(c) != 0) problem = "cannot open the X display " + display.toStdString();
        if (c) disconnect(c);
    }
    dlclose(xcb);
    return problem;
}

bool has_platform_plugin(const char* prefix) {
    const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !dir.entryList({QString::fromLatin1(prefix) + QStringLiteral("*")}, QDir::Files).isEmpty();
}

}  // namespace

std::string display_problem() {
    const QByteArray x = qgetenv("DISPLAY");
    const QByteArray named = qgetenv("QT_QPA_PLATFORM");
    if (named.startsWith("xcb")) return x_problem(x);
    // Another platform named by the user (offscreen for tests, vnc ...) is Qt's own business.
    if (!named.isEmpty()) return {};
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (!wayland.isEmpty() && has_platform_plugin("libqwayland")) return {};
    if (!x.isEmpty()) {
        if (!has_platform_plugin("libqxcb")) return "Qt's X11 platform plugin is not installed";
        return x_problem(x);
    }
    if (!wayland.isEmpty()) return "no Qt platform plugin for Wayland (Debian package qt6-wayland) and no X display";
    return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
}

}  // namespace gs::qt
