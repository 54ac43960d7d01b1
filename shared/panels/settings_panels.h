// The file settings panels the engine and the launcher both show: FTPSPECS and
// its sub-panels FTPTYPES, FTPBACKP, FTPLOGP, FTPEMAIL and FTP-IP.
//
// The settings panels' field areas are where a running engine keeps its
// working settings: they are loaded from the configuration record at start,
// the transfers read them, and only a Save writes them back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velpanels/areas.h"
#include "velpanels/definition.h"

namespace velxfr::panels {

// ---- FTPSPECS: one row of settings per file type --------------------------

// Field numbers: type k (1 to 5) has seven fields starting at 7k-6; type 6 is
// download-only.
inline constexpr int kSpecsFieldsPerType = 7;
[[nodiscard]] constexpr int specs_field(int type, int nth) {  // nth 1 to 7
    return (type - 1) * kSpecsFieldsPerType + nth;
}
inline constexpr int kSpecsUploadFolder = 1, kSpecsUploadName = 2, kSpecsUploadServer = 3, kSpecsRecl = 4,
                     kSpecsDownloadFolder = 5, kSpecsDownloadName = 6, kSpecsDownloadServer = 7;
inline constexpr int kSpecsType6Placeholder = 36;  // where types 1 to 5 keep their upload part
inline constexpr int kSpecsType6DownloadFolder = 37;
inline constexpr int kSpecsType6DownloadName = 38;
inline constexpr int kSpecsType6DownloadServer = 39;
inline constexpr int kSpecsVerifyFiles = 40;
inline constexpr int kSpecsVerifyModule = 41;
inline constexpr int kSpecsFieldCount = 41;

inline constexpr std::uint16_t kSpecsSave = 12;
inline constexpr std::uint16_t kSpecsExit = 13;
inline constexpr std::uint16_t kSpecsMenuTypes = 14;
inline constexpr std::uint16_t kSpecsMenuBackup = 15;
inline constexpr std::uint16_t kSpecsMenuConnection = 16;
inline constexpr std::uint16_t kSpecsMenuLogfile = 17;
inline constexpr std::uint16_t kSpecsMenuEmail = 18;

// Browse buttons "v": the event of the upload (types 1 to 5) and download
// (types 1 to 6) folder buttons; 0 where a type has none.
inline constexpr std::array<std::uint16_t, 7> kSpecsBrowseUpload{0, 1, 3, 4, 5, 6, 0};
inline constexpr std::array<std::uint16_t, 7> kSpecsBrowseDownload{0, 2, 7, 8, 9, 11, 10};

namespace detail {

inline constexpr std::array<std::string_view, 7> kTypeRowLabels{"", "1)", "2)", "3)", "4)", "5)", "6)"};
inline constexpr std::size_t kSpecsControlCount = 83;

// Grid: row 1 headings; type k's upload row is 2k, its download row 2k+1
// (type 6 only the download row 13); then Verify Files and the module.
// Columns: type, row label, PC folder, browse, PC file name, server name, RECL.
constexpr std::array<gs::Control, kSpecsControlCount> make_specs_controls() {
    std::array<gs::Control, kSpecsControlCount> c{};
    std::size_t i = 0;
    c[i++] = gs::label("Filetype", 1, 1);
    c[i++] = gs::label("PC Folder", 1, 3);
    c[i++] = gs::label("PC Filename\r\nFTP Server Filename", 1, 5).span(2).tall(2);
    c[i++] = gs::label("RECL", 1, 7);
    for (int type = 1; type <= 6; ++type) {
        const int up = 2 * type;
        const int down = 2 * type + 1;
        c[i++] = gs::label(kTypeRowLabels[static_cast<std::size_t>(type)], up, 1);
        if (type <= 5) {
            c[i++] = gs::label("Upload:", up, 2);
            c[i++] = gs::text_field(specs_field(type, kSpecsUploadFolder), 100, up, 3);
            c[i++] = gs::button("v", kSpecsBrowseUpload[static_cast<std::size_t>(type)], up, 4);
            c[i++] = gs::text_field(specs_field(type, kSpecsUploadName), 20, up, 5);
            c[i++] = gs::text_field(specs_field(type, kSpecsUploadServer), 40, up, 6);
            c[i++] = gs::text_field(specs_field(type, kSpecsRecl), 4, up, 7);
            c[i++] = gs::label("Download:", down, 2);
            c[i++] = gs::text_field(specs_field(type, kSpecsDownloadFolder), 100, down, 3);
            c[i++] = gs::button("v", kSpecsBrowseDownload[static_cast<std::size_t>(type)], down, 4);
            c[i++] = gs::text_field(specs_field(type, kSpecsDownloadName), 20, down, 5);
            c[i++] = gs::text_field(specs_field(type, kSpecsDownloadServer), 40, down, 6);
        } else {
            // Type 6 has no upload part; its 164 bytes keep the record's
            // layout. Editable even under the full lock: SRVLIST lists type 6
            // by the server name at characters 121 to 160 of it.
            c[i++] = gs::text_field(kSpecsType6Placeholder, 164, up, 7);
            c[i++] = gs::label("Download:", up, 2);
            c[i++] = gs::text_field(kSpecsType6DownloadFolder, 100, up, 3);
            c[i++] = gs::button("v", kSpecsBrowseDownload[6], up, 4);
            c[i++] = gs::text_field(kSpecsType6DownloadName, 20, up, 5);
            c[i++] = gs::text_field(kSpecsType6DownloadServer, 40, up, 6);
        }
    }
    c[i++] = gs::label("@  -  Agency RACF ID\r\n #   - Timestamp", 14, 5).span(2).tall(2);
    c[i++] = gs::label("Verify Files:", 15, 2);
    c[i++] = gs::check_box("", kSpecsVerifyFiles, 15, 3);
    c[i++] = gs::label("Verification Module:", 16, 2);
    c[i++] = gs::text_field(kSpecsVerifyModule, 9, 16, 3);
    c[i++] = gs::button("&Save", kSpecsSave, 17, 5);
    c[i++] = gs::button("&Exit", kSpecsExit, 17, 6);
    c[i++] = gs::menu_item("&Filetype Descriptions", kSpecsMenuTypes);
    c[i++] = gs::menu_item("&Backup Settings", kSpecsMenuBackup);
    c[i++] = gs::menu_item("&Logfile Settings", kSpecsMenuLogfile);
    c[i++] = gs::menu_item("&Email Addresses", kSpecsMenuEmail);
    c[i++] = gs::menu_item("&Connection Settings", kSpecsMenuConnection);
    return c;
}

constexpr bool all_used(const std::array<gs::Control, kSpecsControlCount>& c) {
    for (const gs::Control& k : c)
        if (k.kind == gs::Kind::label && k.caption.empty() && k.field == 0) return false;
    return true;
}

}  // namespace detail

inline constexpr auto kFtpSpecsControls = detail::make_specs_controls();
static_assert(detail::all_used(kFtpSpecsControls));
inline constexpr gs::PanelDef kFtpSpecs{"FTPSPECS", "FTP File Specifications", kFtpSpecsControls};
static_assert(gs::check(kFtpSpecs).empty());
static_assert(gs::field_count(kFtpSpecs) == kSpecsFieldCount);
// The 41 fields lie as the file specification block of the configuration record.
static_assert(gs::field_area_size(kFtpSpecs) == 6 * 324 + 1 + 9);

// ---- FTPTYPES: file type descriptions ---------------------------------------

inline constexpr std::uint16_t kTypesSave = 1;
inline constexpr std::uint16_t kTypesCancel = 2;

inline constexpr gs::Control kFtpTypesControls[] = {
    gs::label("Filetype", 1, 1),
    gs::label("Description", 1, 2),
    gs::label("1", 2, 1),
    gs::text_field(1, 30, 2, 2),
    gs::label("2", 3, 1),
    gs::text_field(2, 30, 3, 2),
    gs::label("3", 4, 1),
    gs::text_field(3, 30, 4, 2),
    gs::label("4", 5, 1),
    gs::text_field(4, 30, 5, 2),
    gs::label("5", 6, 1),
    gs::text_field(5, 30, 6, 2),
    gs::label("6", 7, 1),
    gs::text_field(6, 30, 7, 2),
    gs::button("&Save", kTypesSave, 8, 1),
    gs::button("&Cancel", kTypesCancel, 8, 2),
};
inline constexpr gs::PanelDef kFtpTypes{"FTPTYPES", "Filetype Descriptions", kFtpTypesControls};
static_assert(gs::check(kFtpTypes).empty());
static_assert(gs::field_area_size(kFtpTypes) == 180);

// ---- FTPBACKP: result backups ---------------------------------------------

inline constexpr int kBackupFlagField = 1;
inline constexpr int kBackupFolderField = 2;
inline constexpr std::uint16_t kBackupBrowse = 1;
inline constexpr std::uint16_t kBackupSave = 2;
inline constexpr std::uint16_t kBackupExit = 3;
inline constexpr std::uint16_t kBackupFlagClicked = 1001;

inline constexpr gs::Control kFtpBackpControls[] = {
    gs::check_box("Backup Result files:", kBackupFlagField, 1, 1).on_change(kBackupFlagClicked),
    gs::label("Backup Results folder:", 2, 1),
    gs::text_field(kBackupFolderField, 100, 2, 2),
    gs::button("v", kBackupBrowse, 2, 3),
    gs::button("&Save", kBackupSave, 3, 1),
    gs::button("&Exit", kBackupExit, 3, 2),
};
inline constexpr gs::PanelDef kFtpBackp{"FTPBACKP", "Result File Backup Settings", kFtpBackpControls};
static_assert(gs::check(kFtpBackp).empty());

// ---- FTPLOGP: log files -----------------------------------------------------

inline constexpr int kLogFolderField = 1;
inline constexpr int kDisableClearField = 2;
inline constexpr std::uint16_t kLogBrowse = 1;
inline constexpr std::uint16_t kLogSave = 2;
inline constexpr std::uint16_t kLogExit = 3;

inline constexpr gs::Control kFtpLogpControls[] = {
    gs::label("Logfile(s)  folder:", 1, 1),
    gs::text_field(kLogFolderField, 100, 1, 2),
    gs::button("v", kLogBrowse, 1, 3),
    gs::label("Select the folder where the Logfile(s) are to be written. Leave BLANK for default "
              "directory.",
              2, 1)
        .span(3),
    gs::check_box("Disable \"Clear Transaction Log\" functionality", kDisableClearField, 3, 1).span(3),
    gs::button("&Save", kLogSave, 4, 1),
    gs::button("&Exit", kLogExit, 4, 2),
};
inline constexpr gs::PanelDef kFtpLogp{"FTPLOGP", "Logfile Settings", kFtpLogpControls};
static_assert(gs::check(kFtpLogp).empty());

// ---- FTPEMAIL: e-mail contacts ----------------------------------------------

inline constexpr int kEmailPrimaryField = 1;
inline constexpr int kEmailSecondaryField = 2;
inline constexpr std::uint16_t kEmailSave = 1;
inline constexpr std::uint16_t kEmailCancel = 2;

inline constexpr gs::Control kFtpEmailControls[] = {
    gs::label("Primary Email Address:", 1, 1),   gs::text_field(kEmailPrimaryField, 40, 1, 2),
    gs::label("Secondary Email Address:", 2, 1), gs::text_field(kEmailSecondaryField, 40, 2, 2),
    gs::button("&Save", kEmailSave, 3, 1),       gs::button("&Cancel", kEmailCancel, 3, 2),
};
inline constexpr gs::PanelDef kFtpEmail{"FTPEMAIL", "Email Contact Information", kFtpEmailControls};
static_assert(gs::check(kFtpEmail).empty());

// ---- FTP-IP: connection -----------------------------------------------------

inline constexpr int kIpHostField = 1;
inline constexpr int kIpPortField = 2;
inline constexpr int kIpSslField = 3;
inline constexpr std::uint16_t kIpSave = 1;
inline constexpr std::uint16_t kIpCancel = 2;

inline constexpr gs::Control kFtpIpControls[] = {
    gs::label("Host name:", 1, 1),          gs::text_field(kIpHostField, 30, 1, 2),  gs::label("Port:", 2, 1),
    gs::text_field(kIpPortField, 4, 2, 2),  gs::check_box("SSL", kIpSslField, 3, 2), gs::button("&Save", kIpSave, 4, 1),
    gs::button("&Cancel", kIpCancel, 4, 2),
};
inline constexpr gs::PanelDef kFtpIp{"FTP-IP", "Connection Settings", kFtpIpControls};
static_assert(gs::check(kFtpIp).empty());

}  // namespace velxfr::panels
