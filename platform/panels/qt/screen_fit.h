// A panel larger than the room its screen has (FTPSPECS at 200% on a
// 1920x1080 screen, or at 100% on 1366x768) keeps its layout and gets scroll
// bars inside a window that fits, never a window beyond the screen's edges.
#pragma once

#include <QRect>
#include <QSize>

class QScrollArea;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

namespace gs::qt {

// What the window system's frame (title bar, borders) takes around a window.
inline constexpr QSize kFrameRoom{16, 48};

// The largest window size that fits on `available` with its frame.
[[nodiscard]] QSize room_on(const QRect& available);

// Fits `window` (its layout `root` holding the panel's contents `body`, and a
// spacer `menu_room` that keeps the menu bar wide, or nullptr) into
// `available`. The first time it does not fit, `body` moves into a new scroll
// area (`scroll`); once scrolled, the window is sized to what fits at every
// call. Returns true when the window scrolls.
bool fit_window(QWidget& window, QVBoxLayout& root, QWidget* body, QSpacerItem* menu_room, QScrollArea*& scroll,
                const QRect& available);

}  // namespace gs::qt
