// The protocol trace: off unless velftp_initialise names a file. Lines are
// commands sent (with secrets masked), replies received and the steps of
// each operation, prefixed by the session's handle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velftp {

// Appends to path from now on; an empty path turns the trace off.
bool trace_to(const std::string& path);
bool trace_enabled();
void trace(std::int32_t handle, std::string_view line);

// PASS and ACCT, whose argument is a secret.
bool is_secret_command(std::string_view word);

// The command as the trace may show it: the argument of PASS and ACCT
// becomes "****".
std::string masked_command(std::string_view word, std::string_view parameter);

}  // namespace velftp
