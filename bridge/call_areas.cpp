/*
 * Translates between the caller's little-endian integers and the engine's call record, entry by
 * entry. On the way in, both values of a pair are reduced so that they fit the record's 16 bits.
 * On the way out only the result is widened to 4 bytes again, so the type elements keep what the
 * caller passed.
 */
#include "bridge/call_areas.h"

#include <algorithm>

#include "shared/fixed_width.h"

namespace velxfr::bridge {
namespace {

// Element i as a 4-byte field of the caller's area.
constexpr Field element_field(int index) noexcept {
    return at_offset(static_cast<std::size_t>(index) * 4, 4);
}

}  // namespace

ProviderId provider_id_from(const char* id) noexcept {
    ProviderId out{};
    out.fill(' ');
    // The size test comes first, so an ID of eight characters without a NUL is never read at
    // id[8].
    for (std::size_t i = 0; i < out.size() && id[i] != '\0'; ++i) out[i] = id[i];
    return out;
}

std::int16_t reduce(std::int32_t value) noexcept {
    // C++ division truncates towards zero, so % keeps the dividend's sign.
    return static_cast<std::int16_t>(value % 10000);
}

std::int32_t element(ElementsView elements, int index) noexcept {
    const std::span<const char> bytes(reinterpret_cast<const char*>(elements.data()), elements.size());
    return read_i32le(field_view(bytes, element_field(index)));
}

void fill_call_record(std::span<const char, kProviderIdSize> provider_id, char mode, ElementsView elements,
                      callrec::Span record) noexcept {
    const FieldSpan id = field_span(record, callrec::kProviderId);
    std::copy(provider_id.begin(), provider_id.end(), id.begin());
    field_span(record, callrec::kMode)[0] = mode;
    // Entry 3, for example, takes its type from element 4 (bytes 16 to 19) and its result from
    // element 5 (bytes 20 to 23).
    for (int k = 1; k <= callrec::kEntryCount; ++k) {
        callrec::set_entry_type(record, k, reduce(element(elements, 2 * k - 2)));
        callrec::set_entry_result(record, k, reduce(element(elements, 2 * k - 1)));
    }
}

void write_back_results(callrec::View record, ElementsSpan elements) noexcept {
    const std::span<char> bytes(reinterpret_cast<char*>(elements.data()), elements.size());
    for (int k = 1; k <= callrec::kEntryCount; ++k)
        write_i32le(field_span(bytes, element_field(2 * k - 1)), callrec::entry_result(record, k));
}

}  // namespace velxfr::bridge
