#include "shared/verify_record.h"

#include <algorithm>

namespace velxfr::verifyrec {

int entries_in_use(View record) noexcept {
    const std::int16_t n = read_i16le(field_view(record, kEntriesInUse));
    return std::clamp<int>(n, 0, kMaxCountEntries);
}

void set_entries_in_use(Span record, int n) noexcept {
    write_i16le(field_span(record, kEntriesInUse), static_cast<std::int16_t>(std::clamp(n, 0, kMaxCountEntries)));
}

std::span<const char> count_entry(View record, int i) noexcept {
    if (i < 1 || i > entries_in_use(record)) return {};
    return field_view(record, count_entry_field(i));
}

bool add_count_entry(Span record, countentry::View entry) noexcept {
    const int n = entries_in_use(record);
    if (n >= kMaxCountEntries) return false;
    const FieldSpan target = field_span(record, count_entry_field(n + 1));
    std::copy(entry.begin(), entry.end(), target.begin());
    set_entries_in_use(record, n + 1);
    return true;
}

}  // namespace velxfr::verifyrec
