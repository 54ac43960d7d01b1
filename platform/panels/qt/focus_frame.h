// Where the keys go, on every control: Fusion marks the focus of buttons,
// check boxes and fields, but not of a text area or a list, which get a
// frame around them while they have it.
#pragma once

class QWidget;

namespace gs::qt {

// Frames the text areas and lists inside `window` while they have the focus.
void frame_focused_views(QWidget& window);

}  // namespace gs::qt
