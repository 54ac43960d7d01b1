// The summary text: the engine's 5000-character, NUL-terminated report of
// one call, extended by the verification module and written to the history
// log as a transcript.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace velxfr::summary {

inline constexpr std::size_t kSize = 5000;

enum class Ending {
    // The text always keeps a NUL inside its 5000 characters: what does not
    // fit before the last character is dropped (the engine's appends).
    keep_nul,
    // The text may fill all 5000 characters, leaving no NUL (the
    // verification module's appends).
    may_fill,
};

// Appends `piece` after the first NUL of `text`. A text with no NUL gets
// nothing. Returns the number of characters appended.
std::size_t append(std::span<char> text, std::string_view piece, Ending ending = Ending::keep_nul) noexcept;

// Clears the text to NULs.
void clear(std::span<char> text) noexcept;

// The text up to its first NUL (all of it when it has none).
[[nodiscard]] std::string_view text(std::span<const char> text) noexcept;

}  // namespace velxfr::summary
