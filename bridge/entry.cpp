// XFRCALL's two entries, RunTransferA and DLLCALL: the same steps, one with
// the engine's overall result code as its function result. Each call opens
// the hidden owner panel NOMAIN, binds VELXFR by its program name for the
// one call and releases it, and closes NOMAIN again.
#include <cstdio>
#include <mutex>
#include <span>

#include "bridge/bridge_run.h"
#include "engine/engine_module.h"
#include "shared/module_entry.h"
#include "velpanels/nomain.h"
#include "xfrcall.h"

namespace {

using velxfr::bridge::kElementsSize;

bool run_engine(velxfr::callrec::Span record, void* /*context*/) {
    const velos::Status called = velxfr::call_velxfr(record);
    if (!called.ok()) std::fprintf(stderr, "XFRCALL: VELXFR cannot be run: %s\n", called.text().c_str());
    return called.ok();
}

// The name of the first missing area, or nullptr when all three are there.
const char* missing_area(const char* provider_id, const char* mode, const int* elements) noexcept {
    if (provider_id == nullptr) return "provider_id";
    if (mode == nullptr) return "mode";
    if (elements == nullptr) return "elements";
    return nullptr;
}

int run_entry(const char* provider_id, const char* mode, int* elements) noexcept {
    // A missing area is the caller's fault; it must not end the caller's process.
    if (const char* missing = missing_area(provider_id, mode, elements)) {
        std::fprintf(stderr, "XFRCALL: the %s area is NULL; nothing was run\n", missing);
        return velxfr::bridge::kEngineNotLoaded;
    }
    if (!velxfr::bridge::known_mode(*mode)) {
        std::fprintf(stderr, "XFRCALL: mode 0x%02X is not 1, 2, 3, 8 or 9; nothing was run\n",
                     static_cast<unsigned>(static_cast<unsigned char>(*mode)));
        return velxfr::bridge::kBadArgument;
    }
    return velxfr::guarded_entry(
        "XFRCALL",
        [&] {
            // One call at a time: the engine, its panels and the FTP library
            // keep one session's state, and a second thread would share it.
            static std::mutex one_call;
            const std::lock_guard<std::mutex> lock(one_call);
            const velxfr::bridge::ProviderId id = velxfr::bridge::provider_id_from(provider_id);
            gs::OwnerPanel owner;
            return velxfr::bridge::run_bridge(
                id, *mode,
                std::span<unsigned char, kElementsSize>(reinterpret_cast<unsigned char*>(elements), kElementsSize),
                run_engine, nullptr);
        },
        [] { return velxfr::bridge::kEngineNotLoaded; });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int RunTransferA(const char* provider_id, const char* mode,
                                                                   int* elements) {
    return run_entry(provider_id, mode, elements);
}

extern "C" __attribute__((visibility("default"))) void DLLCALL(const char* provider_id, const char* mode,
                                                               int* elements) {
    (void)run_entry(provider_id, mode, elements);  // DLLCALL has no result; the elements carry the codes
}
