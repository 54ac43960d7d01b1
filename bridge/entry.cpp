// XFRCALL's two entries, RunTransferA and DLLCALL: the same steps, one with
// the engine's overall result code as its function result. Each call opens
// the hidden owner panel NOMAIN, binds VELXFR by its program name for the
// one call and releases it, and closes NOMAIN again.
#include <cstdio>
#include <span>

#include "bridge/bridge_run.h"
#include "engine/velxfr.h"
#include "shared/module_entry.h"
#include "velos/module.h"
#include "velpanels/nomain.h"
#include "xfrcall.h"

namespace {

using velxfr::bridge::kElementsSize;
using velxfr::bridge::kProviderIdSize;

bool run_engine(velxfr::callrec::Span record, void* /*context*/) {
    velos::Module engine;
    const velos::Status loaded = engine.load(VELXFR_PROGRAM_NAME);
    auto* entry = loaded.ok() ? engine.entry<velxfr_entry>(VELXFR_ENTRY_NAME) : nullptr;
    if (entry == nullptr) {
        std::fprintf(stderr, "XFRCALL: VELXFR cannot be run: %s\n",
                     loaded.ok() ? "the module has no entry VELXFR" : loaded.text().c_str());
        return false;
    }
    entry(record.data());
    engine.release();
    return true;
}

int run_entry(const char* provider_id, const char* mode, int* elements) noexcept {
    // A missing area is the caller's fault; it must not end the caller's process.
    if (provider_id == nullptr || mode == nullptr || elements == nullptr) return velxfr::bridge::kEngineNotLoaded;
    return velxfr::guarded_entry(
        "XFRCALL",
        [&] {
            gs::OwnerPanel owner;
            return velxfr::bridge::run_bridge(
                std::span<const char, kProviderIdSize>(provider_id, kProviderIdSize), *mode,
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
