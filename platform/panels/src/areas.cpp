// Field and list area views, and Panel.
#include "velpanels/areas.h"

#include <algorithm>

namespace gs {

namespace {

// The part of [offset, offset+width) that lies inside `bytes`.
std::span<char> clamp(std::span<char> bytes, std::size_t offset, std::size_t width) {
    // An offset at or past the end yields an empty span. Testing it first also keeps the
    // subtraction below from wrapping and keeps subspan within its precondition.
    if (offset >= bytes.size()) return {};
    return bytes.subspan(offset, std::min(width, bytes.size() - offset));
}

// Cuts the value at the width of dest and pads whatever is left. An empty dest, such as an unknown
// field gives, takes no bytes.
void copy_padded(std::span<char> dest, std::string_view value, char pad) {
    const std::size_t n = std::min(value.size(), dest.size());
    std::copy_n(value.data(), n, dest.begin());
    std::fill(dest.begin() + static_cast<std::ptrdiff_t>(n), dest.end(), pad);
}

}  // namespace

// ---- FieldArea ----------------------------------------------------------------

std::span<char> FieldArea::bytes(int field) const {
    const Control* c = find_field(*def_, field);
    if (!c) return {};
    // The span is cut to the buffer really supplied, so a short buffer gives a shortened or empty
    // field.
    return clamp(bytes_, field_offset(*def_, field), c->width);
}

// Returns a view into the area, not a copy, so a later write to the field changes what the caller
// sees.
std::string_view FieldArea::text(int field) const {
    const std::span<char> b = bytes(field);
    std::string_view s(b.data(), b.size());
    // The NUL cut comes before the blank trim, so blanks standing before a NUL go too: "ab \0x"
    // becomes "ab " and then "ab".
    if (const auto nul = s.find('\0'); nul != std::string_view::npos) s = s.substr(0, nul);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

void FieldArea::set(int field, std::string_view value, char pad) const {
    copy_padded(bytes(field), value, pad);
}

void FieldArea::fill(int field, char c) const {
    const std::span<char> b = bytes(field);
    std::fill(b.begin(), b.end(), c);
}

bool FieldArea::checked(int field) const {
    const std::span<char> b = bytes(field);
    // Just the first byte counts, and any value other than '1' reads as off.
    return !b.empty() && b[0] == '1';
}

void FieldArea::set_checked(int field, bool on) const {
    set(field, on ? "1" : "0");
}

// ---- ListArea -----------------------------------------------------------------

int ListArea::capacity(int list) const {
    const Control* c = find_list(*def_, list);
    // Zero rows for an unknown list makes the row range checks below refuse every row number.
    return c ? c->rows : 0;
}

std::size_t ListArea::row_width(int list) const {
    const Control* c = find_list(*def_, list);
    return c ? c->row_width : 0;
}

std::span<char> ListArea::block(int list) const {
    const Control* c = find_list(*def_, list);
    if (!c) return {};
    return clamp(bytes_, list_offset(*def_, list), list_block_size(*c));
}

int ListArea::count(int list) const {
    const std::span<char> b = block(list);
    if (b.size() < kListHeaderWidth) return 0;
    // The count is stored low byte first. The casts stop bytes above 0x7f from turning negative:
    // 0x2C, 0x01 reads as 256 + 44 = 300, which is then capped at the capacity.
    const int n = static_cast<unsigned char>(b[2]) | (static_cast<unsigned char>(b[3]) << 8);
    return std::min(n, capacity(list));
}

void ListArea::set_count(int list, int rows) const {
    const std::span<char> b = block(list);
    if (b.size() < kListHeaderWidth) return;
    // A negative count becomes 0. Row texts and selection marks stay as they were.
    const int n = std::clamp(rows, 0, capacity(list));
    b[2] = static_cast<char>(n & 0xff);
    b[3] = static_cast<char>((n >> 8) & 0xff);
}

std::span<char> ListArea::row_header(int list, int row) const {
    const std::size_t width = row_width(list);
    // Rows count from 1. This test must come before the cast below, where row 0 would wrap to a
    // huge offset.
    if (row < 1 || row > capacity(list)) return {};
    const std::size_t offset = kListHeaderWidth + static_cast<std::size_t>(row - 1) * (kRowHeaderWidth + width);
    return clamp(block(list), offset, kRowHeaderWidth);
}

std::span<char> ListArea::row(int list, int row) const {
    const std::size_t width = row_width(list);
    if (row < 1 || row > capacity(list)) return {};
    const std::size_t offset =
        kListHeaderWidth + static_cast<std::size_t>(row - 1) * (kRowHeaderWidth + width) + kRowHeaderWidth;
    return clamp(block(list), offset, width);
}

// Does not raise the row count; call set_count as well for the row to count as filled.
void ListArea::set_row(int list, int row_number, std::string_view text, char pad) const {
    copy_padded(row(list, row_number), text, pad);
}

bool ListArea::selected(int list, int row) const {
    const std::span<char> h = row_header(list, row);
    return !h.empty() && h[0] == 'S';
}

void ListArea::set_selected(int list, int row, bool on) const {
    const std::span<char> h = row_header(list, row);
    if (!h.empty()) h[0] = on ? 'S' : ' ';
}

// Looks no further than the current count, so a mark on a later row is ignored. The first marked
// row wins, and 0 means none.
int ListArea::selected_row(int list) const {
    const int n = count(list);
    for (int r = 1; r <= n; ++r)
        if (selected(list, r)) return r;
    return 0;
}

// Runs over the capacity, not the count, so marks left beyond the count are cleared too.
// Unselected headers are not rewritten, and row 0 clears the whole selection.
void ListArea::select_only(int list, int row_number) const {
    const int n = capacity(list);
    for (int r = 1; r <= n; ++r)
        if (selected(list, r) || r == row_number) set_selected(list, r, r == row_number);
}

void ListArea::request_refill(int list) const {
    const std::span<char> b = block(list);
    if (!b.empty()) b[0] = 'R';
}

bool ListArea::refill_requested(int list) const {
    const std::span<char> b = block(list);
    return !b.empty() && b[0] == 'R';
}

void ListArea::clear_refill(int list) const {
    const std::span<char> b = block(list);
    // Resets the byte only if it holds the refill mark, so another value there survives.
    if (!b.empty() && b[0] == 'R') b[0] = ' ';
}

void write_selection_field(const PanelDef& def, int list, const ListArea& lists, const FieldArea& fields) {
    const Control* c = find_list(def, list);
    if (!c) return;
    const int row = lists.selected_row(list);
    const std::span<char> field = fields.bytes(c->field);
    if (c->selection == ListSelection::row_text) {
        // With no selection the row is 0, its span is empty and the field becomes all blanks.
        const std::span<char> text = lists.row(list, row);
        copy_padded(field, std::string_view(text.data(), text.size()), ' ');
        return;
    }
    // Zero-padded row number, right-aligned in the field.
    std::string digits = std::to_string(row);
    // A narrow field keeps the low digits: row 123 in two bytes gives "23".
    if (digits.size() > field.size()) digits = digits.substr(digits.size() - field.size());
    std::fill(field.begin(), field.end(), '0');
    std::copy(digits.begin(), digits.end(), field.end() - static_cast<std::ptrdiff_t>(digits.size()));
}

// ---- Panel --------------------------------------------------------------------

Panel::Panel(const PanelDef& def)
    : def_(&def), control_(def), field_bytes_(field_area_size(def), ' '), list_bytes_(list_area_size(def), '\0') {}

// Set control_.function before calling. The definition is held by pointer, so it must outlive the
// panel.
std::uint16_t Panel::call() {
    return GS(control_, *def_, list_bytes_, field_bytes_);
}

std::uint16_t Panel::show() {
    control_.function = kShowAndWait;
    return call();
}

std::uint16_t Panel::refresh() {
    control_.function = kShowAndReturn;
    return call();
}

void Panel::close() {
    control_.function = kClose;
    call();
}

}  // namespace gs
