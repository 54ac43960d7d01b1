#include "verify/summary.h"

#include <algorithm>
#include <cstring>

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

void append_summary(std::span<char> summary, std::string_view text) {
    const auto nul = std::find(summary.begin(), summary.end(), '\0');
    if (nul == summary.end()) return;
    const auto at = static_cast<std::size_t>(nul - summary.begin());
    const std::size_t room = summary.size() - at;
    const std::size_t n = std::min(room, text.size());
    std::memcpy(summary.data() + at, text.data(), n);
    if (at + n < summary.size()) summary[at + n] = '\0';
}

std::string group_lines(const Layout& layout, const PassState& state) {
    const std::string date = date_text(state.date_key);
    std::string lines;
    const auto classes = classes_of(layout.classes);
    if (classes.empty()) {
        lines.append("  (").append(format_grouped(state.detail_count, 7));
        lines.append(" data records submitted to VEL on ").append(date).append(")\r\n");
        return lines;
    }
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (state.classes[i] == 0) continue;
        lines.append("  (").append(format_grouped(state.classes[i], 6)).append(classes[i].label);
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

void summarise_group(const Layout& layout, PassState& state, std::span<char> summary, verifyrec::Span call) {
    append_summary(summary, group_lines(layout, state));
    add_count_entries(layout, state, call);
    state.reset_group();
}

}  // namespace velxfr::fileaud
