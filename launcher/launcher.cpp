#include "launcher/launcher.h"

#include <algorithm>
#include <utility>

#include "shared/config_file.h"
#include "velos/ascii.h"
#include "velpanels/nomain.h"

namespace velxfr::launcher {

Launcher::Launcher(EngineCall engine, std::string file)
    : call_engine(std::move(engine)), config_file(std::move(file)) {}

void Launcher::show_error(std::string_view message) {
    panels::show_error(error, message);
    precheck_flag = true;
}

std::uint16_t Launcher::ask(std::string_view text, std::string_view style) {
    main.set_message(text, style);
    return main.refresh();
}

void Launcher::notice(std::string_view text, int notice_style) {
    main.set_notice(text, notice_style);
    (void)main.refresh();  // a plain notice: its only reply is Ok
}

void Launcher::save_config() {
    // The user was told the unreadable file is left as it is.
    if (!config_readable) return;
    (void)config::rewrite_config(config_file, config);
}

namespace {

void dispatch(Launcher& l, std::uint16_t event) {
    switch (event) {
        case kEventProcess:
            process(l);
            break;
        case kEventSettings:
            open_settings(l);
            break;
        case kEventTransferType:
            transfer_type_changed(l);
            break;
        case kEventViewLog:
            view_log(l);
            break;
        case kEventClearLog:
            clear_log(l);
            break;
        case kEventBackups:
            restore_backup(l);
            break;
        case kEventManual:
            open_manual(l);
            break;
        case kEventAbout:
            show_about(l);
            break;
        default:
            break;  // anything else only shows the panel again
    }
}

}  // namespace

void run_main_loop(Launcher& l) {
    for (;;) {
        const std::uint16_t event = l.main.show();
        if (event == kEventExit || gs::is_close_event(event)) break;
        dispatch(l, event);
    }
}

void exit_launcher(Launcher& l) {
    const gs::FieldArea f = l.main.fields();
    const FieldSpan id = field_span(l.config, config::kProviderId);
    copy_field(id, f.bytes(kProviderIdField));
    velos::make_ascii_upper(id);  // the provider ID is stored as VEL knows it
    copy_field(field_span(l.config, config::kPrimaryEmail), f.bytes(kPrimaryEmailField));
    copy_field(field_span(l.config, config::kSecondaryEmail), f.bytes(kSecondaryEmailField));
    l.save_config();
    l.main.close();
}

int run_launcher(Launcher& l) {
    // NOMAIN owns every panel of the run and is closed last.
    gs::OwnerPanel owner;
    start_up(l);
    run_main_loop(l);
    exit_launcher(l);
    return 0;
}

}  // namespace velxfr::launcher
