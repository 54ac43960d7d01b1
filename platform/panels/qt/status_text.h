// Labels that show a field (the connection status, a result line, a progress
// line) are told to assistive technologies as status text: their role is a
// status bar, their name is the text they show, and a change of it is
// announced, so a screen reader says "Connected" when it appears.
#pragma once

class QLabel;

namespace gs::qt {

// Once per process, before the first panel is drawn.
void install_status_text_accessibility();
void mark_status_text(QLabel& label);
// After the label's text changed.
void announce_status_change(QLabel& label);

}  // namespace gs::qt
