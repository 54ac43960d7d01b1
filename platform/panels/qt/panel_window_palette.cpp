// A field's colour pair and protection drawn into its widget's palette.
#include "panel_window.h"

#include "colours.h"

namespace gs::qt {

namespace {

// A blank or a NUL means that no colour is set, and the widget then keeps its own.
bool is_colour(char c) {
    return c != ' ' && c != '\0' && valid_colour(c);
}

}  // namespace

void PanelWindow::apply_colours(Bound& b, const ControlBlock& control, int field, bool is_protected) {
    const ColourPair pair = control.colours(field);
    // Packs all that decides the palette into one number: foreground in bits 8 to 15, background
    // in bits 0 to 7, protection in bit 16. Bytes 0x52 and 0x20 on a protected field give 0x15220.
    // The casts keep a char above 0x7F from spreading its sign over the other bits.
    const int state = (static_cast<unsigned char>(pair.foreground) << 8) | static_cast<unsigned char>(pair.background) |
                      (is_protected ? 1 << 16 : 0);
    if (state == b.colour_state) return;
    b.colour_state = state;
    // Starts from the plain palette, not the current one, so a colour set earlier disappears when
    // its byte goes blank again.
    QPalette pal = b.plain;
    const Kind k = def_.control(b.index).kind;
    if (is_colour(pair.foreground)) {
        const QColor fg = palette_colour(pair.foreground);
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) pal.setColor(role, fg);
    }
    if (is_colour(pair.background)) {
        const QColor bg = palette_colour(pair.background);
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) pal.setColor(role, bg);
    } else if (is_protected && (k == Kind::text || k == Kind::password)) {
        // A protected field looks read-only, as on the desktop it came from.
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    }
    // A label does not paint its own background, so the colour would stay unseen without this.
    b.widget->setAutoFillBackground(is_colour(pair.background) && k == Kind::label);
    b.widget->setPalette(pal);
}

}  // namespace gs::qt
