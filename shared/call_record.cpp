/*
 * Reads and writes the numbers of the engine call record in place, in the caller's own 37 bytes.
 * The entry functions share one range check, which makes a wrong entry number harmless.
 */
#include "shared/call_record.h"

namespace velxfr::callrec {

namespace {
// Without this check entry 7 would land on offset 33, the overall result, and entry 0 on offset 5,
// inside the provider ID.
bool valid_entry(int k) noexcept {
    return k >= 1 && k <= kEntryCount;
}
}  // namespace

char mode(View record) noexcept {
    return record[kMode.offset];
}

std::int16_t entry_type(View record, int k) noexcept {
    return valid_entry(k) ? read_i16le(field_view(record, entry_type_field(k))) : std::int16_t{0};
}

std::int16_t entry_result(View record, int k) noexcept {
    return valid_entry(k) ? read_i16le(field_view(record, entry_result_field(k))) : std::int16_t{0};
}

std::int32_t overall_result(View record) noexcept {
    return read_i32le(field_view(record, kOverallResult));
}

void set_entry_type(Span record, int k, std::int16_t type) noexcept {
    if (valid_entry(k)) write_i16le(field_span(record, entry_type_field(k)), type);
}

void set_entry_result(Span record, int k, std::int16_t code) noexcept {
    if (valid_entry(k)) write_i16le(field_span(record, entry_result_field(k)), code);
}

void set_overall_result(Span record, std::int32_t code) noexcept {
    write_i32le(field_span(record, kOverallResult), code);
}

}  // namespace velxfr::callrec
