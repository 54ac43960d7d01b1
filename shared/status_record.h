// Status record: 34 bytes the engine fills before each transfer and the
// transfer status callback (XFRGAUGE) reads and updates.
//
// Positions counted from 1, as in the record's layout table; the keep-alive
// count is a 2-byte unsigned little-endian binary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "shared/fixed_width.h"

namespace velxfr::status {

inline constexpr std::size_t kSize = 34;

inline constexpr Field kDirection = at_position(1, 1);     // '1' upload, '2' download
inline constexpr Field kDescription = at_position(2, 30);  // used up to its first NUL
inline constexpr Field kShowFlag = at_position(32, 1);     // '1' = show and keep alive
inline constexpr Field kKeepAliveCount = at_position(33, 2);

static_assert(kDescription.last_position() == 31);
static_assert(kKeepAliveCount.last_position() == kSize);

inline constexpr char kDirectionUpload = '1';
inline constexpr char kDirectionDownload = '2';

using View = std::span<const char, kSize>;
using Span = std::span<char, kSize>;

[[nodiscard]] std::uint16_t keep_alive_count(View record) noexcept;
void set_keep_alive_count(Span record, std::uint16_t n) noexcept;

}  // namespace velxfr::status
