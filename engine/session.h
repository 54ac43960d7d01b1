// Everything one engine call knows. The entry builds one Session on its
// stack and hands it to start-up, the dispatch and the end of the call; no
// state lives anywhere else, so every call starts afresh.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/engine_panels.h"
#include "shared/call_record.h"
#include "shared/clock_values.h"
#include "shared/config_record.h"
#include "shared/panels/about_panel.h"
#include "shared/panels/ftperror.h"
#include "shared/panels/settings_panels.h"
#include "shared/settings/working_settings.h"
#include "shared/status_record.h"
#include "velftp.h"
#include "velos/module.h"
#include "velos/secret.h"
#include "velpanels/areas.h"

namespace velxfr::engine {

inline constexpr std::size_t kPcNameWidth = 20;
using PcName = std::array<char, kPcNameWidth>;

// What the library's connect operation was given: Connect opens a fresh
// connection with exactly these.
struct ConnectArgs {
    std::string host;
    std::int32_t port = 0;
    std::int32_t options = 0;
};

struct Session {
    explicit Session(callrec::Span record);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // The passwords the logon panels kept go with the call.
    ~Session();

    // The caller's engine call record, updated in place.
    callrec::Span call;

    // The configuration record in memory and the file it came from.
    config::Record config{};
    std::string config_file{config::kFileName};

    bool connected = false;
    bool logged_on = false;
    bool message_refresh = true;
    bool transfer_done = false;
    bool settings_lock = true;
    bool ftp_initialised = false;
    // The server went away (a time-out, a closed connection) after the
    // connection test: nothing can be sent until a fresh connection.
    bool connection_lost = false;
    // Set when the server asks for a new password: the next logon attempt
    // opens the password change without waiting on the logon panel.
    bool password_retry = false;
    // From the first logon panel on, the panels may hold a password (kept
    // for Connect, which logs on again): no core dump until the call ends.
    std::optional<velos::NotDumpable> holding_password;
    // A line for the summary text that a logon had to tell ("Password
    // changed for USER."), added once the main panel's text is set up.
    std::string logon_notice;
    velftp_handle handle = 0;
    ConnectArgs connect_args;

    // The record the transfer status callback receives with every event;
    // the transfers fill it, the show flag stays '1'.
    std::array<char, status::kSize> status_record{};
    // XFRGAUGE, once a logon has bound it; kept until the call ends, since
    // the FTP library holds its entry.
    velos::Module gauge;

    int file_type_count = 0;
    // Entries 1 to this number take part in the call: the file type count,
    // never more than the record holds.
    [[nodiscard]] int entries_in_use() const noexcept { return std::min(file_type_count, callrec::kEntryCount); }
    // Upload and download PC file names of types 1 to 6 (index 0 unused),
    // as the logs show them.
    std::array<PcName, 7> upload_names{};
    std::array<PcName, 7> download_names{};

    std::string history_log;
    std::string csv_log;
    std::string current_dir;
    std::string windows_dir;
    std::string temp_dir;

    clock::Values clock;

    // Panels: control blocks and field areas. The settings panels' fields
    // hold the working settings of the call.
    gs::Panel main{panels::kFtpScrn};
    gs::Panel error{panels::kFtpError};
    gs::Panel connecting{panels::kConnMsg};
    gs::Panel logon{panels::kFtpLogon};
    gs::Panel change{panels::kChgPswd};
    gs::Panel specs{panels::kFtpSpecs};
    gs::Panel types{panels::kFtpTypes};
    gs::Panel backup{panels::kFtpBackp};
    gs::Panel logfile{panels::kFtpLogp};
    gs::Panel ip{panels::kFtpIp};
    gs::Panel email{panels::kFtpEmail};
    gs::Panel about{panels::kFtpAbout};

    // The settings panels, whose fields are the working settings: the
    // transfers read them, and only a Save copies them into `config`, which
    // stays what VELXFR.CFG holds.
    [[nodiscard]] settings::Panels settings_panels() noexcept { return {specs, types, backup, logfile, email, ip}; }
    // Blanks the password fields of FTPLOGON and CHGPSWD, wiping their bytes.
    void wipe_passwords() noexcept;
    // A field of the file specification block (spec_field(type, ...),
    // kVerifyFiles, kVerifyModule) as the call uses it now.
    [[nodiscard]] FieldView spec_setting(Field f) noexcept { return settings::spec_setting(specs, f); }
    [[nodiscard]] FieldSpan spec_setting_span(Field f) noexcept { return settings::spec_setting_span(specs, f); }

    // A field of the configuration record in memory (what the file holds).
    [[nodiscard]] FieldView setting(Field f) const noexcept { return field_view(config, f); }

    [[nodiscard]] char mode() const noexcept { return callrec::mode(call); }
    void set_overall(std::int32_t code) noexcept { callrec::set_overall_result(call, code); }
    [[nodiscard]] std::int32_t overall() const noexcept { return callrec::overall_result(call); }

    // The summary text: FTPSCRN's 5000-character field, NUL-terminated
    // while there is room.
    [[nodiscard]] std::span<char> summary() { return main.fields().bytes(panels::kMainSummaryField); }
    [[nodiscard]] std::string_view summary_text();
    void clear_summary();
    // Appends as much of `text` as fits.
    void append_summary(std::string_view text);

    // FTPERROR with `message`; returns when the user has seen it.
    void show_error(std::string_view message);

    // A message box over the main panel; returns the reply's event.
    std::uint16_t ask_on_main(std::string_view text, std::string_view style,
                              gs::DefaultReply default_reply = gs::DefaultReply::first);

    // Rewrites VELXFR.CFG from the record in memory. The first failed save
    // of the call is shown in FTPERROR; the call goes on with the settings
    // it holds. A file that could not be read at start is never written.
    void save_config();
    bool config_readable = true;
    bool config_save_failure_shown = false;
};

}  // namespace velxfr::engine
