// Fixed-width text and little-endian helpers for the records every module
// exchanges.
//
// A Field is stored as a zero-based offset and a width. Each record header
// names its fields in the numbering of its own layout table, through one of
// two makers, so that a header reads line by line against its table:
//   at_position(p, w)  the table counts positions from 1 (configuration record,
//                      verification call record, status record, count entry);
//   at_offset(o, w)    the table counts offsets from 0 (engine call record).
//
// Views over a caller's bytes are bounds-checked: a field that does not lie
// wholly inside the record gives the part that does (possibly nothing), so a
// short record never reads or writes outside its bytes.
//
// No function here throws or touches the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velxfr {

struct Field {
    std::size_t offset;  // zero-based
    std::size_t width;

    [[nodiscard]] constexpr std::size_t end() const noexcept { return offset + width; }
    // One-based first and last positions, for checks against a layout table.
    [[nodiscard]] constexpr std::size_t first_position() const noexcept { return offset + 1; }
    [[nodiscard]] constexpr std::size_t last_position() const noexcept { return offset + width; }
    // A field inside a sub-record (file specification entry, count entry)
    // placed at this field's start.
    [[nodiscard]] constexpr Field inner(Field sub) const noexcept { return Field{offset + sub.offset, sub.width}; }
    constexpr bool operator==(const Field&) const = default;
};

[[nodiscard]] constexpr Field at_position(std::size_t position, std::size_t width) noexcept {
    return Field{position - 1, width};
}
[[nodiscard]] constexpr Field at_offset(std::size_t offset, std::size_t width) noexcept {
    return Field{offset, width};
}

using FieldView = std::span<const char>;
using FieldSpan = std::span<char>;

// The part of `field` that lies inside `record`.
[[nodiscard]] FieldView field_view(std::span<const char> record, Field field) noexcept;
[[nodiscard]] FieldSpan field_span(std::span<char> record, Field field) noexcept;

// ---- text ---------------------------------------------------------------

// "Used up to its first NUL": the whole field when it holds no NUL.
[[nodiscard]] std::string_view text_to_nul(FieldView field) noexcept;
// "Used up to its first blank". A NUL ends the text as well, since a text
// field is never used past its first NUL.
[[nodiscard]] std::string_view text_to_blank(FieldView field) noexcept;
// The text with trailing blanks and NULs removed (for display and logs).
[[nodiscard]] std::string_view text_trimmed(FieldView field) noexcept;

[[nodiscard]] bool is_all_nul(FieldView field) noexcept;
[[nodiscard]] bool is_all_blank(FieldView field) noexcept;

void blanks_to_nul(FieldSpan field) noexcept;  // every blank becomes NUL
void nul_to_blanks(FieldSpan field) noexcept;  // every NUL becomes a blank
void fill(FieldSpan field, char c) noexcept;

// Writes `text` at the start of the field, cut at its width, and pads the
// rest with `pad` (a blank or NUL).
void set_text(FieldSpan field, std::string_view text, char pad = ' ') noexcept;

// Copies `from` into the start of `to`: a wider source is cut, a narrower
// one leaves the rest of `to` as it was.
void copy_field(FieldSpan to, FieldView from) noexcept;

// ---- fixed digits -------------------------------------------------------

// The value of a field made only of ASCII digits; nothing for an empty
// field, any other character, or a field wider than 18 digits.
[[nodiscard]] std::optional<std::uint64_t> read_digits(FieldView field) noexcept;
// Writes `value` as exactly width digits with leading zeros. Returns false
// and leaves the field untouched when the value does not fit.
[[nodiscard]] bool write_digits(FieldSpan field, std::uint64_t value) noexcept;
// `value` as `width` digits with leading zeros, keeping the low digits when
// it is larger (clock values, return codes).
[[nodiscard]] std::string digits_text(std::uint64_t value, std::size_t width);

// ---- little-endian binaries --------------------------------------------
// Read and written byte by byte, whatever the host's byte order. A field
// narrower than the number uses only the bytes it has (missing bytes read as
// zero and are not written).

[[nodiscard]] std::uint16_t read_u16le(FieldView field) noexcept;
[[nodiscard]] std::int16_t read_i16le(FieldView field) noexcept;
[[nodiscard]] std::uint32_t read_u32le(FieldView field) noexcept;
[[nodiscard]] std::int32_t read_i32le(FieldView field) noexcept;
[[nodiscard]] std::uint64_t read_u64le(FieldView field) noexcept;
void write_u16le(FieldSpan field, std::uint16_t value) noexcept;
void write_i16le(FieldSpan field, std::int16_t value) noexcept;
void write_u32le(FieldSpan field, std::uint32_t value) noexcept;
void write_i32le(FieldSpan field, std::int32_t value) noexcept;
void write_u64le(FieldSpan field, std::uint64_t value) noexcept;

// ---- numbers shown to users --------------------------------------------

// `value` right-aligned in `width` characters, a comma between groups of
// three digits, blanks instead of leading zeros; 0 shows as a single "0".
// The width is an edit picture read from the right (digit, digit, digit,
// comma, ...): a value with more digits than the picture holds keeps its low
// digits, so width 6 shows 5 digits, width 7 shows 6, width 13 shows 10.
// A comma is shown only when a digit stands before it.
[[nodiscard]] std::string format_grouped(std::uint64_t value, std::size_t width);

}  // namespace velxfr
