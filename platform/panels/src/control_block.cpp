// Control block accessors and message style decoding.
#include <algorithm>
#include <cstdio>

#include "velpanels/gs.h"

namespace gs {

namespace {

template <std::size_t N>
void copy_padded(char (&dest)[N], std::string_view text, char pad) {
    // Text longer than the field is cut at N and leaves no room for padding, so a full field has
    // no terminator.
    const std::size_t n = std::min(text.size(), N);
    std::copy_n(text.data(), n, dest);
    std::fill(dest + n, dest + N, pad);
}

// Reads at most size bytes, so a field without a NUL is fine, and drops trailing blanks: "MAIN"
// padded to the full width comes back as "MAIN". The view points into the caller's buffer and
// changes with it.
std::string_view to_nul(const char* data, std::size_t size) {
    std::string_view s(data, size);
    if (const auto nul = s.find('\0'); nul != std::string_view::npos) s = s.substr(0, nul);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Callers pass field - 1, since fields count from 1 and slots from 0; field 0 becomes slot -1 and
// is refused here.
bool slot_ok(int slot) {
    return slot >= 0 && slot < static_cast<int>(kMaxAttributes);
}

std::size_t slot_index(int slot) {
    return static_cast<std::size_t>(slot);
}

}  // namespace

void ControlBlock::set_panel(std::string_view name) {
    copy_padded(panel, name, ' ');
}

std::string_view ControlBlock::panel_name() const {
    return to_nul(panel, kNameWidth);
}

void ControlBlock::set_message(std::string_view text, std::string_view two_char_style, DefaultReply reply) {
    copy_padded(message, text, '\0');
    // A one-character style such as "2" becomes '2' and a blank, which decode_style reports as not
    // known.
    copy_padded(style, two_char_style, ' ');
    default_reply = reply;
}

void ControlBlock::set_notice(std::string_view text, int notice) {
    copy_padded(message, text, '\0');
    // Stores the number itself, not its digit; with the NUL after it, decode_style can tell notice
    // 1 from a style starting with '1'.
    style[0] = static_cast<char>(notice);
    style[1] = '\0';
}

void ControlBlock::clear_message() {
    std::fill(std::begin(message), std::end(message), '\0');
    std::fill(std::begin(style), std::end(style), '\0');
    default_reply = DefaultReply::first;
}

bool ControlBlock::has_message() const {
    const std::string_view text = to_nul(message, kMessageWidth);
    return text.find_first_not_of(' ') != std::string_view::npos;
}

std::string_view ControlBlock::message_text() const {
    return to_nul(message, kMessageWidth);
}

void ControlBlock::protect(int field, bool on) {
    // A slot has one flag for protected, disabled and enabled, so the last write wins.
    if (slot_ok(field - 1)) attributes[slot_index(field - 1)].flag = on ? kProtect : kEnable;
}

bool ControlBlock::is_protected(int field) const {
    return slot_ok(field - 1) && attributes[slot_index(field - 1)].flag == kProtect;
}

void ControlBlock::set_colours(int field, ColourPair pair) {
    if (slot_ok(field - 1)) attributes[slot_index(field - 1)].colours = pair;
}

ColourPair ControlBlock::colours(int field) const {
    return slot_ok(field - 1) ? attributes[slot_index(field - 1)].colours : ColourPair{};
}

// Commands may share an event, so the loop goes on after a match and flags each one that has a
// valid slot. False means that nothing was changed.
bool ControlBlock::disable(const PanelDef& def, std::uint16_t command_event, bool on) {
    bool found = false;
    for (const Control& c : def.controls) {
        if (!c.is_command() || c.event != command_event) continue;
        const int slot = command_slot(def, c);
        if (!slot_ok(slot)) continue;
        attributes[slot_index(slot)].flag = on ? kDisable : kEnable;
        found = true;
    }
    return found;
}

// True only when at least one command has the event and all of those are disabled. With two
// buttons on one event and one disabled, the answer is false.
bool ControlBlock::is_disabled(const PanelDef& def, std::uint16_t command_event) const {
    bool any = false;
    for (const Control& c : def.controls) {
        if (!c.is_command() || c.event != command_event) continue;
        if (!is_disabled(def, c)) return false;
        any = true;
    }
    return any;
}

bool ControlBlock::is_disabled(const PanelDef& def, const Control& command) const {
    const int slot = command_slot(def, command);
    return slot_ok(slot) && attributes[slot_index(slot)].flag == kDisable;
}

Style decode_style(const char (&style)[kStyleWidth]) {
    Style s;
    // Notices have to be caught before the switches, which compare with digit characters and would
    // mark them as not known.
    if ((style[0] == 1 || style[0] == 2) && style[1] == '\0') {
        s.notice = static_cast<unsigned char>(style[0]);
        s.icon = style[0] == 1 ? Icon::information : Icon::warning;
        s.buttons = Buttons::ok;
        return s;
    }
    switch (style[0]) {
        case '0':
            s.icon = Icon::none;
            break;
        case '1':
            s.icon = Icon::error;
            break;
        case '2':
            s.icon = Icon::question;
            break;
        case '3':
            s.icon = Icon::warning;
            break;
        default:
            s.known = false;
            break;
    }
    // The two characters are decoded independently: "24" gives a question with yes and no, while
    // "21" keeps the question icon but clears known.
    switch (style[1]) {
        case '0':
            s.buttons = Buttons::ok;
            break;
        case '2':
            s.buttons = Buttons::ok_cancel;
            break;
        case '3':
            s.buttons = Buttons::yes_no_cancel;
            break;
        case '4':
            s.buttons = Buttons::yes_no;
            break;
        default:
            s.known = false;
            break;
    }
    return s;
}

std::string style_text(const char (&style)[kStyleWidth]) {
    const Style s = decode_style(style);
    if (s.notice != 0) return "notice" + std::to_string(s.notice);
    std::string out;
    for (char c : style) {
        // Without the unsigned cast, a byte such as 0x80 could be negative where char is signed
        // and print as more than two hex digits.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            // Holds a backslash, an x, two digits and the NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

}  // namespace gs
