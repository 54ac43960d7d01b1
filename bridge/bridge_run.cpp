/*
 * Runs one bridge call in a fixed order: the mode is checked, a fresh record filled and handed to
 * the callback, and only after the callback succeeds are the entry results copied to the caller.
 */
#include "bridge/bridge_run.h"

#include <array>

namespace velxfr::bridge {

bool known_mode(char mode) noexcept {
    return mode == callrec::kModeSend || mode == callrec::kModeReceive || mode == callrec::kModeReceiveAll ||
           mode == callrec::kModeSettings || mode == callrec::kModeTransactionNumber;
}

std::int32_t run_bridge(std::span<const char, kProviderIdSize> provider_id, char mode, ElementsSpan elements,
                        RunEngine run_engine, void* context) noexcept {
    if (!known_mode(mode)) return kBadArgument;
    // Zeroed because fill_call_record leaves the overall result alone; the engine would otherwise
    // see stray stack bytes there.
    std::array<char, callrec::kSize> record{};
    fill_call_record(provider_id, mode, elements, record);
    if (!run_engine(record, context)) return kEngineNotLoaded;
    write_back_results(record, elements);
    return callrec::overall_result(record);
}

}  // namespace velxfr::bridge
