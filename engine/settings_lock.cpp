/*
 * Derives the panels' protections from the session's lock flag and configuration record, by the
 * same path at start-up and after a toggle.
 */
#include "engine/settings_lock.h"

#include "shared/settings/lock_state.h"

namespace velxfr::engine {

void apply_settings_lock(Session& s) {
    settings::apply_lock(s.settings_panels(), settings::engine_lock_state(s.settings_lock, s.config));
}

void toggle_settings_lock(Session& s) {
    s.settings_lock = !s.settings_lock;
    apply_settings_lock(s);
}

}  // namespace velxfr::engine
