// The download pass: for file types 1 to 6 in order, the first entry of the
// call record that names the type and still waits (result 0) gets the type's
// result file from the server. A received file is reported with its size and
// speed, checked by the verification module when Verify Files is on, then
// deleted from the server (unless the settings keep server files), logged in
// FTPLOG.CSV and backed up. A file the verification rejects is deleted on
// the PC and kept on the server, so it can be fetched again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/session.h"

namespace velxfr::engine {

inline constexpr std::string_view kNoResultsText = "    No Results available at this time!\r\n\r\n";
inline constexpr std::string_view kVerifyErrorText =
    "      Record count Verification Error - Deleting local file!\r\n"
    "      (Call \"Provider Claims\" for assistance!)\r\n\r\n";
inline constexpr std::string_view kVerifiedOkText = "      Verified OK - Deleting file from FTP Server!\r\n\r\n";
inline constexpr std::string_view kDeleteFailedText = "Error Deleting File on FTP Server!";
// A download file name with no folder: the file would land at the file
// system's root, so nothing is fetched and the user is told what to set.
inline constexpr std::string_view kNoDownloadFolderText =
    "    No Download PC Folder is set for this type - check File Settings!\r\n\r\n";

// The server's way of saying that no result waits: its reply holds
// "not found", exactly so ("Not Found" is some other failure).
[[nodiscard]] bool is_no_result_reply(std::string_view reply) noexcept;

// "  " KiB "KiB received from VEL (" KiB of the rate "KiB/sec)" CR LF
[[nodiscard]] std::string received_text(std::uint64_t bytes, std::uint64_t bytes_per_second);

// A result that came short of what the server announced: nothing is taken,
// nothing deleted. "Received N of M bytes - the file stays on the server" CR LF
[[nodiscard]] std::string short_result_text(std::uint64_t received, std::uint64_t announced);

void run_download_pass(Session& s);

}  // namespace velxfr::engine
