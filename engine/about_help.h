// The Help menu of FTPSCRN: About (event 11) and Ftp Manual for System
// (event 13).
#pragma once

#include "engine/session.h"

namespace velxfr::engine {

// FTPABOUT with the software version, until its window is closed.
void show_about(Session& s);

// Opens the manual with the desktop's program for ftpmanual.html; without
// one, a notice on the main panel that does not wait.
void open_manual(Session& s);

}  // namespace velxfr::engine
