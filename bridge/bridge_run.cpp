/*
 * Builds the call record locally, runs the engine on it once and copies results back only after a
 * successful bind, so a failed one changes nothing.
 */
#include "bridge/bridge_run.h"

#include <array>

namespace velxfr::bridge {

std::int32_t run_bridge(std::span<const char, kProviderIdSize> provider_id, char mode, ElementsSpan elements,
                        RunEngine run_engine, void* context) noexcept {
    std::array<char, callrec::kSize> record{};
    fill_call_record(provider_id, mode, elements, record);
    if (!run_engine(record, context)) return kEngineNotLoaded;
    write_back_results(record, elements);
    return callrec::overall_result(record);
}

}  // namespace velxfr::bridge
