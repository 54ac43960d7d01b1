// FTP Server View/Delete: the panel loop on HSTVFYMP over the engine's
// logged-on connection, and the deletion of one submitted file.
#pragma once

#include <string>

#include "velftp.h"

namespace velxfr::srvlist {

inline constexpr std::string_view kNotSelectedText = "A File has not been selected\r\nfor deletion!";
inline constexpr std::string_view kSureText = "Are you sure you want to delete this\r\nfile from the VEL FTP Server?";
inline constexpr std::string_view kDeleteFailedText = "Error Deleting File from FTP Server!";

// Reads VELXFR.CFG from the current directory and the clock, lists the
// files and runs the panel until Exit or a close. Borrows the connection:
// never connects or disconnects.
void run_server_view(velftp_handle handle);

}  // namespace velxfr::srvlist
