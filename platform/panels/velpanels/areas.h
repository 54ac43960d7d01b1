// Typed views over a panel's field area and list area, and Panel, which owns
// a control block and both areas for one definition.
//
// Field area: the panel's fields in field order, each its fixed width, no
// separators. Text is written left-aligned and padded with blanks; it is read
// up to its first NUL with trailing blanks cut.
//
// List area: one block per list, in the order of the table:
//   block header  4 bytes: 'R' in byte 0 asks for a refill (the runtime
//                 clears it), byte 1 reserved, bytes 2-3 the row count
//                 (little-endian);
//   rows          the list's capacity of rows, each a 4-byte row header
//                 ('S' in byte 0 marks the row selected, bytes 1-3 reserved)
//                 followed by the row text (the list's row width).
// A panel without lists still passes 4 bytes. The first byte of the whole
// area is the first list's refill flag.
//
// Every accessor is bounds-checked: a field or row that does not exist gives
// an empty span and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "velpanels/gs.h"

namespace gs {

class VELPANELS_API FieldArea {
public:
    FieldArea(const PanelDef& def, std::span<char> bytes) : def_(&def), bytes_(bytes) {}

    [[nodiscard]] int count() const { return field_count(*def_); }
    [[nodiscard]] std::size_t width(int field) const { return field_width(*def_, field); }
    [[nodiscard]] const Control* control(int field) const { return find_field(*def_, field); }

    // The field's bytes, its whole width.
    [[nodiscard]] std::span<char> bytes(int field) const;
    // Up to the first NUL, trailing blanks cut.
    [[nodiscard]] std::string_view text(int field) const;
    // Cut at the width, padded with `pad`.
    void set(int field, std::string_view value, char pad = ' ') const;
    void fill(int field, char c) const;
    [[nodiscard]] bool checked(int field) const;  // check boxes: '1'
    void set_checked(int field, bool on) const;

private:
    const PanelDef* def_;
    std::span<char> bytes_;
};

class VELPANELS_API ListArea {
public:
    ListArea(const PanelDef& def, std::span<char> bytes) : def_(&def), bytes_(bytes) {}

    [[nodiscard]] int lists() const { return list_count(*def_); }
    [[nodiscard]] int capacity(int list) const;
    [[nodiscard]] std::size_t row_width(int list) const;

    [[nodiscard]] int count(int list) const;   // rows in use, never above the capacity
    void set_count(int list, int rows) const;  // clamped to 0..capacity

    // Row text, rows numbered from 1 up to the capacity.
    [[nodiscard]] std::span<char> row(int list, int row) const;
    void set_row(int list, int row, std::string_view text, char pad = ' ') const;

    [[nodiscard]] bool selected(int list, int row) const;
    void set_selected(int list, int row, bool on) const;
    // The first selected row among the rows in use, 0 when none.
    [[nodiscard]] int selected_row(int list) const;
    // Selects `row` alone (0 clears the selection).
    void select_only(int list, int row) const;

    void request_refill(int list = 1) const;
    [[nodiscard]] bool refill_requested(int list = 1) const;
    void clear_refill(int list = 1) const;

private:
    [[nodiscard]] std::span<char> block(int list) const;
    [[nodiscard]] std::span<char> row_header(int list, int row) const;

    const PanelDef* def_;
    std::span<char> bytes_;
};

// Writes the list's selection into the list's own field, as its table says:
// the row number in zero-padded digits, or the row's text.
VELPANELS_API void write_selection_field(const PanelDef& def, int list, const ListArea& lists, const FieldArea& fields);

// A panel of one's own: the control block and both areas, sized from the
// definition (which must outlive it). The areas start blank, as fields do
// before anything is loaded; the row counts start at 0.
class VELPANELS_API Panel {
public:
    explicit Panel(const PanelDef& def);

    [[nodiscard]] const PanelDef& definition() const { return *def_; }
    [[nodiscard]] ControlBlock& control() { return control_; }
    [[nodiscard]] const ControlBlock& control() const { return control_; }
    [[nodiscard]] FieldArea fields() { return FieldArea(*def_, field_bytes_); }
    [[nodiscard]] ListArea lists() { return ListArea(*def_, list_bytes_); }
    [[nodiscard]] std::span<char> field_bytes() { return field_bytes_; }
    [[nodiscard]] std::span<char> list_bytes() { return list_bytes_; }

    // GS with the function code as it stands (NOMAIN starts with 1).
    std::uint16_t call();
    std::uint16_t show();     // function 0
    std::uint16_t refresh();  // function 1
    void close();             // function 2

    void protect(int field, bool on = true) { control_.protect(field, on); }
    bool disable(std::uint16_t event, bool on = true) { return control_.disable(*def_, event, on); }
    void set_colours(int field, ColourPair pair) { control_.set_colours(field, pair); }
    void set_focus(int field) { control_.focus = static_cast<std::uint16_t>(field); }
    void set_message(std::string_view text, std::string_view style, DefaultReply reply = DefaultReply::first) {
        control_.set_message(text, style, reply);
    }
    void set_notice(std::string_view text, int notice) { control_.set_notice(text, notice); }
    [[nodiscard]] std::uint16_t event() const { return control_.event; }
    [[nodiscard]] std::uint32_t window() const { return control_.window; }

private:
    const PanelDef* def_;
    ControlBlock control_;
    std::vector<char> field_bytes_;
    std::vector<char> list_bytes_;
};

}  // namespace gs
