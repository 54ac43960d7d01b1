// VELXFR bound for one call, for the programs that run the engine by its
// program name (the launcher, the bridge, the demo, tests, benchmarks): the
// module loaded, its entry looked up, one call with the caller's 37-byte
// call record. The module is released when the EngineModule goes, so each
// call starts the engine afresh.
#pragma once

#include <cerrno>
#include <span>
#include <string>

#include "engine/velxfr.h"
#include "velos/module.h"
#include "velos/status.h"

namespace velxfr {

using EngineRecord = std::span<char, VELXFR_CALL_RECORD_SIZE>;

class EngineModule {
public:
    // VELXFR.SO beside the calling module, else in the current directory.
    [[nodiscard]] velos::Status load() { return bind(module_.load(VELXFR_PROGRAM_NAME)); }
    // The module file at `path`, for tests and benchmarks that pick one.
    [[nodiscard]] velos::Status load_path(const std::string& path) { return bind(module_.load_path(path)); }

    // One whole session on this thread; the codes are then in the record.
    // Does nothing unless a load succeeded.
    void call(EngineRecord record) const {
        if (entry_ != nullptr) entry_(record.data());
    }

    const std::string& path() const { return module_.path(); }

private:
    velos::Status bind(velos::Status loaded) {
        entry_ = nullptr;
        if (!loaded.ok()) return loaded;
        entry_ = module_.entry<velxfr_entry>(VELXFR_ENTRY_NAME);
        if (entry_ != nullptr) return loaded;
        velos::Status missing =
            velos::Status::failure_text(ENOENT, module_.path() + " has no entry " VELXFR_ENTRY_NAME ".");
        module_.release();
        return missing;
    }

    velos::Module module_;
    velxfr_entry* entry_ = nullptr;
};

// Loads VELXFR, calls it once with `record` and releases it. The failure to
// load it, or to find its entry, when it could not be called (the record is
// then untouched).
[[nodiscard]] inline velos::Status call_velxfr(EngineRecord record) {
    EngineModule engine;
    const velos::Status loaded = engine.load();
    engine.call(record);
    return loaded;
}

}  // namespace velxfr
