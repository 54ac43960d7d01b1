#include "engine/settings_lock.h"

#include <algorithm>
#include <array>

namespace velxfr::engine {
namespace {

// Server file names, record lengths, Verify Files and the module name.
inline constexpr std::array<int, 18> kPartialLockFields{3,  4,  7,  10, 11, 14, 17, 18, 21,
                                                        24, 25, 28, 31, 32, 35, 39, 40, 41};

void set_all(Session& s, bool locked, bool partial) {
    gs::Panel& specs = s.specs;
    for (int field = 1; field <= panels::kSpecsFieldCount; ++field) {
        const bool in_partial =
            std::find(kPartialLockFields.begin(), kPartialLockFields.end(), field) != kPartialLockFields.end();
        const bool protect = locked && (partial ? in_partial : field != panels::kSpecsType6Placeholder);
        specs.protect(field, protect);
    }
    const bool full = locked && !partial;
    for (int type = 1; type <= 6; ++type) {
        const auto t = static_cast<std::size_t>(type);
        if (panels::kSpecsBrowseUpload[t] != 0) specs.disable(panels::kSpecsBrowseUpload[t], full);
        specs.disable(panels::kSpecsBrowseDownload[t], full);
    }
    specs.disable(panels::kSpecsSave, full);
    specs.disable(panels::kSpecsMenuConnection, locked);

    for (int field = 1; field <= 6; ++field) s.types.protect(field, locked);
    s.types.disable(panels::kTypesSave, locked);

    s.logfile.protect(panels::kLogFolderField, full);
    s.logfile.disable(panels::kLogBrowse, full);
}

}  // namespace

void apply_settings_lock(Session& s) {
    const bool partial = config::flag_on(s.config, config::kRestrictedSelector);
    set_all(s, s.settings_lock, partial);
}

void toggle_settings_lock(Session& s) {
    s.settings_lock = !s.settings_lock;
    apply_settings_lock(s);
}

}  // namespace velxfr::engine
