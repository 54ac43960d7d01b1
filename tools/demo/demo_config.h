// The demo installation: the settings its VELXFR.CFG holds, the folders of a
// demo folder, and the result data sets the simulator is seeded with.
//
// A demo folder looks like this (the current directory of the demo run):
//   VELXFR.CFG        built by build_config()
//   data/             the agency's data files, the upload PC folder of every type
//   UPLOAD/           FILEAUD's rewritten files (VELCASE.TRN ...)
//   DOWNLOAD/         received result files, the download PC folder of every type
//   backups/          encoded result backups
//   server/           the simulator's data sets
//   VELXFR-H.LOG, FTPLOG.CSV
//
// The demo account's user ID comes from the account file (USER:PASSWORD a
// line, the simulator's --user-file); its password is never read here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/config_record.h"

namespace velxfr::demo {

// One file type of the demo. Empty names leave the side unset.
struct FileType {
    int type;
    std::string_view description;
    std::string_view upload_name;
    std::string_view upload_server_name;  // template: "@" provider ID, "#" timestamp
    std::string_view record_length;       // 4 digits
    std::string_view download_name;
    std::string_view download_server_name;
};

inline constexpr std::string_view kProviderId = "DEM12345";
inline constexpr std::string_view kPrimaryEmail = "office@demo-agency.example";
inline constexpr std::string_view kSecondaryEmail = "director@demo-agency.example";
inline constexpr std::string_view kVerifyModule = "FILEAUD";
inline constexpr std::string_view kHost = "127.0.0.1";

inline constexpr std::string_view kDataFolder = "data";
inline constexpr std::string_view kDownloadFolder = "DOWNLOAD";
inline constexpr std::string_view kBackupFolder = "backups";

inline constexpr std::array<FileType, 6> kFileTypes{{
    {1, "Case", "CASE.DAT", "'VELP.CASE.@.#'", "0450", "CASE.RSL", "'VELP.RSLT.@.CASE'"},
    {2, "SERV/MH Billable", "SERVICE.DAT", "'VELP.SERV.@.#'", "0525", "", ""},
    {3, "FFS PROV", "PROVIDER.DAT", "'VELP.PROV.@.#'", "0400", "PROVIDER.RSL", "'VELP.RSLT.@.PROV'"},
    {4, "FFS BILL", "BILLING.DAT", "'VELP.BILL.@.#'", "0400", "", ""},
    {5, "FFS INCOME", "INCOME.DAT", "'VELP.INCOME.@.#'", "0400", "", ""},
    {6, "FFS VOUCHER", "", "", "", "VOUCHER.RSL", "'VELP.VOUCHER.@'"},
}};

// A result data set waiting on the server: its name, and the sample file
// (in the demo's results folder) it starts as.
struct Seed {
    int type;
    std::string data_set;  // without quotes
    std::string file_name;
};
// One for every type that downloads: its download server name with "@" put
// in, named after its download PC file.
[[nodiscard]] std::vector<Seed> result_seeds();

// The user ID of the account file's first account; nothing, with the reason
// in `why`, when the file cannot be read or holds no account.
[[nodiscard]] std::optional<std::string> account_user_id(const std::string& account_file, std::string& why);

// The configuration record of a demo folder (an absolute path) for a server
// on 127.0.0.1:port. Nothing, with the reason in `why`, when the port does
// not fit the four digits, the user ID the eight characters, or a folder its
// field with a NUL after it.
[[nodiscard]] std::optional<config::Record> build_config(const std::string& demo_folder, int port,
                                                         std::string_view user_id, std::string& why);

}  // namespace velxfr::demo
