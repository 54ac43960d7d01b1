// Result codes handed back to callers: one per entry of the engine call
// record and one for the whole call.
#pragma once

#include <cstdint>

namespace velxfr::result {

// Per entry (2-byte signed binary in the engine call record).
inline constexpr std::int16_t kNotHandled = 0;  // also the value before handling
inline constexpr std::int16_t kDone = 1;        // file sent or received
inline constexpr std::int16_t kRestored = 2;    // restored from a result backup
inline constexpr std::int16_t kTransferError = -1;
inline constexpr std::int16_t kVerifyError = -2;
inline constexpr std::int16_t kMissing = -3;  // file missing or empty (send), no result waiting (receive)

// Overall (4-byte signed binary). Mode '9' returns the transaction number
// instead of these.
inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kSomeFailed = -1;  // a file failed, or the two new passwords differ
inline constexpr std::int32_t kLogonCancelled = -5;
inline constexpr std::int32_t kLogonRefusedFirst = -21;  // -21 to -25: a reason the server named
inline constexpr std::int32_t kLogonRefusedLast = -25;
inline constexpr std::int32_t kNoConnection = -99;

[[nodiscard]] constexpr bool is_logon_refused(std::int32_t code) noexcept {
    return code <= kLogonRefusedFirst && code >= kLogonRefusedLast;
}

}  // namespace velxfr::result
