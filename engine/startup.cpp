/*
 * Prepares a Session for one engine call. run_startup works through numbered steps whose order
 * matters: the current directory and the configuration must be known before the log paths are
 * built, and the configuration before file types are counted and names copied. Connecting comes
 * last, once settings, logs and the settings lock are in place. An unusable backup folder or a log
 * that cannot be created does not stop start-up.
 */
#include "engine/startup.h"

#include <algorithm>
#include <array>

#include "engine/connection.h"
#include "engine/settings_lock.h"
#include "shared/config_file.h"
#include "shared/logs.h"
#include "shared/settings/about_manual.h"
#include "velos/clock.h"
#include "velos/directories.h"
#include "velos/file_search.h"

namespace velxfr::engine {

clock::Values clock_now() {
    const velos::LocalTime t = velos::now();
    return clock::make_values({t.year, t.month, t.day, t.hour, t.minute});
}

void read_clock(Session& s) {
    s.clock = clock_now();
}

namespace {

inline constexpr std::string_view kBackupFolderInvalid =
    "Results Data Backup Folder Invalid... Backup has been turned OFF!\r\n\r\n"
    "(Click \"File Settings\" and then \"Backup Settings\" on Menu Bar to select path)";

void read_configuration(Session& s) {
    const config::LoadResult loaded = config::read_config(s.config_file, s.config);
    s.config_readable = loaded.status != config::LoadStatus::unreadable;
    // Runs on whatever the read left in the record, and before the copy into the panels, so the
    // working settings start from normalised values.
    config::normalise(s.config);
    // A damaged file was kept aside, or an unreadable one left alone; the
    // user must know the settings in use are the defaults.
    if (loaded.has_message()) s.show_error(loaded.message);
    load_working_settings(s);
    if (!settings::manual_available(s.setting(config::kManualPath))) s.main.disable(panels::kMainManual);
}

void check_backup_folder(Session& s) {
    if (!config::flag_on(s.config, config::kBackupFlag)) return;
    const FieldView folder = s.setting(config::kBackupFolder);
    // The folder as the writer and the restore use it: a folder typed on
    // FTPBACKP and left with Exit reaches VELXFR.CFG padded with blanks.
    if (!is_all_nul(folder) && velos::folder_searchable(settings::folder_text(folder))) return;
    // read_configuration has already copied the flag into the backup panel, so both copies are
    // turned off; changing the record alone would leave the working settings asking for backups.
    field_span(s.config, config::kBackupFlag)[0] = '0';
    s.backup.fields().set(panels::kBackupFlagField, "0");
    s.save_config();
    s.show_error(kBackupFolderInvalid);
}

}  // namespace

void open_logs(Session& s) {
    const FieldView folder = s.setting(config::kLogFolder);
    s.history_log = logs::history_log_path(folder, s.current_dir);
    s.csv_log = logs::csv_log_path(folder, s.current_dir);
    // A log that cannot be made (a missing log folder) is simply not written.
    (void)logs::create_logs_if_missing(s.history_log, s.csv_log);
}

// Sets to 0 the type of an entry that is out of range or repeats an earlier one. With a count of
// 3, the types 2, 5, 2 become 2, 0, 0. Entries beyond the count are left alone.
void clean_call_record(callrec::Span record, int file_type_count) noexcept {
    const int last = std::clamp(file_type_count, 0, callrec::kEntryCount);
    for (int k = 1; k <= last; ++k) {
        const std::int16_t type = callrec::entry_type(record, k);
        bool drop = type < 0 || type > file_type_count;
        // Type 0 is exempt because unused entries may repeat. Looking only at earlier entries lets
        // the first of two equal types survive.
        for (int j = 1; j < k && !drop && type != 0; ++j) drop = callrec::entry_type(record, j) == type;
        if (drop) callrec::set_entry_type(record, k, 0);
    }
}

void build_name_tables(Session& s) {
    for (int type = 1; type <= config::kMaxFileTypes; ++type) {
        const auto t = static_cast<std::size_t>(type);
        copy_field(s.upload_names[t], s.setting(config::spec_field(type, config::kUploadName)));
        copy_field(s.download_names[t], s.setting(config::spec_field(type, config::kDownloadName)));
    }
}

void load_working_settings(Session& s) {
    settings::load_from_record(s.settings_panels(), s.config);
}

void store_provider_id(Session& s) {
    std::array<char, 8> id{};
    copy_field(id, field_view(s.call, callrec::kProviderId));
    // Step 3 turned the caller's blanks into NULs. This local copy turns them back, so the
    // comparison sees the same padding as the stored field and the caller's record keeps its NULs.
    nul_to_blanks(id);
    const FieldSpan stored = field_span(s.config, config::kProviderId);
    // An unchanged id returns here, which spares a rewrite of the configuration file on every
    // call.
    if (std::equal(id.begin(), id.end(), stored.begin(), stored.end())) return;
    copy_field(stored, id);
    s.save_config();
}

void run_startup(Session& s) {
    // 1
    s.main.fields().set(panels::kMainPictureField, panels::kPicture);
    s.clear_summary();
    s.set_overall(0);
    // 2
    s.current_dir = velos::current_directory();
    // 3
    blanks_to_nul(field_span(s.call, callrec::kProviderId));
    // 4
    read_clock(s);
    // 5
    read_configuration(s);
    // 6
    open_logs(s);
    // 7
    s.file_type_count = config::file_type_count(s.config);
    // 8
    clean_call_record(s.call, s.file_type_count);
    // 9
    build_name_tables(s);
    // 10
    store_provider_id(s);
    // 11
    check_backup_folder(s);
    // 12
    copy_field(s.logon.fields().bytes(panels::kLogonUserField), s.setting(config::kUserId));
    // 13
    apply_settings_lock(s);
    // 14
    s.windows_dir = velos::windows_directory();
    s.temp_dir = velos::temp_directory();
    // 15
    connect_at_startup(s);
}

}  // namespace velxfr::engine
