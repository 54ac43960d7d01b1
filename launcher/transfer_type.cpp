/*
 * Keeps the type check boxes in step with the chosen kind of transfer. The selected list row gives
 * a mode, and the mode together with the server file names in the specs panel decides which boxes
 * are protected. A change of row also clears colours and old results, while newly saved settings
 * refresh just captions and protection.
 */
#include "launcher/launcher.h"

namespace velxfr::launcher {

namespace {

bool type_defined(const Launcher& l, int type) {
    return !is_all_nul(field_view(l.config, config::description_field(type)));
}

// A server file name of blanks (or never set, all NUL) names nothing to
// send or fetch.
bool server_name_empty(Launcher& l, int type, int nth) {
    // Type 6 keeps its download server name in a field of its own, outside the regular numbering.
    const int field = type == 6 && nth == panels::kSpecsDownloadServer ? panels::kSpecsType6DownloadServer
                                                                       : panels::specs_field(type, nth);
    return text_trimmed(l.specs.fields().bytes(field)).empty();
}

// True means the box can't be ticked. With no row chosen the mode is '0' and every defined type
// stays open.
bool protected_for(Launcher& l, char mode, int type) {
    switch (mode) {
        case callrec::kModeSend:
            return type == 6 || server_name_empty(l, type, panels::kSpecsUploadServer);
        case callrec::kModeReceive:
            return server_name_empty(l, type, panels::kSpecsDownloadServer);
        case callrec::kModeReceiveAll:
            return true;
        default:
            return false;
    }
}

}  // namespace

char selected_mode(Launcher& l) {
    switch (l.main.lists().selected_row(kTransferTypeList)) {
        case kRowSend:
            return callrec::kModeSend;
        case kRowReceiveSelected:
            return callrec::kModeReceive;
        case kRowReceiveAll:
            return callrec::kModeReceiveAll;
        default:
            return '0';
    }
}

void clear_results(Launcher& l) {
    l.main.control().clear_message();
    for (int type = 1; type <= config::kMaxFileTypes; ++type) {
        l.main.fields().set(result_line_field(type), "");
        l.main.set_colours(result_line_field(type), kNormalColours);
    }
}

void protect_types_for_mode(Launcher& l) {
    const char mode = selected_mode(l);
    for (int type = 1; type <= config::kMaxFileTypes; ++type) {
        // Undefined types stay as set_captions left them, protected; without this, mode '0' would
        // open them.
        if (!type_defined(l, type)) continue;
        // Protection leaves the box's value alone: a box ticked before still counts.
        l.main.protect(check_box_field(type), protected_for(l, mode, type));
    }
}

void transfer_type_changed(Launcher& l) {
    for (int type = 1; type <= config::kMaxFileTypes; ++type)
        if (type_defined(l, type)) l.main.set_colours(check_box_field(type), kNormalColours);
    protect_types_for_mode(l);
    clear_results(l);
}

// The order matters: set_captions unprotects every defined type, so the mode's protection has to
// be applied afterwards.
void show_saved_settings(Launcher& l) {
    set_captions(l);
    protect_types_for_mode(l);
}

}  // namespace velxfr::launcher
