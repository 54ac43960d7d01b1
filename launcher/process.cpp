/*
 * Runs one transfer from the main form and shows how it went. process() resets the call record,
 * fills it with the mode and the ticked types, checks their local files or folders, saves the
 * settings and calls the engine. The engine's answer comes back in two places: result codes in the
 * same call record, which become lines and colours, and the config file, which is read again. The
 * reset has to come first, since it wipes the whole record.
 */
#include <string>

#include "launcher/launcher.h"
#include "shared/config_file.h"
#include "shared/result_codes.h"
#include "velos/file_ops.h"
#include "velos/file_search.h"
#include "velos/path.h"

namespace velxfr::launcher {

namespace {

std::string description(const Launcher& l, int type) {
    return std::string(settings::folder_text(field_view(l.config, config::description_field(type))));
}

int download_folder_field(int type) {
    // Type 6 keeps its folder in a field of its own, outside the numbering that specs_field works
    // out for the others.
    return type == 6 ? panels::kSpecsType6DownloadFolder : panels::specs_field(type, panels::kSpecsDownloadFolder);
}

void check_upload_file(Launcher& l, int type) {
    const gs::FieldArea specs = l.specs.fields();
    const std::string path =
        velos::join(settings::folder_text(specs.bytes(panels::specs_field(type, panels::kSpecsUploadFolder))),
                    text_to_blank(specs.bytes(panels::specs_field(type, panels::kSpecsUploadName))));
    if (velos::file_exists(path)) return;
    l.show_error(description(l, type) + " Upload File\r\n\r\n\"" + path + "\" was not Found!");
}

void check_download_folder(Launcher& l, int type) {
    const std::string folder(settings::folder_text(l.specs.fields().bytes(download_folder_field(type))));
    // Just the folder is tested: the file itself is what the transfer is to bring.
    if (velos::folder_searchable(folder)) return;
    l.show_error(description(l, type) + " Download File\r\n\r\nThe Path specified in \"Settings\"\r\n\"" + folder +
                 "\" does not exist!");
}

// Fills the entries with the ticked types in order and checks each one's
// local file or folder; every failure shows its own FTPERROR.
void fill_and_check_entries(Launcher& l, char mode) {
    int entry = 0;
    for (int type = 1; type <= config::kMaxFileTypes; ++type) {
        if (!l.main.fields().checked(check_box_field(type))) continue;
        // Entries are packed from 1 without gaps: with types 2 and 5 ticked, entry 1 holds 2 and
        // entry 2 holds 5.
        callrec::set_entry_type(l.call, ++entry, static_cast<std::int16_t>(type));
        // Types above 5 have no upload check, so type 6 has its download folder checked even when
        // sending.
        if (type <= 5 && mode == callrec::kModeSend)
            check_upload_file(l, type);
        else
            check_download_folder(l, type);
    }
}

void start_process(Launcher& l) {
    l.precheck_flag = false;
    // Zeroing wipes the types and results of the last run; the mode and provider are written after
    // it, or they would be lost.
    l.call.fill('\0');
    l.call[callrec::kMode.offset] = '0';
    for (int type = 1; type <= config::kMaxFileTypes; ++type) l.main.set_colours(check_box_field(type), kNormalColours);
    clear_results(l);
    copy_field(field_span(l.call, callrec::kProviderId), l.main.fields().bytes(kProviderIdField));
}

// The file must be written before the call: reload_after_call replaces the record with what the
// file holds, and unsaved form values would be lost.
void save_before_call(Launcher& l) {
    const gs::FieldArea f = l.main.fields();
    copy_field(field_span(l.config, config::kProviderId), f.bytes(kProviderIdField));
    copy_field(field_span(l.config, config::kPrimaryEmail), f.bytes(kPrimaryEmailField));
    copy_field(field_span(l.config, config::kSecondaryEmail), f.bytes(kSecondaryEmailField));
    const gs::FieldArea backup = l.backup.fields();
    copy_field(field_span(l.config, config::kBackupFlag), backup.bytes(panels::kBackupFlagField));
    copy_field(field_span(l.config, config::kBackupFolder), backup.bytes(panels::kBackupFolderField));
    l.save_config();
}

void reload_after_call(Launcher& l) {
    // The engine may have changed the record (e-mail addresses, the
    // transaction number); an unreadable file leaves the record in memory.
    config::Record fresh{};
    if (config::read_config_as_is(l.config_file, fresh) == config::PeekStatus::read) l.config = fresh;
    // Without this the form would keep the old addresses, and the next save_before_call would
    // write them over the engine's.
    const gs::FieldArea f = l.main.fields();
    copy_field(f.bytes(kPrimaryEmailField), field_view(l.config, config::kPrimaryEmail));
    copy_field(f.bytes(kSecondaryEmailField), field_view(l.config, config::kSecondaryEmail));
}

std::string_view overall_message(std::int32_t code, std::string_view otherwise) {
    switch (code) {
        case result::kSuccess:
            // Empty is a signal: show_outcome then clears the message line instead of setting a
            // notice.
            return {};
        case result::kSomeFailed:
            return kMessageSomeFailed;
        case result::kLogonCancelled:
            return kMessageLogonFailed;
        case result::kNoConnection:
            return kMessageNoConnection;
        default:
            return otherwise;
    }
}

void show_result_lines(Launcher& l, char mode) {
    for (int k = 1; k <= callrec::kEntryCount; ++k) {
        // The row follows the entry's type, not its place: entry 1 with type 3 writes to row 3. A
        // type outside the range is skipped.
        const std::int16_t type = callrec::entry_type(l.call, k);
        if (type < 1 || type > config::kMaxFileTypes) continue;
        if (mode == callrec::kModeSend && type == 6) continue;
        ResultLine line;
        if (!result_line_for(mode, callrec::entry_result(l.call, k), line)) continue;
        l.main.fields().set(result_line_field(type), line.text);
        const gs::ColourPair colours = line.alert ? kAlertColours : kNormalColours;
        l.main.set_colours(result_line_field(type), colours);
        l.main.set_colours(check_box_field(type), colours);
    }
}

void show_outcome(Launcher& l, char mode) {
    if (mode == '0') {
        l.main.set_notice(kMessageNoTransferType, 1);
        return;
    }
    const std::string_view message = overall_message(callrec::overall_result(l.call), kMessageError);
    show_result_lines(l, mode);
    if (message.empty())
        l.main.control().clear_message();
    else
        l.main.set_notice(message, 1);
}

}  // namespace

// Returns false, with `out` untouched, for a code that has no line; show_result_lines then leaves
// that row and its tick box alone.
bool result_line_for(char mode, std::int16_t r, ResultLine& out) {
    const bool sending = mode == callrec::kModeSend;
    switch (r) {
        case result::kDone:
            out = {kResultSent, false};
            return true;
        case result::kRestored:
            if (sending) return false;
            out = {kResultRestored, false};
            return true;
        case result::kTransferError:
            out = {kResultTransferError, true};
            return true;
        case result::kVerifyError:
            out = {kResultVerifyError, true};
            return true;
        case result::kMissing:
            out = {sending ? kResultFileNotFound : kResultNotYetAvailable, true};
            return true;
        default:
            return false;
    }
}

void process(Launcher& l) {
    // Comes before the server check, so old results are gone even when the run stops there.
    start_process(l);
    // A blank server is a new installation, not a failed connection.
    if (!server_set(l)) {
        l.show_error(kNoServerText);
        return;
    }
    const char mode = selected_mode(l);
    l.call[callrec::kMode.offset] = mode;
    fill_and_check_entries(l, mode);
    // Tested after the loop over the types, so the user sees each failure in one go before the run
    // stops.
    if (l.precheck_flag) return;
    save_before_call(l);
    std::string why;
    const bool called = l.call_engine(l.call, why);
    // Done even after a failed call, so that the record in memory follows the file whatever the
    // engine got to write.
    reload_after_call(l);
    if (!called) {
        l.show_error(why);
        return;
    }
    if (callrec::overall_result(l.call) == result::kNoConnection) {
        // The host or port may be what is wrong: the way to correct them opens.
        l.no_connection_seen = true;
        apply_settings_form(l);
    }
    show_outcome(l, mode);
}

}  // namespace velxfr::launcher
