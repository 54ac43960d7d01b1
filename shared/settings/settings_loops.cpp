/*
 * Runs each settings panel in a loop: show it, act on the event it returns, and show it again
 * until a Save, Cancel, Exit or close ends it. run_file_settings drives FTPSPECS and reaches the
 * other panels through handle_specs_event, so a sub-panel's loop runs nested inside the main one.
 * The save functions first copy panel bytes into the one shared record and then have write_file
 * save it whole, so a Save also carries along what earlier steps left in that record.
 */
#include "shared/settings/settings_loops.h"

#include <cstddef>

#include "shared/config_file.h"
#include "shared/panels/ftperror.h"
#include "shared/settings/folder_browse.h"
#include "shared/transaction_number.h"
#include "velos/file_search.h"

namespace velxfr::settings {
namespace {

namespace pn = velxfr::panels;

void write_file(const Host& h) {
    // A file that cannot be written stays whole and the settings stay in
    // force for this run; the user is told it was not saved.
    const config::SaveResult saved = config::save_keeping_transaction_number(h.config_file, h.record);
    if (!saved.ok()) panels::show_error(h.error, saved.message);
}

// Looks at the event alone, not at whether its button is disabled; a window close counts as
// leaving too.
[[nodiscard]] bool ends(std::uint16_t event, std::uint16_t a, std::uint16_t b) {
    return event == a || event == b || gs::is_close_event(event);
}

// A command the lock has disabled is never acted on, whichever back end
// reported it.
[[nodiscard]] bool usable(gs::Panel& panel, std::uint16_t event) {
    return !panel.control().is_disabled(panel.definition(), event);
}

// The browse button's file type and whether it fills the upload folder;
// type 0 when `event` is no browse button.
struct BrowseTarget {
    int type = 0;
    bool upload = false;
};

BrowseTarget browse_target(std::uint16_t event) {
    // Starts at 1 because type 0 is the answer for no match. Event 7, the download button of type
    // 2, gives {2, false}.
    for (std::size_t t = 1; t <= 6; ++t) {
        if (pn::kSpecsBrowseUpload[t] == event) return {static_cast<int>(t), true};
        if (pn::kSpecsBrowseDownload[t] == event) return {static_cast<int>(t), false};
    }
    return {};
}

int browse_field(BrowseTarget target) {
    // Type 6 has one folder field of its own, so the upload flag plays no part here.
    if (target.type == 6) return pn::kSpecsType6DownloadFolder;
    return pn::specs_field(target.type, target.upload ? pn::kSpecsUploadFolder : pn::kSpecsDownloadFolder);
}

void browse_type_folder(const Panels& p, BrowseTarget target) {
    // The description comes from the FTPTYPES panel, not the record, so an edit not yet saved
    // already shows in the title.
    const std::string title = type_folder_title(p.types.fields().text(target.type), target.upload);
    (void)browse_into(p.specs, browse_field(target), title);  // the field shows the outcome
}

void handle_specs_event(const Panels& p, Host& h, std::uint16_t event) {
    // Covers menu entries and browse buttons alike, so the cases below need no check of their own.
    if (!usable(p.specs, event)) return;
    switch (event) {
        case pn::kSpecsMenuTypes:
            run_types(p, h);
            return;
        case pn::kSpecsMenuBackup:
            run_backup(p, h);
            return;
        case pn::kSpecsMenuLogfile:
            run_logfile(p, h);
            return;
        case pn::kSpecsMenuEmail:
            run_email(p, h);
            return;
        case pn::kSpecsMenuConnection:
            run_connection(p, h);
            return;
        default:
            break;
    }
    const BrowseTarget target = browse_target(event);
    if (target.type != 0) browse_type_folder(p, target);
}

// FTPBACKP's box: the folder and its browse button follow it.
void follow_backup_box(gs::Panel& backup) {
    // Runs on a click of the box, not when the panel opens; until then the folder and button keep
    // the state they had.
    const bool on = backup.fields().checked(pn::kBackupFlagField);
    backup.protect(pn::kBackupFolderField, !on);
    backup.disable(pn::kBackupBrowse, !on);
}

}  // namespace

// ---- Saves -------------------------------------------------------------

void save_specs(const Panels& p, Host& h) {
    // Trims the folders in the panel itself before the copy, so panel and record hold the same
    // bytes afterwards.
    for (int type = 1; type <= config::kMaxFileTypes; ++type)
        for (const Field folder : {config::kUploadFolder, config::kDownloadFolder})
            trailing_blanks_to_nul(spec_setting_span(p.specs, config::spec_field(type, folder)));
    copy_field(field_span(h.record, kSpecsBlock), p.specs.field_bytes());
    write_file(h);
}

void save_types(const Panels& p, Host& h) {
    const gs::FieldArea fields = p.types.fields();
    // Field n holds the description of type n. The whole area is then copied at once, so a
    // description edited earlier and cancelled is stored by this Save too.
    for (int type = 1; type <= config::kMaxFileTypes; ++type) trailing_blanks_to_nul(fields.bytes(type));
    copy_field(field_span(h.record, config::kDescriptions), p.types.field_bytes());
    write_file(h);
}

void save_backup(const Panels& p, Host& h) {
    const gs::FieldArea fields = p.backup.fields();
    trailing_blanks_to_nul(fields.bytes(pn::kBackupFolderField));
    copy_field(field_span(h.record, config::kBackupFlag), fields.bytes(pn::kBackupFlagField));
    copy_field(field_span(h.record, config::kBackupFolder), fields.bytes(pn::kBackupFolderField));
    write_file(h);
}

bool save_logfile(const Panels& p, Host& h) {
    const gs::FieldArea fields = p.logfile.fields();
    // Copied before the folder is checked, so the flag stays in the record in memory even when the
    // folder is refused.
    copy_field(field_span(h.record, config::kDisableClear), fields.bytes(pn::kDisableClearField));
    const FieldSpan folder = fields.bytes(pn::kLogFolderField);
    trailing_blanks_to_nul(folder);
    const FieldSpan stored = field_span(h.record, config::kLogFolder);
    copy_field(stored, folder);
    // An empty folder means the current directory; its search is the
    // drive's root, which is always there.
    if (!velos::folder_searchable(text_to_nul(folder))) {
        panels::show_error(h.error, kLogFolderInvalidText);
        // Clears the record's copy only; the panel keeps the typed folder for the user to correct.
        fill(stored, '\0');
        return false;
    }
    if (is_all_blank(stored)) fill(stored, '\0');
    write_file(h);
    // Calling an empty std::function throws, hence the test. The call is made even if write_file
    // could not write, since the record already holds the new folder.
    if (h.log_folder_saved) h.log_folder_saved();
    return true;
}

void save_email(const Panels& p, Host& h) {
    const gs::FieldArea fields = p.email.fields();
    // Unlike the folders, these fields are copied with their trailing blanks.
    copy_field(field_span(h.record, config::kPrimaryEmail), fields.bytes(pn::kEmailPrimaryField));
    copy_field(field_span(h.record, config::kSecondaryEmail), fields.bytes(pn::kEmailSecondaryField));
    write_file(h);
}

void save_connection(const Panels& p, Host& h) {
    const gs::FieldArea fields = p.ip.fields();
    copy_field(field_span(h.record, config::kHostName), fields.bytes(pn::kIpHostField));
    copy_field(field_span(h.record, config::kPort), fields.bytes(pn::kIpPortField));
    copy_field(field_span(h.record, config::kSslFlag), fields.bytes(pn::kIpSslField));
    write_file(h);
}

// ---- loops -------------------------------------------------------------

void run_file_settings(const Panels& p, Host& h) {
    for (;;) {
        const std::uint16_t event = p.specs.show();
        if (event == pn::kSpecsExit || gs::is_close_event(event)) break;
        // A disabled Save fails this test and goes on to handle_specs_event, which drops it as
        // well, so the panel is simply shown again.
        if (event == pn::kSpecsSave && usable(p.specs, event)) {
            save_specs(p, h);
            break;
        }
        handle_specs_event(p, h, event);
    }
    p.specs.close();
}

void run_types(const Panels& p, Host& h) {
    for (;;) {
        const std::uint16_t event = p.types.show();
        // A disabled Save stores nothing here, yet the next line still leaves the panel.
        if (event == pn::kTypesSave && usable(p.types, event)) save_types(p, h);
        if (ends(event, pn::kTypesSave, pn::kTypesCancel)) return;
    }
}

void run_backup(const Panels& p, Host& h) {
    for (;;) {
        const std::uint16_t event = p.backup.show();
        if (event == pn::kBackupFlagClicked) follow_backup_box(p.backup);
        if (event == pn::kBackupBrowse && usable(p.backup, event))
            (void)browse_into(p.backup, pn::kBackupFolderField, kBackupFolderTitle);  // the field shows the outcome
        if (event == pn::kBackupSave) save_backup(p, h);
        if (ends(event, pn::kBackupSave, pn::kBackupExit)) return;
    }
}

void run_logfile(const Panels& p, Host& h) {
    for (;;) {
        const std::uint16_t event = p.logfile.show();
        if (event == pn::kLogBrowse && usable(p.logfile, event))
            (void)browse_into(p.logfile, pn::kLogFolderField, kLogFolderTitle);  // the field shows the outcome
        // The order of the tests matters: save_logfile runs only for a Save, and its refusal skips
        // the exit test only when the host keeps the panel open. Otherwise a refused Save leaves
        // the loop like a good one.
        if (event == pn::kLogSave && !save_logfile(p, h) && h.log_error_keeps_panel) continue;
        if (ends(event, pn::kLogSave, pn::kLogExit)) return;
    }
}

void run_email(const Panels& p, Host& h) {
    // Loaded at every opening: the contacts are kept nowhere else.
    const gs::FieldArea fields = p.email.fields();
    // Filled once before the loop, so a repeated show keeps what was typed, while a cancelled edit
    // is gone at the next opening.
    copy_field(fields.bytes(pn::kEmailPrimaryField), field_view(h.record, config::kPrimaryEmail));
    copy_field(fields.bytes(pn::kEmailSecondaryField), field_view(h.record, config::kSecondaryEmail));
    for (;;) {
        const std::uint16_t event = p.email.show();
        if (event == pn::kEmailSave) save_email(p, h);
        if (ends(event, pn::kEmailSave, pn::kEmailCancel)) return;
    }
}

// Nothing is reloaded here, so a cancelled edit stays on the panel and shows again at the next
// opening, unlike in FTPEMAIL.
void run_connection(const Panels& p, Host& h) {
    for (;;) {
        const std::uint16_t event = p.ip.show();
        // The open connection stays as it is; the next start uses these.
        if (event == pn::kIpSave) save_connection(p, h);
        if (ends(event, pn::kIpSave, pn::kIpCancel)) return;
    }
}

}  // namespace velxfr::settings
