// Panel definitions: the constant tables each module declares for the panels
// it owns. A definition says what a panel holds (texts, fields, buttons, menus,
// lists) and where on the panel's grid each one sits; the field area and the
// list area a caller passes with it are laid out from it.
//
//   inline constexpr gs::Control kLogonControls[] = {
//       gs::label("FTP User ID:", 1, 1),
//       gs::text_field(1, 8, 1, 2),
//       gs::label("Password:", 2, 1),
//       gs::password_field(2, 8, 2, 2)
//           .min_length(6, "Password must be at least 6 characters but no more than 8!", "Error"),
//       gs::check_box("Change Password", 3, 3, 2),
//       gs::button("&Ok", 1, 4, 1).checks_fields(),
//       gs::button("&Cancel", 2, 4, 2),
//   };
//   inline constexpr gs::PanelDef kFtpLogon{"FTPLOGON", "Login", kLogonControls};
//   (a main window: {"FTPSCRN", "Title", kMainControls, gs::WindowKind::main})
//   static_assert(gs::check(kFtpLogon).empty());
//
// Fields are numbered from 1 and lie in the field area in that order, each
// with its fixed width. Buttons and menu items are known by their event
// numbers. Lists are numbered from 1 in the order they appear.
//
// Definitions are read during a call only: no back end keeps a pointer into
// one after the call returns, since the module that owns it may be unloaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace gs {

inline constexpr std::size_t kNameWidth = 8;        // panel names
inline constexpr std::size_t kMaxAttributes = 128;  // attribute entries in a control block

enum class Kind : std::uint8_t {
    label,      // static text; with a field, shows the field's value (read-only)
    text,       // one-line text field
    password,   // one-line text field shown as dots; always secret
    check_box,  // one-character field: '1' ticked, anything else not
    list,       // rows from the list area; its field receives the selection
    button,
    menu,       // a drop-down on the menu bar
    sub_menu,   // a drop-down inside a menu
    menu_item,  // a command on the menu bar, in a menu or in a sub-menu
    picture,    // field holding an image file name
    gauge,      // three-digit percentage field "000" to "100"
    text_view,  // multi-line read-only text field (CR LF line ends)
    shortcut,   // key sequence that returns an event without a visible control
};

// What a list writes into its field when the selection changes.
enum class ListSelection : std::uint8_t {
    row_number,  // selected row number, zero-padded digits ("000000000" for none)
    row_text,    // the selected row's text, cut to the field (blanks for none)
};

struct Column {
    std::string_view heading;
    std::uint16_t offset = 0;  // within the row text, from 0
    std::uint16_t width = 0;
};

struct Control {
    Kind kind = Kind::label;
    // Label text, caption of a button, check box or menu entry ("&" marks the
    // accelerator, "&&" is a plain "&"), or a shortcut's key sequence
    // ("Ctrl+Shift+L").
    std::string_view caption{};
    std::uint16_t field = 0;  // field index from 1; 0 for controls without a field
    std::uint16_t width = 0;  // field width in characters
    std::uint16_t event = 0;  // event the control returns; 0 = none
    std::uint8_t row = 0;     // grid position, from 1
    std::uint8_t column = 0;
    std::uint8_t column_span = 1;
    std::uint8_t lines = 1;  // height in text lines (text views, lists, long labels)
    std::uint8_t level = 0;  // menus: 0 on the menu bar, 1 in a menu, 2 in a sub-menu
    std::string_view help_text{};
    // Field checks, run when a button marked checks_fields() is pressed: a
    // value shorter than min_chars (trailing blanks do not count) makes the
    // panel show the refusal message and stay.
    std::uint8_t min_chars = 0;
    std::string_view refusal{};
    std::string_view refusal_title{};
    bool secret_value = false;  // never recorded, logged or shown in a transcript
    bool runs_checks = false;   // buttons: run the field checks before returning
    bool wraps = false;         // text views: a message, sized to its wrapped text (every view wraps at its width)
    // Lists: capacity, row width (without the 4-byte row header) and columns.
    std::uint16_t rows = 0;
    std::uint16_t row_width = 0;
    std::span<const Column> columns{};
    ListSelection selection = ListSelection::row_number;

    // Modifiers, for readable tables.
    [[nodiscard]] constexpr Control help(std::string_view text) const {
        Control c = *this;
        c.help_text = text;
        return c;
    }
    [[nodiscard]] constexpr Control min_length(int chars, std::string_view message, std::string_view title) const {
        Control c = *this;
        c.min_chars = static_cast<std::uint8_t>(chars);
        c.refusal = message;
        c.refusal_title = title;
        return c;
    }
    [[nodiscard]] constexpr Control secret() const {
        Control c = *this;
        c.secret_value = true;
        return c;
    }
    [[nodiscard]] constexpr Control checks_fields() const {
        Control c = *this;
        c.runs_checks = true;
        return c;
    }
    // Check boxes that report a click, lists that report a selection change.
    [[nodiscard]] constexpr Control on_change(int event_number) const {
        Control c = *this;
        c.event = static_cast<std::uint16_t>(event_number);
        return c;
    }
    [[nodiscard]] constexpr Control span(int columns_wide) const {
        Control c = *this;
        c.column_span = static_cast<std::uint8_t>(columns_wide);
        return c;
    }
    [[nodiscard]] constexpr Control wrapped() const {
        Control c = *this;
        c.wraps = true;
        return c;
    }
    [[nodiscard]] constexpr Control tall(int text_lines) const {
        Control c = *this;
        c.lines = static_cast<std::uint8_t>(text_lines);
        return c;
    }
    [[nodiscard]] constexpr Control with_columns(std::span<const Column> cols) const {
        Control c = *this;
        c.columns = cols;
        return c;
    }
    [[nodiscard]] constexpr Control selects(ListSelection form) const {
        Control c = *this;
        c.selection = form;
        return c;
    }

    [[nodiscard]] constexpr bool has_field() const { return field != 0; }
    [[nodiscard]] constexpr bool is_secret() const { return secret_value || kind == Kind::password; }
    // Buttons and menu items carry an attribute entry of their own.
    [[nodiscard]] constexpr bool is_command() const { return kind == Kind::button || kind == Kind::menu_item; }
};

// ---- builders -------------------------------------------------------------

namespace detail {
constexpr std::uint8_t u8(int v) {
    return static_cast<std::uint8_t>(v);
}
constexpr std::uint16_t u16(int v) {
    return static_cast<std::uint16_t>(v);
}
}  // namespace detail

[[nodiscard]] constexpr Control label(std::string_view text, int row, int column) {
    Control c;
    c.kind = Kind::label;
    c.caption = text;
    c.row = detail::u8(row);
    c.column = detail::u8(column);
    return c;
}
// A read-only label that shows a field's value (a title, a status line).
[[nodiscard]] constexpr Control label_field(int field, int width, int row, int column) {
    Control c = label({}, row, column);
    c.field = detail::u16(field);
    c.width = detail::u16(width);
    return c;
}
[[nodiscard]] constexpr Control text_field(int field, int width, int row, int column) {
    Control c = label_field(field, width, row, column);
    c.kind = Kind::text;
    return c;
}
[[nodiscard]] constexpr Control password_field(int field, int width, int row, int column) {
    Control c = text_field(field, width, row, column);
    c.kind = Kind::password;
    c.secret_value = true;
    return c;
}
[[nodiscard]] constexpr Control check_box(std::string_view caption, int field, int row, int column) {
    Control c = label_field(field, 1, row, column);
    c.kind = Kind::check_box;
    c.caption = caption;
    return c;
}
[[nodiscard]] constexpr Control picture(int field, int width, int row, int column) {
    Control c = label_field(field, width, row, column);
    c.kind = Kind::picture;
    return c;
}
[[nodiscard]] constexpr Control gauge(int field, int row, int column) {
    Control c = label_field(field, 3, row, column);
    c.kind = Kind::gauge;
    return c;
}
[[nodiscard]] constexpr Control text_view(int field, int width, int row, int column) {
    Control c = label_field(field, width, row, column);
    c.kind = Kind::text_view;
    return c;
}
// A list of up to `rows` rows of `row_width` characters each; `field` is the
// list's own field (width `field_width`), which receives the selection.
[[nodiscard]] constexpr Control list(int field, int field_width, int rows, int row_width, int row, int column) {
    Control c = label_field(field, field_width, row, column);
    c.kind = Kind::list;
    c.rows = detail::u16(rows);
    c.row_width = detail::u16(row_width);
    return c;
}
[[nodiscard]] constexpr Control button(std::string_view caption, int event, int row, int column) {
    Control c = label(caption, row, column);
    c.kind = Kind::button;
    c.event = detail::u16(event);
    return c;
}
// A drop-down on the menu bar; the entries that follow it at level 1 are its own.
[[nodiscard]] constexpr Control menu(std::string_view caption) {
    Control c;
    c.kind = Kind::menu;
    c.caption = caption;
    return c;
}
// A drop-down inside the menu above; the entries that follow it at level 2 are its own.
[[nodiscard]] constexpr Control sub_menu(std::string_view caption) {
    Control c = menu(caption);
    c.kind = Kind::sub_menu;
    c.level = 1;
    return c;
}
[[nodiscard]] constexpr Control menu_item(std::string_view caption, int event, int level = 0) {
    Control c = menu(caption);
    c.kind = Kind::menu_item;
    c.event = detail::u16(event);
    c.level = detail::u8(level);
    return c;
}
[[nodiscard]] constexpr Control shortcut(std::string_view keys, int event) {
    Control c;
    c.kind = Kind::shortcut;
    c.caption = keys;
    c.event = detail::u16(event);
    return c;
}

// What kind of window a panel is drawn as.
enum class WindowKind : std::uint8_t {
    dialog,  // every panel unless its table says otherwise
    // A program's main window (the launcher's, the transfer window): its
    // title names the program on a task bar, and Escape does not close it.
    main,
    hidden,  // never drawn (the owner panel NOMAIN)
};

struct PanelDef {
    std::string_view name;   // at most 8 characters, upper case
    std::string_view title;  // window title
    std::span<const Control> controls{};
    WindowKind window = WindowKind::dialog;

    [[nodiscard]] constexpr bool hidden() const { return window == WindowKind::hidden; }
};

// ---- layout of the areas --------------------------------------------------

inline constexpr std::size_t kListHeaderWidth = 4;  // per list: refill flag, reserved, row count
inline constexpr std::size_t kRowHeaderWidth = 4;   // per row: selection flag, 3 reserved
inline constexpr std::size_t kEmptyListArea = 4;    // a panel without lists still takes 4 bytes

[[nodiscard]] constexpr const Control* find_field(const PanelDef& def, int field) {
    if (field <= 0) return nullptr;
    for (const Control& c : def.controls)
        if (c.field == field) return &c;
    return nullptr;
}

[[nodiscard]] constexpr int field_count(const PanelDef& def) {
    int n = 0;
    for (const Control& c : def.controls)
        if (c.field > n) n = c.field;
    return n;
}

// (The layout functions below test no pointers: some compilers cannot
// evaluate that in a constant expression under the sanitizers.)
[[nodiscard]] constexpr std::size_t field_width(const PanelDef& def, int field) {
    for (const Control& c : def.controls)
        if (field > 0 && c.field == field) return c.width;
    return 0;
}

// Offset of field `field` in the field area (fields lie in index order).
[[nodiscard]] constexpr std::size_t field_offset(const PanelDef& def, int field) {
    std::size_t offset = 0;
    for (const Control& c : def.controls)
        if (c.field != 0 && c.field < field) offset += c.width;
    return offset;
}

[[nodiscard]] constexpr std::size_t field_area_size(const PanelDef& def) {
    std::size_t size = 0;
    for (const Control& c : def.controls)
        if (c.has_field()) size += c.width;
    return size;
}

[[nodiscard]] constexpr int list_count(const PanelDef& def) {
    int n = 0;
    for (const Control& c : def.controls)
        if (c.kind == Kind::list) ++n;
    return n;
}

// The list-th list control (from 1).
[[nodiscard]] constexpr const Control* find_list(const PanelDef& def, int list) {
    int n = 0;
    for (const Control& c : def.controls)
        if (c.kind == Kind::list && ++n == list) return &c;
    return nullptr;
}

[[nodiscard]] constexpr std::size_t list_block_size(const Control& list) {
    return kListHeaderWidth + static_cast<std::size_t>(list.rows) * (kRowHeaderWidth + list.row_width);
}

[[nodiscard]] constexpr std::size_t list_offset(const PanelDef& def, int list) {
    std::size_t offset = 0;
    int n = 0;
    for (const Control& c : def.controls)
        if (c.kind == Kind::list && ++n < list) offset += list_block_size(c);
    return offset;
}

[[nodiscard]] constexpr std::size_t list_area_size(const PanelDef& def) {
    std::size_t size = 0;
    for (const Control& c : def.controls)
        if (c.kind == Kind::list) size += list_block_size(c);
    return size < kEmptyListArea ? kEmptyListArea : size;
}

// Attribute entries: one per field (entry field-1), then one per button and
// menu item in the order of the table.
[[nodiscard]] constexpr int attribute_count(const PanelDef& def) {
    int n = field_count(def);
    for (const Control& c : def.controls)
        if (c.is_command()) ++n;
    return n;
}

// Entry of the command control `c` (which must be in `def`), or -1.
[[nodiscard]] constexpr int command_slot(const PanelDef& def, const Control& c) {
    int slot = field_count(def);
    for (const Control& k : def.controls) {
        if (!k.is_command()) continue;
        if (&k == &c) return slot;
        ++slot;
    }
    return -1;
}

// ---- events ---------------------------------------------------------------

inline constexpr std::uint16_t kEventNone = 0;      // function 1 and 2 without a reply
inline constexpr std::uint16_t kEventClose = 8003;  // window closed by the user
inline constexpr std::uint16_t kEventCloseAlt = 8010;
inline constexpr std::uint16_t kReplyCancel = 8051;  // Cancel in OK/Cancel and Yes/No/Cancel
inline constexpr std::uint16_t kReplyOk = 8055;      // OK in OK and OK/Cancel
inline constexpr std::uint16_t kReplyYes = 8056;     // Yes in Yes/No/Cancel
inline constexpr std::uint16_t kReplyNo = 8057;      // No in Yes/No/Cancel
inline constexpr std::uint16_t kReplyYesOfYesNo = 8058;
inline constexpr std::uint16_t kReplyNoOfYesNo = 8059;

[[nodiscard]] constexpr bool is_close_event(std::uint16_t event) {
    return event == kEventClose || event == kEventCloseAlt;
}
// Numbers the runtime itself returns; no control may use them.
[[nodiscard]] constexpr bool is_reserved_event(std::uint16_t event) {
    return is_close_event(event) || (event >= 8050 && event <= 8059);
}

// ---- checking a table -----------------------------------------------------

namespace detail {

[[nodiscard]] constexpr std::string_view check_name(const PanelDef& def) {
    if (def.name.empty() || def.name.size() > kNameWidth) return "panel name must be 1 to 8 characters";
    for (char ch : def.name)
        if (ch == ' ' || ch == '\0') return "panel name holds a blank";
    return {};
}

// Every field number from 1 up is used once.
[[nodiscard]] constexpr std::string_view check_field_numbers(const PanelDef& def) {
    const int fields = field_count(def);
    for (int i = 1; i <= fields; ++i) {
        int seen = 0;
        for (const Control& c : def.controls)
            if (c.field == i) ++seen;
        if (seen == 0) return "field numbers have a gap";
        if (seen > 1) return "a field number is used twice";
    }
    return {};
}

[[nodiscard]] constexpr bool is_field_kind(Kind k) {
    return k == Kind::text || k == Kind::password || k == Kind::check_box || k == Kind::list || k == Kind::picture ||
           k == Kind::gauge || k == Kind::text_view;
}

[[nodiscard]] constexpr std::string_view check_field(const Control& c) {
    const bool field_kind = is_field_kind(c.kind);
    if (field_kind && !c.has_field()) return "a field control has no field number";
    if (c.has_field() && c.width == 0) return "a field has width 0";
    if (c.has_field() && !field_kind && c.kind != Kind::label) return "only field controls take a field";
    if (c.kind == Kind::check_box && c.width != 1) return "a check box field is 1 character";
    if (c.min_chars > c.width) return "minimum length exceeds the field width";
    if (c.min_chars > 0 && c.refusal.empty()) return "a minimum length needs its refusal message";
    return {};
}

[[nodiscard]] constexpr std::string_view check_event(const Control& c) {
    if ((c.kind == Kind::button || c.kind == Kind::menu_item || c.kind == Kind::shortcut) && c.event == 0)
        return "a command needs an event number";
    if (c.event != 0 && is_reserved_event(c.event)) return "event number is reserved by the runtime";
    return {};
}

[[nodiscard]] constexpr std::string_view check_list(const Control& c) {
    if (c.kind != Kind::list) return {};
    if (c.rows == 0 || c.row_width == 0) return "a list needs rows and a row width";
    for (const Column& col : c.columns)
        if (col.offset + col.width > c.row_width) return "a list column lies outside the row";
    return {};
}

// menu_depth: the deepest level the next menu entry may take.
[[nodiscard]] constexpr std::string_view check_menu(const Control& c, int& menu_depth) {
    if (c.kind != Kind::menu && c.kind != Kind::sub_menu && c.kind != Kind::menu_item) return {};
    if (c.kind == Kind::menu && c.level != 0) return "a menu sits on the menu bar";
    if (c.level > 2 || static_cast<int>(c.level) > menu_depth + 1) return "a menu entry has no menu above it";
    // An item closes the drop-downs below its own level; a menu opens one.
    menu_depth = c.kind == Kind::menu_item ? c.level - 1 : c.level;
    return {};
}

}  // namespace detail

// Empty when the definition is sound, otherwise what is wrong with it. Usable
// in a static_assert; the runtime checks every definition it is given too.
[[nodiscard]] constexpr std::string_view check(const PanelDef& def) {
    if (const std::string_view e = detail::check_name(def); !e.empty()) return e;
    if (const std::string_view e = detail::check_field_numbers(def); !e.empty()) return e;
    if (attribute_count(def) > static_cast<int>(kMaxAttributes)) return "too many attribute entries";
    int menu_depth = -1;
    for (const Control& c : def.controls) {
        if (const std::string_view e = detail::check_field(c); !e.empty()) return e;
        if (const std::string_view e = detail::check_event(c); !e.empty()) return e;
        if (const std::string_view e = detail::check_list(c); !e.empty()) return e;
        if (const std::string_view e = detail::check_menu(c, menu_depth); !e.empty()) return e;
    }
    return {};
}

}  // namespace gs
