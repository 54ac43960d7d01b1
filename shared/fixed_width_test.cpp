/*
 * Exercises the fixed-width helpers on in-memory strings and byte arrays, from field positions
 * through text and digits to binary numbers and grouped display. Two small adapters turn a
 * std::string into the spans the helpers take, and the text and grouping rules run from tables of
 * cases. Several tests reuse one buffer from step to step, so the order of their calls matters:
 * what an earlier call left there is part of what the next one proves.
 */
#include "shared/fixed_width.h"

#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace velxfr {
namespace {

// The view borrows the string's bytes. A literal argument makes a temporary string that dies at
// the end of the full expression, so the view must be used within that expression.
FieldView view_of(const std::string& s) {
    return FieldView(s.data(), s.size());
}
FieldSpan span_of(std::string& s) {
    return FieldSpan(s.data(), s.size());
}

// Position 2266 is offset 2265, and 8 bytes from there end at position 2273. For the nested field,
// offsets 180 and 100 add up to 280, which is position 281. These checks run at compile time.
TEST(SharedField, PositionsAndOffsetsNameTheSameBytes) {
    constexpr Field by_position = at_position(2266, 8);
    static_assert(by_position.offset == 2265 && by_position.last_position() == 2273);
    static_assert(at_offset(33, 4).first_position() == 34);
    static_assert(at_position(181, 324).inner(at_position(101, 20)) == at_position(281, 20));
}

TEST(SharedField, ViewsNeverLeaveTheRecord) {
    const std::string rec = "ABCDEFGH";
    EXPECT_EQ(std::string(text_to_nul(field_view(view_of(rec), at_offset(2, 3)))), "CDE");
    EXPECT_EQ(field_view(view_of(rec), at_offset(6, 10)).size(), 2u);  // cut at the end
    EXPECT_TRUE(field_view(view_of(rec), at_offset(20, 4)).empty());   // wholly outside
    std::string mutable_rec = rec;
    // Offset 7 with width 5 leaves one byte of the 8-byte record, so only the H is overwritten.
    fill(field_span(span_of(mutable_rec), at_offset(7, 5)), '*');
    EXPECT_EQ(mutable_rec, "ABCDEFG*");
}

// A field with a NUL inside needs the std::string constructor that takes a length, since a plain
// literal would end at the first NUL.
struct TextCase {
    std::string field;
    std::string to_nul;
    std::string to_blank;
    std::string trimmed;
};

TEST(SharedText, FieldTextEndsWhereTheRulesSay) {
    const TextCase cases[] = {
        {std::string("ABC\0DE", 6), "ABC", "ABC", "ABC"},
        {"CASE.DAT  ", "CASE.DAT  ", "CASE.DAT", "CASE.DAT"},
        {std::string("A B\0\0", 5), "A B", "A", "A B"},
        {std::string("AB\0 C", 5), "AB", "AB", "AB"},  // a NUL ends a blank-ended name too
        {std::string(5, '\0'), "", "", ""},
        {"     ", "     ", "", ""},
        {"FULLFIELD", "FULLFIELD", "FULLFIELD", "FULLFIELD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to_nul);
        EXPECT_EQ(std::string(text_to_nul(view_of(c.field))), c.to_nul);
        EXPECT_EQ(std::string(text_to_blank(view_of(c.field))), c.to_blank);
        EXPECT_EQ(std::string(text_trimmed(view_of(c.field))), c.trimmed);
    }
}

TEST(SharedText, AllNulAllBlankAndConversions) {
    const std::string nuls(4, '\0'), blanks(4, ' '), mixed("A \0 ", 4);
    EXPECT_TRUE(is_all_nul(view_of(nuls)));
    EXPECT_FALSE(is_all_nul(view_of(blanks)));
    EXPECT_TRUE(is_all_blank(view_of(blanks)));
    EXPECT_FALSE(is_all_blank(view_of(nuls)));

    std::string s = mixed;
    blanks_to_nul(span_of(s));
    EXPECT_EQ(s, std::string("A\0\0\0", 4));
    // The two conversions do not undo each other: the NUL that stood in the input comes back as a
    // blank.
    nul_to_blanks(span_of(s));
    EXPECT_EQ(s, "A   ");
}

TEST(SharedText, SetTextCutsAndPads) {
    std::string f(6, 'x');
    set_text(span_of(f), "AB");
    EXPECT_EQ(f, "AB    ");
    // The field still holds AB and four blanks here, so the NULs after ABC show that padding
    // replaces old content.
    set_text(span_of(f), "ABC", '\0');
    EXPECT_EQ(f, std::string("ABC\0\0\0", 6));
    set_text(span_of(f), "ABCDEFGHIJ");
    EXPECT_EQ(f, "ABCDEF");
}

TEST(SharedText, CopyFieldCutsAWiderSourceAndKeepsTheRestOfTheTarget) {
    std::string f(6, 'x');
    copy_field(span_of(f), view_of("ABCDEFGH"));
    EXPECT_EQ(f, "ABCDEF");
    // CDEF in the result is left over from the first copy.
    copy_field(span_of(f), view_of("12"));
    EXPECT_EQ(f, "12CDEF");
}

TEST(SharedDigits, ReadAcceptsOnlyDigits) {
    EXPECT_EQ(read_digits(view_of("000000042")), 42u);
    EXPECT_EQ(read_digits(view_of("0021")), 21u);
    EXPECT_EQ(read_digits(view_of("999999999")), 999999999u);
    // Nineteen nines would fit in 64 bits and are refused for their width alone, as 18 digits is
    // the limit.
    for (const std::string& bad : {std::string("    "), std::string("12 4"), std::string("-123"), std::string("+12"),
                                   std::string("1\0", 2), std::string(""), std::string(19, '9')}) {
        EXPECT_FALSE(read_digits(view_of(bad)).has_value()) << bad;
    }
}

TEST(SharedDigits, WriteKeepsTheWidthOrRefuses) {
    std::string f = "xxxxxxxxx";
    EXPECT_TRUE(write_digits(span_of(f), 123));
    EXPECT_EQ(f, "000000123");
    // Ten digits in nine characters leave a 1 over, which is what makes the write refuse.
    EXPECT_FALSE(write_digits(span_of(f), 1'000'000'000));
    EXPECT_EQ(f, "000000123");  // untouched
    EXPECT_EQ(digits_text(7, 3), "007");
    EXPECT_EQ(digits_text(12345, 3), "345");
}

TEST(SharedLittleEndian, ByteByByteWhateverTheHost) {
    std::array<char, 8> b{};
    write_i16le(FieldSpan(b.data(), 2), -2);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0xFE);
    EXPECT_EQ(static_cast<unsigned char>(b[1]), 0xFF);
    EXPECT_EQ(read_i16le(FieldView(b.data(), 2)), -2);
    EXPECT_EQ(read_u16le(FieldView(b.data(), 2)), 0xFFFEu);

    write_i32le(FieldSpan(b.data(), 4), -99);
    EXPECT_EQ(read_i32le(FieldView(b.data(), 4)), -99);
    write_u32le(FieldSpan(b.data(), 4), 0x01020304u);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x04);
    EXPECT_EQ(static_cast<unsigned char>(b[3]), 0x01);

    write_u64le(FieldSpan(b.data(), 8), 0x0102030405060708ull);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x08);
    EXPECT_EQ(static_cast<unsigned char>(b[7]), 0x01);
    EXPECT_EQ(read_u64le(FieldView(b.data(), 8)), 0x0102030405060708ull);

    // A field shorter than the number: only its bytes are touched.
    std::array<char, 3> small{'a', 'b', 'c'};
    write_u32le(FieldSpan(small.data(), 1), 0x11223344u);
    EXPECT_EQ(small[0], '\x44');
    EXPECT_EQ(small[1], 'b');
    EXPECT_EQ(read_u32le(FieldView(small.data(), 1)), 0x44u);
}

struct GroupedCase {
    std::uint64_t value;
    std::size_t width;
    std::string shown;
};

// Width 6 has 5 digit slots, so 100000 is reduced modulo 100000 and shows as a single 0. Width 7
// has 6 slots, so 1234567 keeps 234567.
TEST(SharedNumberFormat, RightAlignedWithCommas) {
    const GroupedCase cases[] = {
        {0, 13, "            0"},
        {1234567, 13, "    1,234,567"},
        {4294967295u, 13, "4,294,967,295"},
        {999, 13, "          999"},
        {1000, 13, "        1,000"},
        {1234, 7, "  1,234"},
        {12, 6, "    12"},
        {1500, 6, " 1,500"},
        {123456, 6, "23,456"},  // a 6-character picture shows the low 5 digits
        {100000, 6, "     0"},
        {123456, 7, "123,456"},
        {1234567, 7, "234,567"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_grouped(c.value, c.width), c.shown) << c.value << " in " << c.width;
    }
}

}  // namespace
}  // namespace velxfr
