#include "launcher/launcher.h"
#include "shared/settings/about_manual.h"
#include "shared/settings/settings_loops.h"

namespace velxfr::launcher {

void open_manual(Launcher& l) {
    if (settings::open_manual(l.current_dir, field_view(l.config, config::kManualPath)) ==
        settings::ManualOutcome::no_program)
        l.notice(settings::kNoApplicationText, 1);
}

void show_about(Launcher& l) {
    settings::show_about(l.about);
}

void open_settings(Launcher& l) {
    settings::Host host{l.config, l.config_file, l.error};
    host.log_folder_saved = [&l] { rebuild_history_log_path(l); };
    // After "Logfile Folder is not Valid!" FTPLOGP stays for another try.
    host.log_error_keeps_panel = true;
    settings::run_file_settings(l.settings_panels(), host);
    // A server saved under Connection Settings closes that item again.
    apply_settings_form(l);
    show_saved_settings(l);
}

void open_connection_settings(Launcher& l) {
    if (l.main.control().is_disabled(l.main.definition(), kEventConnection)) return;
    settings::Host host{l.config, l.config_file, l.error};
    settings::run_connection(l.settings_panels(), host);
    apply_settings_form(l);
}

}  // namespace velxfr::launcher
