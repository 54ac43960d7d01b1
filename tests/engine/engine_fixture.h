// What the end-to-end engine tests share: a working folder per call, a
// configuration record written into it, the engine loaded from the
// distribution folder, and the simulator on a port the configuration's
// 4-digit port field can hold.
#ifndef VELXFR_TESTS_ENGINE_ENGINE_FIXTURE_H
#define VELXFR_TESTS_ENGINE_ENGINE_FIXTURE_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/call_record.h"
#include "shared/config_record.h"
#include "support/temp_dir.h"
#include "support/velsim_server.h"

namespace velxfr::test {

using CallRecord = std::array<char, callrec::kSize>;

// A call record with a provider ID (NUL-padded unless it has 8 characters),
// a mode and entries (type, result) for entries 1 to n.
CallRecord make_call(std::string_view provider_id, char mode,
                     std::vector<std::pair<std::int16_t, std::int16_t>> entries = {});

// The default record pointed at 127.0.0.1:port (0 leaves host and port blank).
config::Record config_for_port(int port);

// velsim listening on a port from 1024 to 9999 (the configuration holds four
// digits). Nothing when no such port could be had.
std::unique_ptr<VelsimServer> start_velsim(std::vector<std::string> args = {});

// A port on 127.0.0.1 from 1024 to 9999 on which nothing listens.
int unused_port();

// Runs one engine call with the current directory set to `folder`, then
// goes back. The engine is loaded for the call and released after it, as
// callers do.
void call_engine(const std::filesystem::path& folder, CallRecord& record);

std::string read_or_empty(const std::filesystem::path& file);

// The history log text a failed connection leaves.
std::string connection_failure_entry();

}  // namespace velxfr::test

#endif
