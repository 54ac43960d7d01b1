// The settings lock: which fields and controls of the settings panels may be
// changed. The lock is on when a call starts; the restricted settings
// selector of the configuration chooses a partial lock ('1') or a full one.
#pragma once

#include "engine/session.h"

namespace velxfr::engine {

// Sets the protections of FTPSPECS, FTPTYPES and FTPLOGP from the lock and
// the selector. Every protection it may set is first removed, so switching
// the lock twice gives back the same panels.
void apply_settings_lock(Session& s);

// The hidden main panel event: switches the lock and applies it.
void toggle_settings_lock(Session& s);

}  // namespace velxfr::engine
