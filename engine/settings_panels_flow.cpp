/*
 * Lends the shared settings loop the session's own record, file name and error panel, and reopens
 * the logs when their folder is saved.
 */
#include "engine/settings_panels_flow.h"

#include "engine/startup.h"
#include "shared/settings/settings_loops.h"

namespace velxfr::engine {

void run_file_settings(Session& s) {
    settings::Host host{s.config, s.config_file, s.error};
    host.log_folder_saved = [&s] { open_logs(s); };
    settings::run_file_settings(s.settings_panels(), host);
}

}  // namespace velxfr::engine
