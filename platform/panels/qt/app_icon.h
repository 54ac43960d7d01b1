// The program's icon on every panel window, drawn from the same SVG the
// package installs for the desktop entry (packaging/velxfr.svg), built in so
// a window never falls back to Qt's generic icon.
#pragma once

#include <QIcon>

namespace gs::qt {

[[nodiscard]] const QIcon& application_icon();

}  // namespace gs::qt
