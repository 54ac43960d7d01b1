// The engine's own panels: the main panel FTPSCRN, the connecting notice
// CONNMSG, the logon panel FTPLOGON and the password change panel CHGPSWD.
// The panels it shares with the other deliverables are in shared/panels/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/panels/message_styles.h"
#include "velpanels/definition.h"
#include "velpanels/gs.h"

namespace velxfr::panels {

// ---- FTPSCRN ----------------------------------------------------------------

inline constexpr int kMainSummaryField = 1;
inline constexpr int kMainPictureField = 2;
inline constexpr int kMainTitleField = 3;
inline constexpr int kMainStatusField = 4;
// An append to the summary stops at 4999 characters, one short of this width, and the rest of the
// text is dropped without notice.
inline constexpr std::size_t kSummaryWidth = 5000;
inline constexpr std::size_t kTitleWidth = 50;
inline constexpr std::size_t kStatusWidth = 20;

// These codes are a separate series from the field numbers above, so kMainOk and kMainSummaryField
// can both be 1. A code identifies a control only within its own panel: 3 is File Settings here
// but Cancel in CHGPSWD. Compare a returned code only with the constants of the panel that
// returned it.
inline constexpr std::uint16_t kMainOk = 1;
inline constexpr std::uint16_t kMainExit = 2;
inline constexpr std::uint16_t kMainFileSettings = 3;
inline constexpr std::uint16_t kMainConnect = 5;
inline constexpr std::uint16_t kMainViewLog = 7;
inline constexpr std::uint16_t kMainClearLog = 8;
inline constexpr std::uint16_t kMainViewBackups = 9;
inline constexpr std::uint16_t kMainAbout = 11;
inline constexpr std::uint16_t kMainServerView = 12;
inline constexpr std::uint16_t kMainManual = 13;
// Switches the settings lock. No visible control returns it: support staff
// press the key sequence below while FTPSCRN has the focus.
inline constexpr std::uint16_t kMainToggleSettingsLock = 77;
inline constexpr std::string_view kToggleSettingsLockKeys = "Ctrl+Shift+F12";

inline constexpr std::string_view kPicture = "TRANSFER.GIF";
inline constexpr std::string_view kStatusConnected = "Connected";
// Both status texts must fit kStatusWidth; this one, the longer, takes 12 of the 20 characters.
inline constexpr std::string_view kStatusDisconnected = "DisConnected";
inline constexpr gs::ColourPair kConnectedColours{gs::colour::green, gs::colour::standard};
inline constexpr gs::ColourPair kDisconnectedColours{gs::colour::red, gs::colour::standard};

// The grid has three columns. Row 1 holds the picture and the title across columns 2 and 3, row 2
// the summary across all three, and row 3 the status and the two buttons. The order of the menu
// lines matters: an item with a trailing 1 belongs to the menu named before it, so View Log and
// Clear Log must stay directly after Transaction History.
inline constexpr gs::Control kFtpScrnControls[] = {
    gs::picture(kMainPictureField, 25, 1, 1),
    gs::label_field(kMainTitleField, static_cast<int>(kTitleWidth), 1, 2).span(2),
    gs::text_view(kMainSummaryField, static_cast<int>(kSummaryWidth), 2, 1).span(3).tall(20),
    gs::label_field(kMainStatusField, static_cast<int>(kStatusWidth), 3, 1),
    gs::button("&Ok", kMainOk, 3, 2),
    gs::button("&Exit", kMainExit, 3, 3),
    gs::menu_item("&Connect", kMainConnect),
    gs::menu_item("&File Settings", kMainFileSettings).help("Change File locations for your Agency"),
    gs::menu("&Transaction History"),
    gs::menu_item("View Log", kMainViewLog, 1),
    gs::menu_item("Clear Log", kMainClearLog, 1),
    gs::menu_item("&View Result Backups", kMainViewBackups),
    gs::menu_item("&FTP Server View/Delete", kMainServerView),
    gs::menu("&Help"),
    gs::menu_item("&Ftp Manual for System", kMainManual, 1),
    gs::menu_item("&About", kMainAbout, 1),
    gs::shortcut(kToggleSettingsLockKeys, kMainToggleSettingsLock),
};
inline constexpr gs::PanelDef kFtpScrn{"FTPSCRN", "VEL FTP Connectivity", kFtpScrnControls, gs::WindowKind::main};
// The check runs at compile time, so a definition it objects to stops the build instead of showing
// up when the panel is opened.
static_assert(gs::check(kFtpScrn).empty());

// One of the two titles goes with each direction of transfer. They take 28 and 33 characters, and
// a replacement has to stay within kTitleWidth, 50.
inline constexpr std::string_view kTitleSend = "Transfer Data to VEL via FTP";
inline constexpr std::string_view kTitleReceive = "Transfer Results from VEL via FTP";

// ---- CONNMSG ----------------------------------------------------------------

inline constexpr gs::Control kConnMsgControls[] = {
    gs::label("Connecting to FTP Server -   Please Wait...", 1, 1),
};
// The notice has no button and returns no code, so the user cannot answer it; the code that shows
// it must also take it away.
inline constexpr gs::PanelDef kConnMsg{"CONNMSG", "Connecting...", kConnMsgControls};
static_assert(gs::check(kConnMsg).empty());

// ---- FTPLOGON ---------------------------------------------------------------

inline constexpr int kLogonUserField = 1;
inline constexpr int kLogonPasswordField = 2;
inline constexpr int kLogonChangeField = 3;
inline constexpr std::uint16_t kLogonOk = 1;
inline constexpr std::uint16_t kLogonCancel = 2;
// The three password fields of FTPLOGON and CHGPSWD share this text. Its limits are written out
// again as the 6 in min_length and the field width of 8, so a changed limit has to be changed in
// all of these places.
inline constexpr std::string_view kPasswordRefusal = "Password must be at least 6 characters but no more than 8!";

// Only Ok carries checks_fields, so a password of five characters is refused there while Cancel
// still lets the user leave with the field empty or too short.
inline constexpr gs::Control kFtpLogonControls[] = {
    gs::label("FTP User ID:", 1, 1),
    gs::text_field(kLogonUserField, 8, 1, 2),
    gs::label("Password:", 2, 1),
    gs::password_field(kLogonPasswordField, 8, 2, 2).min_length(6, kPasswordRefusal, "Error"),
    gs::check_box("Change Password", kLogonChangeField, 3, 2),
    gs::button("&Ok", kLogonOk, 4, 1).checks_fields(),
    gs::button("&Cancel", kLogonCancel, 4, 2),
};
inline constexpr gs::PanelDef kFtpLogon{"FTPLOGON", "Login", kFtpLogonControls};
static_assert(gs::check(kFtpLogon).empty());

// ---- CHGPSWD ----------------------------------------------------------------

inline constexpr int kNewPasswordField = 1;
inline constexpr int kNewPasswordAgainField = 2;
inline constexpr std::uint16_t kChangeOk = 1;
// Cancel is 3 here but 2 in FTPLOGON, so the logon panel's constant cannot stand in for this one.
inline constexpr std::uint16_t kChangeCancel = 3;

// The definition tests each entry for its length alone. Whether the two passwords agree is no part
// of it, so passing the Ok check does not mean that they match.
inline constexpr gs::Control kChgPswdControls[] = {
    gs::label("Enter New Password:", 1, 1),
    gs::password_field(kNewPasswordField, 8, 1, 2).min_length(6, kPasswordRefusal, "Error"),
    gs::label("Re-enter New Password:", 2, 1),
    gs::password_field(kNewPasswordAgainField, 8, 2, 2).min_length(6, kPasswordRefusal, "Error"),
    gs::button("&Ok", kChangeOk, 3, 1).checks_fields(),
    gs::button("&Cancel", kChangeCancel, 3, 2),
};
inline constexpr gs::PanelDef kChgPswd{"CHGPSWD", "Change Password", kChgPswdControls};
static_assert(gs::check(kChgPswd).empty());

}  // namespace velxfr::panels
