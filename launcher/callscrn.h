// CALLSCRN, the launcher's main panel: six file type check boxes with their
// captions and result lines, the Transfer Type list, the provider ID and the
// two e-mail addresses; Process and Exit; the menu bar of the log, backup,
// settings and help tools.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velpanels/definition.h"
#include "velpanels/gs.h"

namespace velxfr::launcher {

// ---- fields, in field-area order ----------------------------------------------

[[nodiscard]] constexpr int check_box_field(int type) {  // 1 character each, '1' ticked
    // Types run from 1 to 6 and take fields 1 to 6, so the type number is the field number.
    return type;
}
inline constexpr int kTransferTypeField = 7;  // the list's own field, 45 characters (not used)
inline constexpr int kProviderIdField = 8;
inline constexpr int kPrimaryEmailField = 9;
inline constexpr int kSecondaryEmailField = 10;
[[nodiscard]] constexpr int result_line_field(int type) {  // 50 characters each
    // Type 1 gives field 11 and type 6 gives field 16, directly after the secondary e-mail
    // address.
    return 10 + type;
}
[[nodiscard]] constexpr int caption_field(int type) {  // 30 characters each
    // Type 1 gives field 17 and type 6 gives field 22, the last field of the panel.
    return 16 + type;
}
// Six check boxes, the list, the provider ID, two addresses, six result lines and six captions; an
// assertion below compares this with the table.
inline constexpr int kFieldCount = 22;

inline constexpr std::size_t kResultLineWidth = 50;
inline constexpr std::size_t kCaptionWidth = 30;
inline constexpr std::size_t kTransferTypeWidth = 45;

// ---- the Transfer Type list ------------------------------------------------------

inline constexpr int kTransferTypeList = 1;
// Rows count from 1 while the array of texts below counts from 0, so row 1 has its text at index
// 0. Reordering the texts means changing these numbers too.
inline constexpr int kRowSend = 1;
inline constexpr int kRowReceiveSelected = 2;
inline constexpr int kRowReceiveAll = 3;
// The longest text has 43 characters and so fits the 45 of the list's column.
inline constexpr std::array<std::string_view, 3> kTransferTypeRows{
    "Send Selected Data Files to VEL",
    "Receive Selected Result Files from VEL",
    "Receive ALL available Result Files from VEL",
};

// ---- events ------------------------------------------------------------------------

inline constexpr std::uint16_t kEventProcess = 1;
inline constexpr std::uint16_t kEventSettings = 2;
inline constexpr std::uint16_t kEventViewLog = 5;
inline constexpr std::uint16_t kEventClearLog = 6;
inline constexpr std::uint16_t kEventBackups = 7;
inline constexpr std::uint16_t kEventAbout = 9;
inline constexpr std::uint16_t kEventExit = 10;
inline constexpr std::uint16_t kEventManual = 13;
inline constexpr std::uint16_t kEventImport = 20;
inline constexpr std::uint16_t kEventConnection = 21;
inline constexpr std::uint16_t kEventTransferType = 61529;

// ---- colours -------------------------------------------------------------------------

inline constexpr gs::ColourPair kNormalColours{};  // the panel's own
inline constexpr gs::ColourPair kAlertColours{gs::colour::white, gs::colour::red};

// ---- the table -------------------------------------------------------------------------

inline constexpr gs::Column kTransferTypeColumns[] = {{"Col-01", 0, kTransferTypeWidth}};

namespace detail {

inline constexpr std::size_t kCallScrnControlCount = 40;

// Grid: rows 2 to 7 one file type each (check box, caption, result line);
// then the Transfer Type list, the provider ID and the e-mail addresses;
// Process and Exit at the foot.
constexpr std::array<gs::Control, kCallScrnControlCount> make_callscrn_controls() {
    std::array<gs::Control, kCallScrnControlCount> c{};
    std::size_t i = 0;
    c[i++] = gs::label("VELXFR Data Files", 1, 1).span(2);
    for (int type = 1; type <= 6; ++type) {
        const int row = type + 1;
        c[i++] = gs::check_box("", check_box_field(type), row, 1);
        c[i++] = gs::label_field(caption_field(type), static_cast<int>(kCaptionWidth), row, 2);
        c[i++] = gs::label_field(result_line_field(type), static_cast<int>(kResultLineWidth), row, 3);
    }
    c[i++] = gs::label("Transfer Type:", 8, 1).span(2);
    c[i++] = gs::list(kTransferTypeField, static_cast<int>(kTransferTypeWidth), 3, static_cast<int>(kTransferTypeWidth),
                      9, 1)
                 .span(3)
                 .tall(3)
                 .with_columns(kTransferTypeColumns)
                 .selects(gs::ListSelection::row_text)
                 .on_change(kEventTransferType);
    c[i++] = gs::label("FTP Provider ID:", 10, 1).span(2);
    c[i++] = gs::text_field(kProviderIdField, 8, 10, 3);
    c[i++] = gs::label("Primary Email Address:", 11, 1).span(2);
    c[i++] = gs::text_field(kPrimaryEmailField, 40, 11, 3);
    c[i++] = gs::label("Secondary Email Address:", 12, 1).span(2);
    c[i++] = gs::text_field(kSecondaryEmailField, 40, 12, 3);
    c[i++] = gs::button("&Process", kEventProcess, 13, 2);
    c[i++] = gs::button("&Exit", kEventExit, 13, 3);
    // Settings: the file settings (event 2, once the whole Settings item),
    // and the ways VEL's settings file and a server reach a new installation.
    c[i++] = gs::menu("&Settings");
    c[i++] = gs::menu_item("&File Settings", kEventSettings, 1);
    c[i++] = gs::menu_item("&Connection Settings", kEventConnection, 1);
    c[i++] = gs::menu_item("&Import Settings File...", kEventImport, 1);
    c[i++] = gs::menu("&Transaction History");
    c[i++] = gs::menu_item("&View Log", kEventViewLog, 1);
    c[i++] = gs::menu_item("&Clear Log", kEventClearLog, 1);
    c[i++] = gs::menu_item("&View/Save Result Backups", kEventBackups);
    c[i++] = gs::menu("&Help");
    c[i++] = gs::menu_item("&Ftp Manual for System", kEventManual, 1);
    c[i++] = gs::menu_item("&About", kEventAbout, 1);
    return c;
}

}  // namespace detail

inline constexpr auto kCallScrnControls = detail::make_callscrn_controls();
inline constexpr gs::PanelDef kCallScrn{"CALLSCRN", "FTP Transfer to/from VEL", kCallScrnControls,
                                        gs::WindowKind::main};
static_assert(gs::check(kCallScrn).empty());
static_assert(gs::field_count(kCallScrn) == kFieldCount);
static_assert(gs::field_area_size(kCallScrn) == 6 + 45 + 8 + 40 + 40 + 6 * 50 + 6 * 30);

// ---- texts ---------------------------------------------------------------------------------

inline constexpr std::string_view kNotAvailable = "Not Available...";

// The result texts below have at most 43 characters, within the 50 of a result line; a longer
// wording has to respect that width.
inline constexpr std::string_view kResultSent = "Transfer Successful!";
inline constexpr std::string_view kResultTransferError = "Transfer Error...Check Transaction Log!";
inline constexpr std::string_view kResultVerifyError = "Verification Error...Check Transaction Log!";
inline constexpr std::string_view kResultFileNotFound = "Transfer File not found!";
inline constexpr std::string_view kResultNotYetAvailable = "Results not yet available!";
inline constexpr std::string_view kResultRestored = "Restore from Backup Successful!";

inline constexpr std::string_view kMessageNoTransferType = "Error: Transfer Type not selected!";
inline constexpr std::string_view kMessageError = "Error!";
inline constexpr std::string_view kMessageSomeFailed = "Error transfering indicated files...";
inline constexpr std::string_view kMessageLogonFailed = "Failed to logon to FTP Server...";
inline constexpr std::string_view kMessageNoConnection = "Failed to establish a Connection...";

inline constexpr std::string_view kNoServerText =
    "No VEL server is set. Import the settings file VEL gave you (Settings, Import Settings File...) or enter the "
    "server under Settings, Connection Settings.";
inline constexpr std::string_view kAlreadyOpenText = "VELXFR is already open for this folder.";
// The lock file that keeps a second XFRMENU out of the same data folder.
inline constexpr std::string_view kFolderLockName = ".XFRMENU.lock";

}  // namespace velxfr::launcher
