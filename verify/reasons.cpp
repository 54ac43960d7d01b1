/*
 * Puts a failed check into one line of text with its numbers. Small helpers word the field
 * positions and the place where the pass ended, and the public functions join them with values
 * from the layout and the reader. The closing helpers, stopped_at and ran_to, supply the final
 * full stop, so the callers add none.
 */
#include "verify/reasons.h"

namespace velxfr::fileaud {
namespace {

// A field of seven characters from 46 reads "positions 46-52", a single character "position 23".
std::string positions_text(Field f) {
    if (f.width == 1) return "position " + std::to_string(f.first_position());
    return "positions " + std::to_string(f.first_position()) + "-" + std::to_string(f.last_position());
}

std::string stopped_at(std::uint64_t record) {
    return "; the pass stopped at record " + std::to_string(record) + ".";
}

// With no records there is no last one to name, so just the full stop is left.
std::string ran_to(std::uint64_t records) {
    return records == 0 ? std::string(".")
                        : "; the pass ran to the last record, record " + std::to_string(records) + ".";
}

// A record's characters as they can be shown on one line.
std::string shown(std::span<const char> text) {
    std::string out;
    // Control characters become '?', so a line end or NUL in the data can't break the message.
    // Without the cast, bytes from 0x80 up could be negative and would be replaced as well.
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return out;
}

std::string records_text(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " record" : " records");
}

}  // namespace

// Codes not listed fall to the last sentence, a success code included, so ask only after a
// failure.
std::string status_words(FileStatus status) {
    const std::string_view code = status.text();
    if (code == "35") return "the file or folder does not exist";
    if (code == "37") return "access is refused";
    if (code == "34") return "the disk is full";
    if (code == "10") return "the file ends there";
    return "it is not a readable plain file, or a read or write failed";
}

// A trailer at record 118 that counts 120 gives "the trailer (record 118) counts 120 records, the
// file holds 118; the pass ran to the last record, record 118."
std::string count_mismatch_reason(std::uint64_t trailer_counts, std::uint64_t trailer_at, std::uint64_t records) {
    return "Trailer count check failed: the trailer (record " + std::to_string(trailer_at) + ") counts " +
           records_text(trailer_counts) + ", the file holds " + std::to_string(records) + ran_to(records);
}

std::string no_trailer_reason(const Layout& layout, std::uint64_t records) {
    return "Trailer count check failed: no trailer record (a " + std::string(layout.name) + " trailer has \"" +
           std::string(layout.trailer_tag) + "\" in " + positions_text(layout.tag) + ") among the file's " +
           records_text(records) + ran_to(records);
}

// Takes the cause from the reader, so it must be called before the reader is opened again, which
// clears the fault. A fault length of 0 with too_long means the reader met no line end and doesn't
// know the real length; the text then leaves the number out.
std::string read_failure_reason(const Layout& layout, const RecordReader& reader, std::uint64_t record) {
    const std::string length = std::to_string(layout.record_length);
    const std::string kind = "a " + std::string(layout.name) + " record";
    const std::string at = "record " + std::to_string(record);
    switch (reader.fault()) {
        case RecordFault::too_long:
            return "Record length check failed: " + at +
                   (reader.fault_length() == 0
                        ? std::string(" is longer than")
                        : " holds " + std::to_string(reader.fault_length()) + " characters, more than") +
                   " the " + length + " characters of " + kind + stopped_at(record);
        case RecordFault::cut_short:
            return "Record length check failed: " + at + " holds only " + std::to_string(reader.fault_length()) +
                   " of the " + length + " characters of " + kind + " and has no line end: the file is cut short" +
                   stopped_at(record);
        case RecordFault::none:
            break;
    }
    // Reached when no record fault is set: the read itself failed, and the status tells why.
    return "Reading " + at + " failed: " + status_words(reader.status()) + stopped_at(record);
}

// The field is quoted through shown() because it is known not to be a number and may hold
// unprintable characters.
std::string trailer_count_reason(const Layout& layout, std::span<const char> trailer, std::uint64_t record) {
    return "Trailer check failed: the trailer (record " + std::to_string(record) + ") holds \"" +
           shown(field_view(trailer, layout.count)) + "\" where its record count belongs (" +
           positions_text(layout.count) + ")" + stopped_at(record);
}

}  // namespace velxfr::fileaud
