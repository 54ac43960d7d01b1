// The six data-file layouts: where each file type keeps its record kind tag,
// trailer count, date key and submission marker, how its detail records fall
// into classes, its messages, and the header generated for a rewrite.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "shared/config_record.h"
#include "shared/fixed_width.h"

namespace velxfr::fileaud {

enum class ClassSet : std::uint8_t {
    case_classes,  // type 1: Demographic, Guardian, MH, DD, PUNS, Active Treatment
    serv_classes,  // type 2: Service Reporting, Medicaid Billing
    data_only,     // types 3 to 6: the detail count alone
};

inline constexpr int kMaxClasses = 6;

struct RecordClass {
    std::string_view label;  // as the summary line shows it, with its leading blank
    char letter;             // count-table letter
};

struct Layout {
    int type;
    std::string_view name;  // as in the messages
    std::size_t record_length;
    std::size_t output_pad;        // blanks after each rewritten record
    std::string_view output_name;  // in the upload folder; empty: never rewritten
    std::size_t divisor;           // file size / divisor = expected records; 0: not computed
    Field tag;                     // record kind tag of details and trailers
    std::string_view trailer_tag;
    Field header_field;           // where a header carries its tag
    Field header_also;            // a second place it may carry it; width 0: none
    std::string_view header_tag;  // empty: the type has no header
    Field count;                  // the trailer's record count
    Field date;                   // date key YYYYMMDD; width 0: none
    Field marker;                 // submission marker; width 0: none
    ClassSet classes;
    std::string_view opening_message;
    std::string_view eof_message;
    std::string_view writing_message;
    std::string_view reading_message;
    std::string_view count_message;  // the trailer count differs (mode '1')
};

// The layout of file type 1 to 6; nullptr for anything else.
[[nodiscard]] const Layout* layout_of(int type) noexcept;

[[nodiscard]] std::span<const RecordClass> classes_of(ClassSet set) noexcept;

// These run for every record of a pass, so they are kept inline.

// True when the record holds `text` at `field`.
[[nodiscard]] inline bool holds_tag(std::span<const char> record, Field field, std::string_view text) noexcept {
    if (text.empty() || text.size() != field.width || field.end() > record.size()) return false;
    const char* at = record.data() + field.offset;
    // Most records differ in the first character already.
    return at[0] == text[0] && std::memcmp(at + 1, text.data() + 1, text.size() - 1) == 0;
}

[[nodiscard]] inline bool is_trailer(const Layout& layout, std::span<const char> record) noexcept {
    return holds_tag(record, layout.tag, layout.trailer_tag);
}
[[nodiscard]] inline bool is_header(const Layout& layout, std::span<const char> record) noexcept {
    return holds_tag(record, layout.header_field, layout.header_tag) ||
           holds_tag(record, layout.header_also, layout.header_tag);
}

// Class index of a detail record within classes_of(); -1 when it only counts
// in the detail count.
[[nodiscard]] inline int class_of(const Layout& layout, std::span<const char> record) noexcept {
    if (layout.classes == ClassSet::data_only || layout.tag.end() > record.size() || record.size() < 47) return -1;
    const char tag = record[layout.tag.offset];
    if (layout.classes == ClassSet::serv_classes) {
        // Medicaid Billing: tag 'D' or 'S' unless position 47 holds 'D'.
        return (tag == 'D' || tag == 'S') && record[46] != 'D' ? 1 : 0;
    }
    // A table rather than a switch: files mix their classes record by record,
    // which a jump would mispredict.
    static constexpr auto kCaseClassOf = [] {
        std::array<signed char, 256> table{};
        table.fill(-1);
        table['A'] = 0;
        table['B'] = 1;
        table['M'] = 2;
        table['D'] = 3;
        table['P'] = 4;
        table['Q'] = 5;
        return table;
    }();
    return kCaseClassOf[static_cast<unsigned char>(tag)];
}

// The trailer's record count; nothing when the field holds a non-digit.
[[nodiscard]] std::optional<std::uint64_t> trailer_count(const Layout& layout, std::span<const char> record) noexcept;
// Adds one to the trailer's count field in place, over the field's digits
// (a carry out of the top digit is dropped). False for a non-digit field.
[[nodiscard]] bool raise_trailer_count(const Layout& layout, std::span<char> record) noexcept;

using Marker = std::array<char, 6>;

// "F" and characters 4 to 8 of the FTP Provider ID, each blank a NUL.
[[nodiscard]] Marker submission_marker(config::View configuration) noexcept;

// The header put in front of a file that has none: record_length characters.
void build_header(const Layout& layout, std::span<const char> first_record, config::View configuration,
                  const Marker& marker, std::span<char> out) noexcept;

}  // namespace velxfr::fileaud
