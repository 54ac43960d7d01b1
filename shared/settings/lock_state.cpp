/*
 * Turns a lock into protected fields and disabled controls on the three panels it covers.
 * engine_lock_state reduces the engine's switch and the record's selector to a LockState;
 * apply_lock then carries it to FTPSPECS through lock_specs and handles the other two panels
 * itself. Each setting is passed as an explicit true or false, so an earlier lock needs no undoing
 * first.
 */
#include "shared/settings/lock_state.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace velxfr::settings {
namespace {

// Server file names, record lengths, Verify Files and the module name.
inline constexpr std::array<int, 18> kPartialLockFields{3,  4,  7,  10, 11, 14, 17, 18, 21,
                                                        24, 25, 28, 31, 32, 35, 39, 40, 41};

bool protected_under(LockLevel level, int field) {
    switch (level) {
        case LockLevel::off:
            return false;
        case LockLevel::partial:
            return std::find(kPartialLockFields.begin(), kPartialLockFields.end(), field) != kPartialLockFields.end();
        case LockLevel::full:
            // Even the full lock leaves the place holder open.
            return field != panels::kSpecsType6Placeholder;
    }
    return false;
}

void lock_specs(gs::Panel& specs, LockState lock) {
    for (int field = 1; field <= panels::kSpecsFieldCount; ++field)
        specs.protect(field, protected_under(lock.level, field));
    const bool full = lock.level == LockLevel::full;
    for (std::size_t type = 1; type <= 6; ++type) {
        // A zero entry marks a type without an upload button, so there is no control to switch.
        if (panels::kSpecsBrowseUpload[type] != 0) specs.disable(panels::kSpecsBrowseUpload[type], full);
        specs.disable(panels::kSpecsBrowseDownload[type], full);
    }
    specs.disable(panels::kSpecsSave, full);
    // Partial and full both close this menu entry, unless connection_open holds.
    specs.disable(panels::kSpecsMenuConnection, lock.level != LockLevel::off && !lock.connection_open);
    specs.disable(panels::kSpecsMenuEmail, lock.email_disabled);
}

}  // namespace

LockState engine_lock_state(bool lock_on, config::View record) noexcept {
    if (!lock_on) return LockState{LockLevel::off, false};
    return LockState{config::flag_on(record, config::kRestrictedSelector) ? LockLevel::partial : LockLevel::full,
                     false};
}

void apply_lock(const Panels& p, LockState lock) {
    lock_specs(p.specs, lock);

    const bool locked = lock.level != LockLevel::off;
    // Descriptions close under partial as well as full; the log folder below closes under full
    // only.
    for (int field = 1; field <= 6; ++field) p.types.protect(field, locked);
    p.types.disable(panels::kTypesSave, locked);

    const bool full = lock.level == LockLevel::full;
    p.logfile.protect(panels::kLogFolderField, full);
    p.logfile.disable(panels::kLogBrowse, full);
}

}  // namespace velxfr::settings
