// The transfer status callback: XFRGAUGE's TRANSINIT, registered with the
// FTP client library after every logon so that uploads and downloads show
// their progress and keep the control connection alive.
#pragma once

#include "engine/session.h"

namespace velxfr::engine {

inline constexpr std::string_view kGaugeProgramName = "XFRGAUGE";
inline constexpr const char* kGaugeEntryName = "TRANSINIT";

// Binds XFRGAUGE (once per call) and registers TRANSINIT on the current
// connection for the transfer start, progress and end events, with the
// session's status record as its data. Without XFRGAUGE nothing is
// registered and nothing is said: transfers then run without the dialog.
void register_status_callback(Session& s);

}  // namespace velxfr::engine
