/*
 * Reads and writes the verification call record directly in the caller's bytes. Folder and file
 * name come back as views into the record, so they are valid only while it lives and change when
 * it is rewritten. The count of entries in use governs the table: reads stop at it and an append
 * goes right behind it, so it has to be 0 before the first append, as in a zeroed record.
 */
#include "shared/verify_record.h"

#include <algorithm>

namespace velxfr::verifyrec {

char mode(View record) noexcept {
    return record[kMode.offset];
}
char file_type(View record) noexcept {
    return record[kFileType.offset];
}
std::string_view folder(View record) noexcept {
    return text_to_nul(field_view(record, kFolder));
}
std::string_view file_name(View record) noexcept {
    return text_to_nul(field_view(record, kFileName));
}
std::uint64_t file_size(View record) noexcept {
    return read_u64le(field_view(record, kFileSize));
}
char result(View record) noexcept {
    return record[kResult.offset];
}

void set_mode(Span record, char mode) noexcept {
    record[kMode.offset] = mode;
}
void set_file_type(Span record, char type) noexcept {
    record[kFileType.offset] = type;
}
void set_folder(Span record, std::string_view folder) noexcept {
    set_text(field_span(record, kFolder), folder, '\0');
}
void set_file_name(Span record, std::string_view name, char pad) noexcept {
    const FieldSpan field = field_span(record, kFileName);
    set_text(field, name, pad);
    // "A.TXT" gets its NUL at index 5, over the first pad character.
    if (name.size() < field.size()) field[name.size()] = '\0';
}
void set_file_size(Span record, std::uint64_t size) noexcept {
    write_u64le(field_span(record, kFileSize), size);
}
void set_result(Span record, char code) noexcept {
    record[kResult.offset] = code;
}

int entries_in_use(View record) noexcept {
    // The field is signed: a stored -1 counts as 0, and 200 as 50.
    const std::int16_t n = read_i16le(field_view(record, kEntriesInUse));
    return std::clamp<int>(n, 0, kMaxCountEntries);
}

void set_entries_in_use(Span record, int n) noexcept {
    // Clamped before the narrowing cast, since 65537 would otherwise be stored as 1.
    write_i16le(field_span(record, kEntriesInUse), static_cast<std::int16_t>(std::clamp(n, 0, kMaxCountEntries)));
}

std::span<const char> count_entry(View record, int i) noexcept {
    if (i < 1 || i > entries_in_use(record)) return {};
    return field_view(record, count_entry_field(i));
}

bool add_count_entry(Span record, countentry::View entry) noexcept {
    const int n = entries_in_use(record);
    if (n >= kMaxCountEntries) return false;
    // With 3 entries in use the new one is number 4, at positions 184 to 200.
    const FieldSpan target = field_span(record, count_entry_field(n + 1));
    std::copy(entry.begin(), entry.end(), target.begin());
    set_entries_in_use(record, n + 1);
    return true;
}

}  // namespace velxfr::verifyrec
