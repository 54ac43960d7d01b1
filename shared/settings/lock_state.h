// Which settings fields and controls may be changed. The engine applies its
// settings lock (on at start, switched by a hidden event; the restricted
// settings selector chooses partial or full); the launcher applies its own
// fixed form. Both run the same panels with the same loops.
#pragma once

#include "shared/config_record.h"
#include "shared/settings/working_settings.h"

namespace velxfr::settings {

enum class LockLevel {
    off,      // everything may be changed
    partial,  // PC folders and names stay open; server names, RECL, Verify Files, module, descriptions and the
              // connection settings are protected
    full,     // every file setting, the descriptions, the log folder and the connection settings are protected
};

struct LockState {
    LockLevel level = LockLevel::full;
    // The launcher cannot reach the e-mail contacts either.
    bool email_disabled = false;
    // Connection Settings stays reachable whatever the level: there is no
    // server yet, or none answered, so there is nothing to protect.
    bool connection_open = false;

    constexpr bool operator==(const LockState&) const = default;
};

// The engine's lock: off, or by the selector '1' partial, any other value full.
[[nodiscard]] LockState engine_lock_state(bool lock_on, config::View record) noexcept;

// The launcher's form: the partial lock, and no e-mail contacts.
inline constexpr LockState kLauncherForm{LockLevel::partial, true};

// Sets the protections and disabled controls of FTPSPECS, FTPTYPES and
// FTPLOGP. Everything a lock may set is set or cleared each time, so
// switching the lock twice gives back the same panels.
void apply_lock(const Panels& p, LockState lock);

}  // namespace velxfr::settings
