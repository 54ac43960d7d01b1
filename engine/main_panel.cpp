/*
 * Runs the main panel as a loop that shows it, takes one event, acts on it and shows it again
 * until the user leaves. What differs between sending and receiving comes in through the Driver,
 * whose empty callbacks are skipped. The session's logged_on and transfer_done decide what Ok and
 * Connect may do, and message_refresh asks for the status and summary to be renewed before the
 * next show. The loop does not call prepare_main_panel, so the title and the backups item have to
 * be set separately.
 */
#include "engine/main_panel.h"

#include <cstdint>
#include <string>

#include "engine/about_help.h"
#include "engine/logon.h"
#include "engine/logs_tool.h"
#include "engine/settings_lock.h"
#include "engine/settings_panels_flow.h"
#include "velos/module.h"

namespace velxfr::engine {
namespace {

using SrvlistEntry = void(std::int32_t* client_handle);

inline constexpr std::string_view kServerViewMissing =
    "FTP Server View/Delete is not available:\r\nthe SRVLIST module cannot be loaded.";

// The driver's header comes before the logon notice and is left out once the transfer is done.
// Clearing the flag at the end gives one refresh for each request; otherwise every show would
// append the texts again.
void refresh_messages(Session& s, const Driver& driver) {
    show_connection_status(s);
    if (s.logged_on) {
        if (!s.transfer_done && driver.append_header) driver.append_header(s);
        add_logon_notice(s);
    } else {
        s.main.disable(panels::kMainOk);
        s.append_summary(kLogonRequiredText);
    }
    s.message_refresh = false;
}

}  // namespace

void show_connection_status(Session& s) {
    const bool on = s.logged_on;
    s.main.fields().set(panels::kMainStatusField, on ? panels::kStatusConnected : panels::kStatusDisconnected);
    s.main.set_colours(panels::kMainStatusField, on ? panels::kConnectedColours : panels::kDisconnectedColours);
}

void prepare_main_panel(Session& s, const Driver& driver) {
    s.main.fields().set(panels::kMainTitleField, driver.title);
    // The result backups belong to the receive modes.
    s.main.disable(panels::kMainViewBackups, driver.view_backups == nullptr);
}

void run_server_view(Session& s) {
    velos::Module srvlist;
    const velos::Status loaded = srvlist.load("SRVLIST");
    // Two failures end in the same message: the module does not load, or it loads without the
    // entry. Only the first has a load status worth adding to the text.
    auto* entry = loaded.ok() ? srvlist.entry<SrvlistEntry>("SRVLIST") : nullptr;
    if (entry == nullptr) {
        s.show_error(std::string(kServerViewMissing) + (loaded.ok() ? std::string() : "\r\n\r\n" + loaded.text()));
        return;
    }
    // SRVLIST gets the address of a copy, so whatever it writes there leaves the session's own
    // handle unchanged.
    std::int32_t handle = s.handle;
    entry(&handle);
}

void run_main_panel(Session& s, const Driver& driver) {
    s.clear_summary();
    // Forces a refresh on the first pass, which fills the summary just cleared.
    s.message_refresh = true;
    for (;;) {
        if (s.message_refresh) refresh_messages(s, driver);
        const std::uint16_t event = s.main.show();
        // Tested ahead of the switch, where a break would leave only the switch and not the loop.
        if (event == panels::kMainExit || gs::is_close_event(event)) break;
        switch (event) {
            case panels::kMainOk:
                // Checked again here and not left to the disabled item: a second Ok after the
                // transaction does nothing.
                if (s.logged_on && !s.transfer_done && driver.transaction) driver.transaction(s);
                break;
            case panels::kMainConnect:
                // After the transaction the session's work is done.
                if (!s.transfer_done) run_connect_item(s);
                break;
            case panels::kMainViewLog:
                view_log(s);
                break;
            case panels::kMainClearLog:
                clear_log(s);
                break;
            case panels::kMainViewBackups:
                if (driver.view_backups) driver.view_backups(s);
                break;
            case panels::kMainServerView:
                run_server_view(s);
                break;
            case panels::kMainFileSettings:
                if (!s.main.control().is_disabled(panels::kFtpScrn, event)) run_file_settings(s);
                break;
            case panels::kMainAbout:
                show_about(s);
                break;
            case panels::kMainManual:
                if (!s.main.control().is_disabled(panels::kFtpScrn, event)) open_manual(s);
                break;
            case panels::kMainToggleSettingsLock:
                toggle_settings_lock(s);
                break;
            default:
                break;
        }
    }
    s.main.close();
}

}  // namespace velxfr::engine
