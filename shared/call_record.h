// The engine call record: 37 bytes owned by the caller (launcher, bridge) and
// updated in place by the engine.
//
// Fields are named by their offset counted from 0, as in the record's layout
// table. Binaries are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "shared/fixed_width.h"

namespace velxfr::callrec {

inline constexpr std::size_t kSize = 37;
inline constexpr int kEntryCount = 6;

inline constexpr Field kProviderId = at_offset(0, 8);  // blanks or NULs; the engine turns blanks into NULs
inline constexpr Field kMode = at_offset(8, 1);
inline constexpr Field kEntries = at_offset(9, 24);        // 6 entries x 4
inline constexpr Field kOverallResult = at_offset(33, 4);  // 4-byte signed

// Entry k (1 to 6) at offset 9+(k-1)x4: file type (2-byte signed, 0 = not
// in use), then its result code (2-byte signed).
[[nodiscard]] constexpr Field entry_type_field(int k) noexcept {
    return at_offset(9 + static_cast<std::size_t>(k - 1) * 4, 2);
}
[[nodiscard]] constexpr Field entry_result_field(int k) noexcept {
    return at_offset(9 + static_cast<std::size_t>(k - 1) * 4 + 2, 2);
}

// Modes.
inline constexpr char kModeSend = '1';
inline constexpr char kModeReceive = '2';
inline constexpr char kModeReceiveAll = '3';
inline constexpr char kModeSettings = '8';
inline constexpr char kModeTransactionNumber = '9';

using View = std::span<const char, kSize>;
using Span = std::span<char, kSize>;

// Accessors; an entry number outside 1 to 6 reads 0 and writes nothing.
[[nodiscard]] char mode(View record) noexcept;
[[nodiscard]] std::int16_t entry_type(View record, int k) noexcept;
[[nodiscard]] std::int16_t entry_result(View record, int k) noexcept;
[[nodiscard]] std::int32_t overall_result(View record) noexcept;
void set_entry_type(Span record, int k, std::int16_t type) noexcept;
void set_entry_result(Span record, int k, std::int16_t code) noexcept;
void set_overall_result(Span record, std::int32_t code) noexcept;

}  // namespace velxfr::callrec
