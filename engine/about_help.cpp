#include "engine/about_help.h"

#include "shared/settings/about_manual.h"

namespace velxfr::engine {

void show_about(Session& s) {
    settings::show_about(s.about);
}

void open_manual(Session& s) {
    if (settings::open_manual(s.current_dir, s.setting(config::kManualPath)) == settings::ManualOutcome::started)
        return;
    s.main.set_notice(settings::kNoApplicationText, 1);
    (void)s.main.refresh();  // a plain notice: its only reply is Ok
}

}  // namespace velxfr::engine
