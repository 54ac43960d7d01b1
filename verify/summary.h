// The submission summary of a pass: group counters, the lines appended to
// the engine's summary text and the entries of the call record's count table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shared/verify_record.h"
#include "verify/layouts.h"

namespace velxfr::fileaud {

inline constexpr std::size_t kSummarySize = 5000;

using DateKey = std::array<char, 8>;  // YYYYMMDD

// Counts of one pass. Counters are kept in full; the summary shows them in
// the widths of its edited fields.
struct PassState {
    std::uint64_t records_read = 0;                    // records read, plus an inserted header
    std::uint64_t trailer_count = 0;                   // count field of the last trailer read
    std::uint64_t expected = 0;                        // from the file size; feeds the gauge only
    std::uint64_t detail_count = 0;                    // of the current group
    std::array<std::uint64_t, kMaxClasses> classes{};  // of the current group
    DateKey date_key{};                                // of the current group; NULs until a pass sets it
    bool output_open = false;
    bool header_inserted = false;

    // Runs for every detail record, so it is kept inline.
    void count_detail(const Layout& layout, std::span<const char> record, int delta = 1) {
        const auto step = static_cast<std::uint64_t>(delta);  // -1 wraps back exactly
        detail_count += step;
        if (const int c = class_of(layout, record); c >= 0) classes[static_cast<std::size_t>(c)] += step;
    }
    void reset_group();
};

inline constexpr DateKey kBlankDate{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// MM/DD/YYYY from a date key.
[[nodiscard]] std::string date_text(const DateKey& key);

// A count edited as `width` characters (blanks for leading zeros, commas
// between groups of three), widened as far as a larger count needs, so a
// line never shows fewer digits than the count table holds.
[[nodiscard]] std::string edited_count(std::uint64_t value, std::size_t width);

// The summary lines of the current group, as they are appended.
[[nodiscard]] std::string group_lines(const Layout& layout, const PassState& state);

// Adds the count-table entries of the current group (while fewer than 50
// are in use).
void add_count_entries(const Layout& layout, const PassState& state, verifyrec::Span call);

// A file that failed before an upload is not sent: in the lines appended
// from `from` on, "submitted to VEL on" becomes "found, not submitted, dated".
void mark_not_submitted(std::span<char> summary, std::size_t from);

// Lines, entries, then the group counters back to 0. The lines go after the
// summary text's first NUL; what does not fit is cut at its end.
void summarise_group(const Layout& layout, PassState& state, std::span<char> summary, verifyrec::Span call);

}  // namespace velxfr::fileaud
