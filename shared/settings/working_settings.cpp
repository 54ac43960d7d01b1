/*
 * Fills the settings panels from the configuration record and reads the file settings back out of
 * FTPSPECS. load_from_record must run before the other functions can give the stored values. After
 * that spec_setting finds a record field inside the panel's bytes, and the path functions build on
 * it, so they follow an edit at once, saved or not.
 */
#include "shared/settings/working_settings.h"

#include "velos/path.h"

namespace velxfr::settings {

// Replaces whatever the panels held, including edits that were never saved.
void load_from_record(const Panels& p, config::View record) {
    copy_field(p.types.field_bytes(), field_view(record, config::kDescriptions));
    copy_field(p.specs.field_bytes(), field_view(record, kSpecsBlock));

    const gs::FieldArea backup = p.backup.fields();
    copy_field(backup.bytes(panels::kBackupFlagField), field_view(record, config::kBackupFlag));
    copy_field(backup.bytes(panels::kBackupFolderField), field_view(record, config::kBackupFolder));

    const gs::FieldArea logfile = p.logfile.fields();
    copy_field(logfile.bytes(panels::kLogFolderField), field_view(record, config::kLogFolder));
    copy_field(logfile.bytes(panels::kDisableClearField), field_view(record, config::kDisableClear));

    const gs::FieldArea email = p.email.fields();
    copy_field(email.bytes(panels::kEmailPrimaryField), field_view(record, config::kPrimaryEmail));
    copy_field(email.bytes(panels::kEmailSecondaryField), field_view(record, config::kSecondaryEmail));

    const gs::FieldArea ip = p.ip.fields();
    copy_field(ip.bytes(panels::kIpHostField), field_view(record, config::kHostName));
    copy_field(ip.bytes(panels::kIpPortField), field_view(record, config::kPort));
    copy_field(ip.bytes(panels::kIpSslField), field_view(record, config::kSslFlag));
}

FieldView spec_setting(gs::Panel& specs, Field record_field) noexcept {
    return field_view(specs.field_bytes(), in_specs_block(record_field));
}

FieldSpan spec_setting_span(gs::Panel& specs, Field record_field) noexcept {
    return field_span(specs.field_bytes(), in_specs_block(record_field));
}

// Copes with a folder before and after a Save: "/new/results" followed by 88 blanks or by 88 NULs
// gives the same 12 characters. Blanks inside the path stay.
std::string_view folder_text(FieldView folder) noexcept {
    std::string_view text = text_to_nul(folder);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

namespace {

std::string pc_path(gs::Panel& specs, int type, Field folder, Field name) {
    const std::string_view dir = folder_text(spec_setting(specs, config::spec_field(type, folder)));
    // A name ends at its first blank, while a folder may contain some.
    const std::string_view file = text_to_blank(spec_setting(specs, config::spec_field(type, name)));
    return dir.empty() || file.empty() ? std::string() : velos::join(dir, file);
}

}  // namespace

std::string upload_pc_path(gs::Panel& specs, int type) {
    return pc_path(specs, type, config::kUploadFolder, config::kUploadName);
}

std::string download_pc_path(gs::Panel& specs, int type) {
    return pc_path(specs, type, config::kDownloadFolder, config::kDownloadName);
}

void trailing_blanks_to_nul(FieldSpan field) noexcept {
    // Works back from the end and stops at the first other character, so inner blanks stay. A
    // field already ending in NUL is left as it is.
    for (auto it = field.rbegin(); it != field.rend() && *it == ' '; ++it) *it = '\0';
}

}  // namespace velxfr::settings
