#include "installer/config_conversion.h"

#include <algorithm>
#include <string_view>

#include "shared/config_file.h"
#include "shared/fixed_width.h"

namespace velxfr::installer {
namespace {

using config::description_field;
using config::spec_field;

struct NewValue {
    Field field;
    std::string_view text;
    char pad;
};

// What the earlier layout's types 1, 3 and 4 become; type 4 is no longer defined.
constexpr NewValue kConversion[] = {
    {description_field(1), "Demographic", ' '},
    {description_field(3), "OMT Pharmacy", ' '},
    {description_field(4), "", '\0'},
    {spec_field(1, config::kUploadServerName), "'VEL.QMRTS1DD.@.#'", ' '},
    {spec_field(1, config::kRecordLength), "1354", ' '},
    {spec_field(3, config::kUploadServerName), "'VEL.QMRTSOMT.@.#'", ' '},
    {spec_field(3, config::kRecordLength), "0248", ' '},
    {spec_field(3, config::kDownloadServerName), "'VEL.QMRTSPTR.@'", ' '},
    {spec_field(4, config::kUploadFolder), "", ' '},
    {spec_field(4, config::kUploadName), "", ' '},
    {spec_field(4, config::kUploadServerName), "", ' '},
    {spec_field(4, config::kRecordLength), "", '\0'},
};
static_assert(kConversion[3].field.first_position() == 301 && kConversion[4].field.first_position() == 341);
static_assert(kConversion[5].field.first_position() == 949 && kConversion[6].field.first_position() == 989);
static_assert(kConversion[7].field.first_position() == 1113 && kConversion[8].field.first_position() == 1153);
static_assert(kConversion[9].field.first_position() == 1253 && kConversion[10].field.first_position() == 1273);
static_assert(kConversion[11].field.first_position() == 1313 && kConversion[11].field.last_position() == 1316);

constexpr Field kEarlierLayoutMark = spec_field(2, config::kUploadServerName);
static_assert(kEarlierLayoutMark.first_position() == 625);

}  // namespace

bool needs_conversion(config::View record) noexcept {
    // The text runs from the type-2 server name to the first NUL, which may
    // lie beyond that field.
    const auto from = record.begin() + static_cast<std::ptrdiff_t>(kEarlierLayoutMark.offset);
    const std::string_view text(from, std::find(from, record.end(), '\0'));
    if (text.find("QMRTS1DS") == std::string_view::npos) return false;
    // The conversion leaves the type-2 name as it is, so the mark stays: a
    // record the conversion would not change has been converted already.
    config::Record converted{};
    std::copy(record.begin(), record.end(), converted.begin());
    convert(converted);
    return !std::equal(record.begin(), record.end(), converted.begin());
}

void convert(config::Span record) noexcept {
    for (const NewValue& v : kConversion) set_text(field_span(record, v.field), v.text, v.pad);
}

bool convert_config_file(const std::string& file) {
    config::Record record{};
    if (config::read_config_as_is(file, record) != config::PeekStatus::read) return false;
    if (!needs_conversion(record)) return false;
    convert(record);
    return config::rewrite_config(file, record).ok();
}

}  // namespace velxfr::installer
