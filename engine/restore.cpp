#include "engine/restore.h"

#include "engine/result_backup.h"

#include <array>

#include "shared/logs.h"
#include "shared/result_codes.h"
#include "velencode.h"
#include "velos/path.h"

namespace velxfr::engine {
namespace {

std::string_view download_name(Session& s, int type) {
    return text_to_blank(s.spec_setting(config::spec_field(type, config::kDownloadName)));
}

// A restore's line goes into the summary text; after Done that text has
// already gone to the history log, so the line goes there on its own.
void report(Session& s, const std::string& line) {
    s.append_summary(line);
    if (s.transfer_done) (void)logs::append_bytes(s.history_log, line + "\r\n");  // an unwritable log is not reported
}

// Why the decoder left the target as it was, in the user's words.
std::string restore_failure(std::int32_t outcome, std::string_view folder, const std::string& target) {
    switch (outcome) {
        case VELENCODE_NO_SPACE:
            return "not enough free disk space in " + std::string(folder);
        case VELENCODE_WRITE_FAILED:
            return target + " could not be written";
        default:
            return "damaged or not a result backup";
    }
}

void decode_into_entry(Session& s, int entry, int type, const std::string& backup_path) {
    const std::string target = settings::download_pc_path(s.specs, type);
    const std::string name(download_name(s, type));
    if (target.empty()) {
        report(s, "No Download PC Folder is set for " + name + " - Restore Aborted!\r\n");
        return;
    }
    // A damaged or foreign backup is refused whole by the decoder, as is one
    // the disk has no room for, and the target stays as it was; the type is
    // then not restored.
    const std::int32_t outcome = velencode_restore_file(backup_path.c_str(), target.c_str());
    if (outcome != VELENCODE_DONE) {
        report(s, "Backup file could not be restored (" +
                      restore_failure(
                          outcome,
                          settings::folder_text(s.spec_setting(config::spec_field(type, config::kDownloadFolder))),
                          target) +
                      ") - " + name + " left unchanged!\r\n");
        return;
    }
    callrec::set_entry_type(s.call, entry, static_cast<std::int16_t>(type));
    callrec::set_entry_result(s.call, entry, result::kRestored);
    report(s, "Extracted " + name + " file for Update...\r\n");
}

}  // namespace

std::string_view restore_base_name(FieldView download_name) noexcept {
    const std::string_view name(download_name.data(), download_name.size());
    return name.substr(0, name.find('.'));
}

int restore_type_of(Session& s, std::string_view backup_path) noexcept {
    for (int type = 1; type <= config::kMaxFileTypes; ++type) {
        const std::string_view base =
            restore_base_name(s.spec_setting(config::spec_field(type, config::kDownloadName)));
        // A name that starts with "." has no base and would match any path.
        if (!base.empty() && backup_path.find(base) != std::string_view::npos) return type;
    }
    return 0;
}

void restore_backup_file(Session& s, const std::string& backup_path) {
    const int type = restore_type_of(s, backup_path);
    if (type == 0) return;
    // Looked for first: an unused entry before the received one must not
    // let the backup overwrite what this call has just received.
    for (int k = 1; k <= s.entries_in_use(); ++k) {
        if (callrec::entry_type(s.call, k) == type && callrec::entry_result(s.call, k) == result::kDone) {
            s.main.set_message(kRestoreAbortedText, panels::kStyleWarningOk);
            return;
        }
    }
    for (int k = 1; k <= s.entries_in_use(); ++k) {
        const std::int16_t entry_type = callrec::entry_type(s.call, k);
        if (entry_type == type || entry_type == 0) {
            decode_into_entry(s, k, type, backup_path);
            return;
        }
    }
}

void restore_result_backup(Session& s) {
    const std::string folder(backup_folder(s));
    const std::string initial_name = velos::join(folder, kRestoreFilterPattern);
    const std::array<gs::FileFilter, 1> filters{{{kRestoreFilterText, kRestoreFilterPattern}}};
    gs::FileDialogRequest request;
    request.owner = s.main.window();
    request.title = kRestoreTitle;
    request.filters = filters;
    request.initial_name = initial_name;
    request.initial_folder = folder;
    const gs::DialogResult chosen = gs::open_file(request);
    // The whole path: a cut one would name another file.
    if (chosen.status == gs::DialogStatus::chosen && !chosen.path.empty()) restore_backup_file(s, chosen.path);
}

}  // namespace velxfr::engine
