#include "launcher/launcher.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "shared/config_file.h"
#include "shared/transaction_number.h"
#include "velos/ascii.h"
#include "velos/directories.h"
#include "velos/file_lock.h"
#include "velos/path.h"
#include "velpanels/nomain.h"

namespace velxfr::launcher {

Launcher::Launcher(EngineCall engine, std::string file)
    : call_engine(std::move(engine)), config_file(std::move(file)) {}

void Launcher::show_error(std::string_view message) {
    panels::show_error(error, message);
    precheck_flag = true;
}

std::uint16_t Launcher::ask(std::string_view text, std::string_view style, gs::DefaultReply default_reply) {
    main.set_message(text, style, default_reply);
    return main.refresh();
}

void Launcher::notice(std::string_view text, int notice_style) {
    main.set_notice(text, notice_style);
    (void)main.refresh();  // a plain notice: its only reply is Ok
}

bool Launcher::save_config() {
    // The user was told the unreadable file is left as it is.
    if (!config_readable) return false;
    const config::SaveResult saved = config::save_keeping_transaction_number(config_file, config);
    if (!saved.ok()) show_error(saved.message);
    return saved.ok();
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
        case kEventConnection:
            open_connection_settings(l);
            break;
        case kEventImport:
            import_settings(l);
            break;
        default:
            break;  // anything else only shows the panel again
    }
}

}  // namespace

void run_main_loop(Launcher& l) {
    for (;;) {
        const std::uint16_t event = l.main.show();
        // Tested before dispatch, whose default branch would otherwise swallow the event and show
        // the panel again.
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
    (void)l.save_config();  // a failure has been shown; the program ends either way
    l.main.close();
}

int run_launcher(Launcher& l) {
    // NOMAIN owns every panel of the run and is closed last.
    gs::OwnerPanel owner;
    // One XFRMENU per data folder: two would overwrite each other's saves.
    // The kernel lets go of the lock when this process ends, however it ends.
    velos::FileLock folder_lock;
    if (folder_lock.try_lock(velos::join(velos::current_directory(), kFolderLockName)).error() == EWOULDBLOCK) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(kAlreadyOpenText.size()), kAlreadyOpenText.data());
        l.show_error(kAlreadyOpenText);
        return 1;
    }
    start_up(l);
    // Every outcome has been shown; the settings in use are the right ones either way.
    if (!l.import_on_start.empty()) (void)import_from(l, l.import_on_start);
    run_main_loop(l);
    exit_launcher(l);
    return 0;
}

}  // namespace velxfr::launcher
