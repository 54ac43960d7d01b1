/*
 * Builds up a report in the caller's fixed buffer, where the first NUL alone marks the end, so a
 * cleared buffer is an empty text.
 */
#include "shared/summary_text.h"

#include <algorithm>

#include "shared/fixed_width.h"

namespace velxfr::summary {

std::size_t append(std::span<char> text, std::string_view piece, Ending ending) noexcept {
    const auto nul = std::find(text.begin(), text.end(), '\0');
    if (nul == text.end()) return 0;
    const auto start = static_cast<std::size_t>(nul - text.begin());
    std::size_t room = text.size() - start;
    if (ending == Ending::keep_nul) room -= 1;  // the NUL itself stays inside
    const std::size_t n = std::min(piece.size(), room);
    std::copy_n(piece.begin(), n, text.begin() + static_cast<std::ptrdiff_t>(start));
    // The copy overwrote the old NUL and stale characters may follow, so the end is marked anew
    // unless the piece filled the buffer.
    if (start + n < text.size()) text[start + n] = '\0';
    return n;
}

void clear(std::span<char> text) noexcept {
    std::fill(text.begin(), text.end(), '\0');
}

std::string_view text(std::span<const char> t) noexcept {
    return text_to_nul(t);
}

}  // namespace velxfr::summary
