/*
 * Turns the counters of one group into summary lines for the user and entries in the call record's
 * count table, then clears them for the next group. summarise_group() runs these steps in order;
 * group_lines() and add_count_entries() read the same PassState and split it by record class where
 * the layout has classes. mark_not_submitted() rewords lines that were appended earlier.
 */
#include "verify/summary.h"

#include <algorithm>
#include <cstring>

#include "shared/summary_text.h"

namespace velxfr::fileaud {

void PassState::reset_group() {
    detail_count = 0;
    classes.fill(0);
}

std::string date_text(const DateKey& key) {
    std::string text;
    text.reserve(10);
    text.append(key.data() + 4, 2).append(1, '/').append(key.data() + 6, 2).append(1, '/').append(key.data(), 4);
    return text;
}

// Every fourth place from the right is a comma, so 1234567 at width 7 (6 digits) grows to width 8
// (still 6) and then 9 (7 digits), which gives 1,234,567.
std::string edited_count(std::uint64_t value, std::size_t width) {
    // The picture of `width` characters holds width - width/4 digits.
    std::size_t digits = 1;
    for (std::uint64_t rest = value / 10; rest != 0; rest /= 10) ++digits;
    while (width - width / 4 < digits) ++width;
    return format_grouped(value, width);
}

std::string group_lines(const Layout& layout, const PassState& state) {
    const std::string date = date_text(state.date_key);
    std::string lines;
    const auto classes = classes_of(layout.classes);
    // Without classes one line appears even for a count of 0; with them, empty classes are left
    // out and the result may be empty.
    if (classes.empty()) {
        lines.append("  (").append(edited_count(state.detail_count, 7));
        lines.append(" data records submitted to VEL on ").append(date).append(")\r\n");
        return lines;
    }
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (state.classes[i] == 0) continue;
        lines.append("  (").append(edited_count(state.classes[i], 6)).append(classes[i].label);
        lines.append(" submitted to VEL on ").append(date).append(")\r\n");
    }
    return lines;
}

void add_count_entries(const Layout& layout, const PassState& state, verifyrec::Span call) {
    const std::string date = date_text(state.date_key);
    auto add = [&](char letter, std::uint64_t count) {
        std::array<char, countentry::kSize> entry{};
        const std::string digits = digits_text(count, countentry::kCount.width);
        std::memcpy(entry.data(), date.data(), countentry::kDate.width);
        entry[countentry::kRecordClass.offset] = letter;
        std::memcpy(entry.data() + countentry::kCount.offset, digits.data(), countentry::kCount.width);
        (void)verifyrec::add_count_entry(call, countentry::View(entry));  // a full table drops it
    };
    const auto classes = classes_of(layout.classes);
    if (classes.empty()) {
        add(' ', state.detail_count);
        return;
    }
    for (std::size_t i = 0; i < classes.size(); ++i)
        if (state.classes[i] > 0) add(classes[i].letter, state.classes[i]);
}

void mark_not_submitted(std::span<char> summary, std::size_t from) {
    if (from >= summary.size()) return;
    constexpr std::string_view kSent = " submitted to VEL on ";
    constexpr std::string_view kNotSent = " found, not submitted, dated ";
    // Edited as a copy, because each replacement is 8 characters longer (29 against 21) and
    // append() writes into the same span.
    std::string lines(velxfr::summary::text(summary.subspan(from)));
    if (lines.find(kSent) == std::string::npos) return;
    for (std::size_t at = lines.find(kSent); at != std::string::npos; at = lines.find(kSent, at + kNotSent.size()))
        lines.replace(at, kSent.size(), kNotSent);
    // append() starts at the first NUL, so ending the text here makes the reworded lines take the
    // place of the old ones. This needs a summary without a NUL before `from`.
    summary[from] = '\0';
    (void)velxfr::summary::append(summary, lines, velxfr::summary::Ending::may_fill);  // a full summary keeps what fits
}

void summarise_group(const Layout& layout, PassState& state, std::span<char> summary, verifyrec::Span call) {
    // A full summary keeps what fits.
    (void)velxfr::summary::append(summary, group_lines(layout, state), velxfr::summary::Ending::may_fill);
    add_count_entries(layout, state, call);
    // Comes last, since both steps above read these counters. The date key stays as it is.
    state.reset_group();
}

}  // namespace velxfr::fileaud
