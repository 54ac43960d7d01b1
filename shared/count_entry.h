// Count-table entry: 17 characters, one summary row of a verified file
// (date key, record class letter, count). Positions counted from 1, as in
// the entry's layout table.
#pragma once

#include <cstddef>
#include <span>

#include "shared/fixed_width.h"

namespace velxfr::countentry {

inline constexpr std::size_t kSize = 17;

inline constexpr Field kDate = at_position(1, 10);         // MM/DD/YYYY
inline constexpr Field kRecordClass = at_position(11, 1);  // 'A','B','M','D','P','Q','S' or blank
inline constexpr Field kCount = at_position(12, 6);        // digits with leading zeros

static_assert(kCount.last_position() == kSize);

using View = std::span<const char, kSize>;
using Span = std::span<char, kSize>;

}  // namespace velxfr::countentry
