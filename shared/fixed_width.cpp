/*
 * Moves text, digit strings and little-endian integers in and out of fields cut from a caller's
 * byte record. A caller first narrows the record to a field, clamped to the record's end, and then
 * hands that piece to a text, digit or binary helper. Nothing is stored between calls, and the
 * text functions return views into the caller's bytes, valid only while those bytes live. Integers
 * of all sizes share one read loop and one write loop, which also deal with fields shorter than
 * the number.
 */
#include "shared/fixed_width.h"

#include <algorithm>

namespace velxfr {

namespace {

std::size_t clamp_start(std::size_t size, Field f) noexcept {
    return std::min(f.offset, size);
}
// The start is clamped first so that size - start cannot wrap below zero. In an 8-byte record,
// offset 6 and width 10 give width 2, and offset 20 gives start 8 and width 0.
std::size_t clamp_width(std::size_t size, Field f) noexcept {
    const std::size_t start = clamp_start(size, f);
    return std::min(f.width, size - start);
}

// The cast stops a byte such as 0xFE from being sign-extended over the higher bits of the number.
unsigned byte_at(FieldView field, std::size_t i) noexcept {
    return i < field.size() ? static_cast<unsigned char>(field[i]) : 0u;
}

std::uint64_t read_le(FieldView field, std::size_t bytes) noexcept {
    std::uint64_t v = 0;
    for (std::size_t i = bytes; i-- > 0;) v = (v << 8) | byte_at(field, i);
    return v;
}

void write_le(FieldSpan field, std::uint64_t v, std::size_t bytes) noexcept {
    for (std::size_t i = 0; i < bytes && i < field.size(); ++i) {
        field[i] = static_cast<char>(static_cast<unsigned char>(v & 0xFFu));
        v >>= 8;
    }
}

}  // namespace

FieldView field_view(std::span<const char> record, Field field) noexcept {
    return record.subspan(clamp_start(record.size(), field), clamp_width(record.size(), field));
}

FieldSpan field_span(std::span<char> record, Field field) noexcept {
    return record.subspan(clamp_start(record.size(), field), clamp_width(record.size(), field));
}

std::string_view text_to_nul(FieldView field) noexcept {
    const auto nul = std::find(field.begin(), field.end(), '\0');
    return {field.data(), static_cast<std::size_t>(nul - field.begin())};
}

std::string_view text_to_blank(FieldView field) noexcept {
    const auto stop = std::find_if(field.begin(), field.end(), [](char c) { return c == ' ' || c == '\0'; });
    return {field.data(), static_cast<std::size_t>(stop - field.begin())};
}

std::string_view text_trimmed(FieldView field) noexcept {
    // Blanks are stripped after the cut at the first NUL, so blanks in front of NUL padding go
    // too.
    std::string_view t = text_to_nul(field);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

// An empty field counts as all NUL, and as all blank below, because all_of is true for no
// elements.
bool is_all_nul(FieldView field) noexcept {
    return std::all_of(field.begin(), field.end(), [](char c) { return c == '\0'; });
}

bool is_all_blank(FieldView field) noexcept {
    return std::all_of(field.begin(), field.end(), [](char c) { return c == ' '; });
}

void blanks_to_nul(FieldSpan field) noexcept {
    std::replace(field.begin(), field.end(), ' ', '\0');
}

void nul_to_blanks(FieldSpan field) noexcept {
    std::replace(field.begin(), field.end(), '\0', ' ');
}

void fill(FieldSpan field, char c) noexcept {
    std::fill(field.begin(), field.end(), c);
}

void set_text(FieldSpan field, std::string_view text, char pad) noexcept {
    const std::size_t n = std::min(text.size(), field.size());
    std::copy_n(text.begin(), n, field.begin());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), pad);
}

void copy_field(FieldSpan to, FieldView from) noexcept {
    std::copy_n(from.begin(), std::min(to.size(), from.size()), to.begin());
}

std::optional<std::uint64_t> read_digits(FieldView field) noexcept {
    // Eighteen nines stay well below 2^64, so the sum below cannot overflow.
    if (field.empty() || field.size() > 18) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

bool write_digits(FieldSpan field, std::uint64_t value) noexcept {
    if (field.empty() || field.size() > 19) return false;
    char buf[19];
    std::uint64_t v = value;
    for (std::size_t i = field.size(); i-- > 0;) {
        buf[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    // Digits left over mean the value is too wide: 1234 in 3 characters puts 234 in buf and leaves
    // v at 1. The field itself has not been touched yet.
    if (v != 0) return false;
    std::copy_n(buf, field.size(), field.begin());
    return true;
}

std::string digits_text(std::uint64_t value, std::size_t width) {
    std::string out(width, '0');
    for (std::size_t i = width; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out;
}

std::uint16_t read_u16le(FieldView field) noexcept {
    return static_cast<std::uint16_t>(read_le(field, 2));
}
// Only a field with both bytes can come out negative: FE FF reads as -2, but a lone FE gets a zero
// high byte and reads as 254.
std::int16_t read_i16le(FieldView field) noexcept {
    return static_cast<std::int16_t>(read_u16le(field));
}
std::uint32_t read_u32le(FieldView field) noexcept {
    return static_cast<std::uint32_t>(read_le(field, 4));
}
std::int32_t read_i32le(FieldView field) noexcept {
    return static_cast<std::int32_t>(read_u32le(field));
}
std::uint64_t read_u64le(FieldView field) noexcept {
    return read_le(field, 8);
}

void write_u16le(FieldSpan field, std::uint16_t value) noexcept {
    write_le(field, value, 2);
}
void write_i16le(FieldSpan field, std::int16_t value) noexcept {
    write_le(field, static_cast<std::uint16_t>(value), 2);
}
void write_u32le(FieldSpan field, std::uint32_t value) noexcept {
    write_le(field, value, 4);
}
void write_i32le(FieldSpan field, std::int32_t value) noexcept {
    write_le(field, static_cast<std::uint32_t>(value), 4);
}
void write_u64le(FieldSpan field, std::uint64_t value) noexcept {
    write_le(field, value, 8);
}

std::string format_grouped(std::uint64_t value, std::size_t width) {
    std::string out(width, ' ');
    // The picture holds width - width/4 digits; larger values keep the low ones.
    const std::size_t digit_slots = width - width / 4;
    // 10^19 is the largest power of ten that fits in 64 bits, and no 64-bit value has more than 20
    // digits, so 20 or more slots need no cut.
    if (digit_slots < 20) {
        std::uint64_t limit = 1;
        for (std::size_t i = 0; i < digit_slots; ++i) limit *= 10;
        value %= limit;
    }
    // Fill the picture from the right: positions 4, 8, 12 ... (counted from
    // the right, from 1) are commas, the rest digits.
    bool first = true;
    for (std::size_t p = 1; p <= width; ++p) {
        const std::size_t i = width - p;
        if (p % 4 == 0) {
            // A comma shows only when a digit will stand before it.
            if (value != 0 && p < width) out[i] = ',';
            continue;
        }
        // The first flag lets a zero value print its one digit. 1500 in width 6 places 0, 0, 5, a
        // comma because 1 is still left, then 1, and stops here at p = 6, leaving one blank in
        // front.
        if (value == 0 && !first) break;
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
        first = false;
    }
    return out;
}

}  // namespace velxfr
