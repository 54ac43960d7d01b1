// One bridge call: the call record filled from the caller's areas, the
// engine run once on it, the result codes handed back. The engine binding
// is passed in, so the steps can be tested with a stand-in.
#pragma once

#include <cstdint>

#include "bridge/call_areas.h"

namespace velxfr::bridge {

// The result when the engine cannot be bound: as if there were no connection.
inline constexpr std::int32_t kEngineNotLoaded = -99;
// The result for a mode the engine has no meaning for: the engine is not
// called, so a caller never takes "did nothing" for success.
inline constexpr std::int32_t kBadArgument = -98;

// The modes a caller may pass: '1' send, '2' and '3' receive, '8' settings,
// '9' transaction number.
[[nodiscard]] bool known_mode(char mode) noexcept;

// Binds the engine, calls it with the record and releases it. False when
// the engine could not be bound (nothing was called then).
using RunEngine = bool (*)(callrec::Span record, void* context);

// Returns the engine's overall result code, kBadArgument for a mode that is
// not known_mode (the engine is not called), or kEngineNotLoaded when the
// engine could not be bound; the caller's areas are then left untouched.
[[nodiscard]] std::int32_t run_bridge(std::span<const char, kProviderIdSize> provider_id, char mode,
                                      ElementsSpan elements, RunEngine run_engine, void* context) noexcept;

}  // namespace velxfr::bridge
