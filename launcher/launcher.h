// XFRMENU, the program the user starts: CALLSCRN and its loop, the checks
// before a transfer, the engine called once per Process, the result lines,
// and the menu bar's tools. Everything one run knows lives in Launcher; the
// only state kept between runs is VELXFR.CFG.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "launcher/callscrn.h"
#include "shared/call_record.h"
#include "shared/config_record.h"
#include "shared/panels/about_panel.h"
#include "shared/panels/ftperror.h"
#include "shared/panels/settings_panels.h"
#include "shared/settings/working_settings.h"
#include "velpanels/areas.h"

namespace velxfr::launcher {

using CallRecord = std::array<char, callrec::kSize>;

// How a Process reaches the engine. The program binds VELXFR by its program
// name for each call (engine_binding.h); tests put a fake here. Returns false,
// with a text for the user, when the engine could not be called at all.
using EngineCall = std::function<bool(callrec::Span record, std::string& why)>;

struct Launcher {
    explicit Launcher(EngineCall engine, std::string config_file = std::string(config::kFileName));

    EngineCall call_engine;
    std::string config_file;
    // False when VELXFR.CFG was there but could not be read: the defaults in
    // memory must not replace it.
    bool config_readable = true;
    // This start wrote the default VELXFR.CFG: an import replaces it without
    // a question or a kept copy, as there are no settings to lose.
    bool config_is_fresh_default = false;

    std::string windows_dir;
    std::string current_dir;
    std::string history_log;
    bool precheck_flag = false;  // set whenever FTPERROR has been shown
    // A call of this run ended without a connection (-99): the server's
    // settings may be wrong, so Connection Settings opens for the rest of the run.
    bool no_connection_seen = false;
    // `velxfr --import PATH`: imported once the main window is set up.
    std::string import_on_start;

    CallRecord call{};
    config::Record config{};  // as last read: fields the launcher does not edit go back unchanged

    gs::Panel main{kCallScrn};
    gs::Panel error{panels::kFtpError};
    // The settings panels' field areas hold the working settings: loaded at
    // start, read by the checks of a Process, written only by their Saves.
    gs::Panel specs{panels::kFtpSpecs};
    gs::Panel types{panels::kFtpTypes};
    gs::Panel backup{panels::kFtpBackp};
    gs::Panel logfile{panels::kFtpLogp};
    gs::Panel email{panels::kFtpEmail};  // never reached from the launcher
    gs::Panel ip{panels::kFtpIp};        // never reached from the launcher
    gs::Panel about{panels::kFtpAbout};

    [[nodiscard]] settings::Panels settings_panels() { return {specs, types, backup, logfile, email, ip}; }

    void show_error(std::string_view message);
    // A message box over CALLSCRN; the reply.
    std::uint16_t ask(std::string_view text, std::string_view style,
                      gs::DefaultReply default_reply = gs::DefaultReply::first);
    void notice(std::string_view text, int notice_style);
    // A save that fails is shown in FTPERROR; the launcher carries on with
    // its record. False when nothing was written.
    bool save_config();
};

// ---- start-up (startup.cpp) -------------------------------------------------------
void start_up(Launcher& l);
// The configuration's settings into the panels' field areas.
void load_settings_panels(Launcher& l);
void rebuild_history_log_path(Launcher& l);
// Each type's caption from its description ("Not Available..." and protected
// without one).
void set_captions(Launcher& l);
// Everything start-up takes from the record in memory, again after an import.
void load_from_config(Launcher& l);
// The settings panels' launcher form, with Connection Settings open while no
// server is set or after a call found none.
void apply_settings_form(Launcher& l);
[[nodiscard]] bool server_set(const Launcher& l);

// ---- the main loop (launcher.cpp) -----------------------------------------------
// The whole run: NOMAIN, start-up, the loop, exit. The program's exit status.
int run_launcher(Launcher& l);
// Shows CALLSCRN until Exit or a window close; the caller has opened NOMAIN.
void run_main_loop(Launcher& l);
void exit_launcher(Launcher& l);

// ---- transfer type and Process (transfer_type.cpp, process.cpp) ------------------
void transfer_type_changed(Launcher& l);
// Protects the type boxes the selected Transfer Type cannot handle.
void protect_types_for_mode(Launcher& l);
// CALLSCRN as the settings now stand, after a settings panel saved: the
// captions and their boxes, without a restart. Result lines stay.
void show_saved_settings(Launcher& l);
// Blanks the message and the six result lines.
void clear_results(Launcher& l);
void process(Launcher& l);
// The mode the Transfer Type list stands for: '0' when nothing is selected.
[[nodiscard]] char selected_mode(Launcher& l);
// The result line and whether it is an alert, for result code r in a mode;
// nothing for a code that leaves the line as it is.
struct ResultLine {
    std::string_view text;
    bool alert = false;
};
[[nodiscard]] bool result_line_for(char mode, std::int16_t r, ResultLine& out);

// ---- the menu bar's tools (log_tools.cpp, backup_restore.cpp, help.cpp) ----------
void view_log(Launcher& l);
void clear_log(Launcher& l);
void restore_backup(Launcher& l);
// The path up to its first "_", else up to its first ".", then ".DAT".
[[nodiscard]] std::string proposed_target_name(std::string_view backup_path);
void open_manual(Launcher& l);
void show_about(Launcher& l);
// The settings panels in their launcher form.
void open_settings(Launcher& l);
void open_connection_settings(Launcher& l);

// ---- VEL's settings file (import_flow.cpp, settings_import.h) ---------------------
// Start-up: no VELXFR.CFG here yet, and the site folder holds one: it is copied in.
void copy_site_settings(Launcher& l);
// Settings, Import Settings File...: a file dialog, then import_from.
void import_settings(Launcher& l);
// Checks, shows what will change, asks before replacing VELXFR.CFG, imports.
// True when the settings were replaced.
bool import_from(Launcher& l, const std::string& path);

}  // namespace velxfr::launcher
