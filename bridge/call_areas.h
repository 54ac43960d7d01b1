// The caller's three areas and the engine call record the bridge builds from
// them: the provider ID (8 characters), the mode (1 character) and twelve
// signed 4-byte little-endian integers, where entry k (1 to 6) has its file
// type in element 2k-2 and its result code in element 2k-1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "shared/call_record.h"

namespace velxfr::bridge {

inline constexpr std::size_t kProviderIdSize = 8;
inline constexpr int kElementCount = 12;
inline constexpr std::size_t kElementsSize = static_cast<std::size_t>(kElementCount) * 4;

using ElementsView = std::span<const unsigned char, kElementsSize>;
using ElementsSpan = std::span<unsigned char, kElementsSize>;

// The remainder of division by 10000 with the sign of the dividend:
// 10001 -> 1, -10001 -> -1, 9999 -> 9999. Always fits 2 bytes.
[[nodiscard]] std::int16_t reduce(std::int32_t value) noexcept;

[[nodiscard]] std::int32_t element(ElementsView elements, int index) noexcept;

using ProviderId = std::array<char, kProviderIdSize>;

// The caller's provider ID: at most 8 characters, up to its first NUL (a
// shorter C string is never read past its end), padded with blanks.
[[nodiscard]] ProviderId provider_id_from(const char* id) noexcept;

// Provider ID and mode as passed, then the twelve elements reduced, in
// order, into the six (type, result) pairs. The overall result code is left
// as it is: the engine sets it.
void fill_call_record(std::span<const char, kProviderIdSize> provider_id, char mode, ElementsView elements,
                      callrec::Span record) noexcept;

// The six entry result codes, sign-extended, into elements 1, 3, ... 11.
// Nothing else of the caller's areas is written.
void write_back_results(callrec::View record, ElementsSpan elements) noexcept;

}  // namespace velxfr::bridge
