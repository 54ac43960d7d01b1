/*
 * Brings the launcher from nothing to a filled main panel. start_up finds the directories, copies
 * the site settings and reads the record into `l.config`; load_from_config then spreads that
 * record over the main fields, the settings panels, the log path and the locks. The directories
 * come first because the log path is built from the current one, and the record must be read
 * before anything is loaded from it.
 */
#include <cstddef>

#include "launcher/launcher.h"
#include "shared/config_file.h"
#include "shared/logs.h"
#include "shared/settings/about_manual.h"
#include "shared/settings/lock_state.h"
#include "velos/directories.h"

namespace velxfr::launcher {

namespace {

void read_configuration(Launcher& l) {
    const config::LoadResult loaded = config::read_config(l.config_file, l.config);
    l.config_readable = loaded.status != config::LoadStatus::unreadable;
    l.config_is_fresh_default = loaded.status == config::LoadStatus::created;
    // A damaged file has been kept aside and the defaults are in use: the
    // user is told, never left with settings silently gone.
    if (loaded.has_message()) l.show_error(loaded.message);
}

// The check boxes aren't part of the record, so each load starts with none ticked.
void load_main_fields(Launcher& l) {
    const gs::FieldArea f = l.main.fields();
    copy_field(f.bytes(kProviderIdField), field_view(l.config, config::kProviderId));
    copy_field(f.bytes(kPrimaryEmailField), field_view(l.config, config::kPrimaryEmail));
    copy_field(f.bytes(kSecondaryEmailField), field_view(l.config, config::kSecondaryEmail));
    for (int type = 1; type <= config::kMaxFileTypes; ++type) f.fill(check_box_field(type), '0');
}

}  // namespace

// A type counts as defined unless its description is all NUL; one made of blanks still counts.
void set_captions(Launcher& l) {
    const gs::FieldArea f = l.main.fields();
    for (int type = 1; type <= config::kMaxFileTypes; ++type) {
        const FieldView description = field_view(l.config, config::description_field(type));
        const bool defined = !is_all_nul(description);
        if (defined)
            copy_field(f.bytes(caption_field(type)), description);
        else
            f.set(caption_field(type), kNotAvailable);
        l.main.protect(check_box_field(type), !defined);
    }
}

namespace {

// `lock` refers into the record, so a repaired value stays there. Anything but '0' or '1' is
// derived from the primary address: none gives '1' (locked), an address gives '0'.
void apply_email_lock(Launcher& l) {
    char& lock = l.config[config::kEmailLock.offset];
    if (lock != '0' && lock != '1') {
        const FieldView primary = field_view(l.config, config::kPrimaryEmail);
        lock = is_all_blank(primary) || is_all_nul(primary) ? '1' : '0';
    }
    const bool editable = config::flag_on(l.config, config::kVerifyFiles) && lock == '0';
    l.main.protect(kPrimaryEmailField, !editable);
    l.main.protect(kSecondaryEmailField, !editable);
}

// Rows count from 1, so selecting row 0 leaves none of them chosen.
void fill_transfer_type_list(Launcher& l) {
    const gs::ListArea lists = l.main.lists();
    int row = 0;
    for (std::string_view text : kTransferTypeRows) lists.set_row(kTransferTypeList, ++row, text);
    lists.set_count(kTransferTypeList, row);
    lists.select_only(kTransferTypeList, 0);
}

}  // namespace

// Blanks become NULs in the record itself, so the log path built after this sees the same empty
// folder as the panels.
void load_settings_panels(Launcher& l) {
    const FieldSpan log_folder = field_span(l.config, config::kLogFolder);
    if (is_all_blank(log_folder)) fill(log_folder, '\0');
    settings::load_from_record(l.settings_panels(), l.config);
}

void rebuild_history_log_path(Launcher& l) {
    l.history_log = logs::history_log_path(field_view(l.config, config::kLogFolder), l.current_dir);
}

bool server_set(const Launcher& l) {
    return !text_to_blank(field_view(l.config, config::kHostName)).empty();
}

// The connection settings open when there is no host name yet, or when no connection was seen.
void apply_settings_form(Launcher& l) {
    settings::LockState form = settings::kLauncherForm;
    form.connection_open = !server_set(l) || l.no_connection_seen;
    settings::apply_lock(l.settings_panels(), form);
    l.main.disable(kEventConnection, !form.connection_open);
}

void load_from_config(Launcher& l) {
    load_main_fields(l);
    load_settings_panels(l);
    rebuild_history_log_path(l);
    l.main.disable(kEventManual, !settings::manual_available(field_view(l.config, config::kManualPath)));
    set_captions(l);
    apply_email_lock(l);
    apply_settings_form(l);
}

void start_up(Launcher& l) {
    l.windows_dir = velos::windows_directory();
    l.current_dir = velos::current_directory();
    copy_site_settings(l);
    read_configuration(l);
    load_from_config(l);
    fill_transfer_type_list(l);
}

}  // namespace velxfr::launcher
