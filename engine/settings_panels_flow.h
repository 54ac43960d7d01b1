// File Settings (FTPSCRN event 3, and mode '8'): FTPSPECS and its
// sub-panels over the call's working settings, as the settings lock allows.
#pragma once

#include "engine/session.h"

namespace velxfr::engine {

// Runs the settings panels until FTPSPECS is left. Edits hold for the rest
// of the call at once; a Save writes VELXFR.CFG; FTPLOGP's Save moves the
// logs to the new folder.
void run_file_settings(Session& s);

}  // namespace velxfr::engine
