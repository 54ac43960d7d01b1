// The logon: FTPLOGON and its loop, the password change on CHGPSWD (sent
// through the logon itself as old/new/new), the server's refusals mapped to
// messages, result codes and what the next attempt looks like, and the
// Connect menu item of the main panel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/session.h"

namespace velxfr::engine {

inline constexpr std::string_view kPasswordsDifferText = "Passwords do not match!\r\n\r\nTry Again...";
inline constexpr std::string_view kAlreadyConnectedText =
    "You are already connected...\r\n\r\nDo you want to disconnect?";
// A value the server would read as the end of the command (or that would be
// cut short on its way) is never sent.
inline constexpr std::string_view kUserIdUnusableText =
    "The FTP User ID holds a line break or a NUL character,\r\n"
    "which cannot be sent to VEL.\r\n\r\nPlease type the User ID again.";
inline constexpr std::string_view kPasswordUnusableText =
    "The Password holds a line break or a NUL character,\r\n"
    "which cannot be sent to VEL.\r\n\r\nPlease type the Password again.";

inline constexpr gs::ColourPair kNormalColours = gs::kStandardColours;
inline constexpr gs::ColourPair kAlertColours{gs::colour::white, gs::colour::red};

// What a refused logon tells the user and changes for the next attempt.
struct Refusal {
    std::optional<std::int32_t> result;  // the overall result code; none leaves it as it is
    std::string message;                 // for FTPERROR: the reply itself unless a code was found
    bool alert_user = false;
    bool alert_password = false;
    int focus = 0;                       // field to give the focus to; 0 leaves it
    bool change_password = false;        // tick the box and open CHGPSWD at once
    bool disable_change_cancel = false;  // the change cannot be put off
};

// Looks for each errno code the server names in `reply`; when several are
// found, the last in the table decides the code and the message, and every
// one found adds its effect on the panel.
[[nodiscard]] Refusal classify_refusal(std::string_view reply);

// The user ID string: every blank of the field becomes a NUL (in the field
// itself, which is what a successful logon stores), sent up to the first NUL.
[[nodiscard]] std::string user_id_string(std::span<char> user_field);

// The password field up to its first blank.
[[nodiscard]] std::string password_string(FieldView password_field);

// old/new/new, each up to its first blank: the server takes it as a request
// to change the password. `again` goes in the middle, `first` last.
[[nodiscard]] std::string change_password_string(FieldView old_password, FieldView first, FieldView again);

// True when a field holds CR, LF or NUL before its trailing padding (blanks
// and NULs): such a value would end or cut the FTP command it goes in.
[[nodiscard]] bool holds_command_break(FieldView field) noexcept;

// The password change: CHGPSWD until the user settles it. Returns the
// password string to send: old/new/new after Ok with two equal new
// passwords, the plain password after Cancel or a closed window. Nothing
// when the window is closed while Cancel is disabled: the old password is
// known not to work, so the user is giving up the logon.
[[nodiscard]] std::optional<std::string> run_password_change(Session& s, const std::string& plain);

// The logon loop; returns when the user is logged on or has given up.
// Cancel without a logon sets -5. Closing the window ends the loop like
// Cancel, but leaves a failure the user has just been shown (a refusal
// code, mismatched new passwords) as the call's result.
void run_logon(Session& s);

// The main panel's Connect item: logged on, ask whether to disconnect and,
// on Yes, log on again on a fresh connection; not logged on, log on (on a
// fresh connection when the old one was lost).
void run_connect_item(Session& s);

// After a lost connection: the logon, whose attempts connect again with the
// first connection's arguments; FTPSCRN then shows the new status.
void log_on_again(Session& s);

// Appends, once, what the last logon had to tell the user (a changed
// password) to the summary text.
void add_logon_notice(Session& s);

// Before a pass repeats the failed transfers: after a lost connection that
// needs a fresh connection and a new logon first, as Connect gives. False
// when the user is still not logged on afterwards (the call stays at -1 and
// the failed entries stay failed).
bool ready_to_transfer_again(Session& s);

}  // namespace velxfr::engine
