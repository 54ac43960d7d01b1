/*
 * Keeps six fixed-width file types as rows of one constant table and works on the few fields a
 * rewrite touches. A caller takes a row from layout_of and hands it to the other functions, which
 * find the trailer count through it. build_header also uses positions of its own, chosen by the
 * file type. The marker comes from submission_marker and is passed in, so the header can carry the
 * same six characters as the records.
 */
#include "verify/layouts.h"

#include <algorithm>
#include <cstring>

namespace velxfr::fileaud {
namespace {

// Width 0 can't equal the length of a nonempty tag, so holds_tag refuses this field before it
// reads the record.
constexpr Field kNone{0, 0};

// The order is fixed by class_of, whose table turns tag 'A' into index 0 and so on up to 'Q' into
// 5. Moving a row here without changing that table would count records under the wrong label.
constexpr RecordClass kCaseClasses[] = {
    {" Demographic records", 'A'}, {" Guardian records", 'B'}, {" MH records", 'M'},
    {" DD records", 'D'},          {" PUNS records", 'P'},     {" Active Treatment records", 'Q'},
};
// These letters are not the records' own tags: class_of gives index 1 to a record tagged 'S'
// unless position 47 holds 'D', and index 0 to the rest.
constexpr RecordClass kServClasses[] = {
    {" Service Reporting records", 'S'},
    {" Medicaid Billing records", 'M'},
};

// Rows stand in the order of their type number, because layout_of indexes by it. The values are
// matched to the members of Layout by place alone, so a member added in the middle needs a value
// in the same place in all six rows.
constexpr Layout kLayouts[] = {
    {1,
     "Case",
     450,
     0,
     "VELCASE.TRN",
     450,
     at_position(23, 1),
     "T",
     at_position(23, 1),
     kNone,
     "H",
     at_position(24, 8),
     at_position(395, 8),
     at_position(445, 6),
     ClassSet::case_classes,
     "VERIFICATION ERROR: Opening Case Input file ",
     "VERIFICATION ERROR: EOF upon Opening Case Input file",
     "VERIFICATION ERROR: Writing Case Output file",
     "VERIFICATION ERROR: Reading Case Input file ",
     "CASE record count in trailer does not equal \r\nthe number of records written!"},
    {2,
     "SERV/MH Billable",
     450,
     75,
     "VELSERV.TRN",
     450,
     at_position(23, 1),
     "T",
     at_position(23, 1),
     kNone,
     "A",
     at_position(24, 8),
     at_position(357, 8),
     at_position(445, 6),
     ClassSet::serv_classes,
     "VERIFICATION ERROR: Opening SERV/MH Billable Input file",
     "VERIFICATION ERROR: EOF upon Opening SERV/MH Billable file",
     "VERIFICATION ERROR: Writing SERV/MH Billable Output file",
     "VERIFICATION ERROR: Reading SERV/MH Billable Input file",
     "SERV/MH Billable record count in trailer does\r\nnot equal the number of records written!"},
    {3,
     "FFS PROV",
     400,
     0,
     "VELPROV.TRN",
     400,
     at_position(24, 7),
     "TRAILER",
     at_position(24, 7),
     kNone,
     "HEADER ",
     at_position(31, 7),
     at_position(365, 8),
     at_position(373, 6),
     ClassSet::data_only,
     "VERIFICATION ERROR: Opening FFS PROV Input file",
     "VERIFICATION ERROR: EOF upon Opening FFS PROV Input file",
     "VERIFICATION ERROR: Writing FFS PROV Output file",
     "VERIFICATION ERROR: Reading FFS PROV Input file",
     "FFS PROV record count in trailer does not equal\r\nthe number of records written!"},
    // FFS BILL and FFS INCOME: details and trailers are told apart in 46-52.
    // Their own headers may carry "HEADER " there too; the generated header
    // has it in 24-30, as FFS PROV's. Either place makes a header.
    {4,
     "FFS BILL",
     400,
     0,
     "VELBILL.TRN",
     400,
     at_position(46, 7),
     "TRAILER",
     at_position(24, 7),
     at_position(46, 7),
     "HEADER ",
     at_position(53, 7),
     at_position(346, 8),
     at_position(354, 6),
     ClassSet::data_only,
     "VERIFICATION ERROR: Opening FFS BILL Input file",
     "VERIFICATION ERROR: EOF upon Opening FFS BILL Input file",
     "VERIFICATION ERROR: Writing FFS BILL Output file",
     "VERIFICATION ERROR: Reading FFS BILL Input file",
     "FFS BILL record count in trailer does not equal\r\nthe number of records written!"},
    {5,
     "FFS INCOME",
     400,
     0,
     "VELINCM.TRN",
     400,
     at_position(46, 7),
     "TRAILER",
     at_position(24, 7),
     at_position(46, 7),
     "HEADER ",
     at_position(53, 7),
     at_position(280, 8),
     at_position(288, 6),
     ClassSet::data_only,
     "VERIFICATION ERROR: Opening FFS INCOME Inputfile",
     "VERIFICATION ERROR: EOF upon Opening FFS INCOME Input file",
     "VERIFICATION ERROR: Writing FFS INCOME Output file",
     "VERIFICATION ERROR: Reading FFS INCOME Input file",
     "FFS INCOME record count in trailer does not\r\nequal the number of records written!"},
    {6,
     "FFS VOUCHER",
     130,
     0,
     "",
     0,
     at_position(16, 7),
     "TRAILER",
     kNone,
     kNone,
     "",
     at_position(23, 7),
     kNone,
     kNone,
     ClassSet::data_only,
     "VERIFICATION ERROR: Opening FFS VOUCHER Inputfile",
     "VERIFICATION ERROR: EOF upon Opening FFS VOUCHER Input file",
     "",
     "VERIFICATION ERROR: Reading FFS VOUCHER Input file",
     ""},
};

// The call is qualified because this overload hides the shared function of the same name in the
// enclosing namespace.
void copy_field(std::span<char> out, Field to, FieldView from) noexcept {
    velxfr::copy_field(field_span(out, to), from);
}

void copy_same(std::span<char> out, std::span<const char> first, Field f) noexcept {
    copy_field(out, f, field_view(first, f));
}

}  // namespace

// Type 1 is row 0 and type 6 is row 5. The upper bound is written out, so it has to grow with the
// table.
const Layout* layout_of(int type) noexcept {
    if (type < 1 || type > 6) return nullptr;
    return &kLayouts[type - 1];
}

// The spans view static tables and stay valid for the whole run. For data_only the span is empty,
// so a loop over the classes does nothing.
std::span<const RecordClass> classes_of(ClassSet set) noexcept {
    switch (set) {
        case ClassSet::case_classes:
            return kCaseClasses;
        case ClassSet::serv_classes:
            return kServClasses;
        case ClassSet::data_only:
            return {};
    }
    return {};
}

std::optional<std::uint64_t> trailer_count(const Layout& layout, std::span<const char> record) noexcept {
    return read_digits(field_view(record, layout.count));
}

// Works from the last digit to the left: "0000199" turns both nines to 0, then 1 into 2, giving
// "0000200". The digit check comes before the first change, so a refused field is left as it was,
// and it makes the plain increment of a character correct. All nines become all zeros and still
// return true.
bool raise_trailer_count(const Layout& layout, std::span<char> record) noexcept {
    const FieldSpan f = field_span(record, layout.count);
    if (f.empty() || !read_digits(f)) return false;
    for (auto it = f.rbegin(); it != f.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return true;
        }
        *it = '0';
    }
    return true;
}

Marker submission_marker(config::View configuration) noexcept {
    Marker m{'F', 0, 0, 0, 0, 0};
    const FieldView id = field_view(configuration, config::kProviderId);
    // An ID of "ABC12 45" gives 'F', '1', '2', NUL, '4', '5'. The ID field must be at least eight
    // characters wide.
    for (std::size_t i = 0; i < 5; ++i) {
        const char c = id[3 + i];
        m[1 + i] = c == ' ' ? '\0' : c;
    }
    return m;
}

// Serves types 1 to 5. The positions written reach 450 for types 1 and 2 and 382 for the others,
// beyond the 130 characters of type 6.
void build_header(const Layout& layout, std::span<const char> first, config::View cfg, const Marker& marker,
                  std::span<char> out) noexcept {
    // Has to come first: positions not set below stay blank.
    std::fill(out.begin(), out.end(), ' ');
    const FieldView id = field_view(cfg, config::kProviderId);
    const FieldView txn = field_view(cfg, config::kTransactionNumber);
    const FieldView primary = field_view(cfg, config::kPrimaryEmail);
    const FieldView secondary = field_view(cfg, config::kSecondaryEmail);
    const FieldView mark{marker.data(), marker.size()};
    copy_same(out, first, at_position(1, 9));
    if (layout.type == 1 || layout.type == 2) {
        // Both types carry the same 97-character block of ID, transaction number and two e-mail
        // addresses, at 62-158 for type 1 and at 74-170 for type 2. The tag in position 23 equals
        // the layout's header_tag, so is_header recognises the generated record on a later pass.
        const bool c = layout.type == 1;
        copy_same(out, first, at_position(12, 2));
        copy_field(out, at_position(23, 1), FieldView(c ? "H" : "A", 1));
        copy_field(out, at_position(c ? 62 : 74, 8), id);
        copy_field(out, at_position(c ? 70 : 82, 9), txn);
        copy_field(out, at_position(c ? 79 : 91, 40), primary);
        copy_field(out, at_position(c ? 119 : 131, 40), secondary);
        copy_same(out, first, at_position(440, 5));
        copy_field(out, at_position(445, 6), mark);
        return;
    }
    // Must follow the copy of positions 1 to 9, which it partly overwrites: 'A' (0x41) becomes
    // '1', while '5' stays '5'.
    if (layout.type == 5 && first.size() >= 9) {
        // Position 9 keeps only the low four bits of the first record's, as a digit.
        out[8] = static_cast<char>('0' + (static_cast<unsigned char>(first[8]) & 0x0F));
    }
    copy_field(out, at_position(24, 7), FieldView("HEADER ", 7));
    copy_field(out, at_position(76, 8), id);
    copy_field(out, at_position(84, 9), txn);
    copy_field(out, at_position(93, 40), primary);
    copy_field(out, at_position(133, 40), secondary);
    // The generated header follows FFS PROV's form, so the marker stands at 373 for types 4 and 5
    // too, not at 354 or 288 where their layouts have it.
    copy_field(out, at_position(373, 6), mark);
    // The first record keeps this one character at a different position in types 3, 4 and 5; the
    // header has it at 382 for all three.
    const std::size_t source = layout.type == 3 ? 363 : layout.type == 4 ? 364 : 297;
    copy_field(out, at_position(382, 1), field_view(first, at_position(source, 1)));
}

}  // namespace velxfr::fileaud
