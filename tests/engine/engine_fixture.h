// What the end-to-end engine tests share: a working folder per call, a
// configuration record written into it, the engine loaded from the
// distribution folder, and the simulator on a port the configuration's
// 4-digit port field can hold.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shared/call_record.h"
#include "shared/config_record.h"
#include "support/temp_dir.h"
#include "support/velsim_server.h"
#include "velpanels/script.h"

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

// The folder the build puts the deliverable modules in.
std::filesystem::path dist_dir();

// Copies the distribution folder's files into `to`, all but `left_out`: an
// installation with one file missing.
void copy_dist_without(const std::filesystem::path& to, std::string_view left_out);

// Runs one engine call with the current directory set to `folder`, then
// goes back. The engine is loaded from `modules` for the call and released
// after it, as callers do.
void call_engine(const std::filesystem::path& folder, CallRecord& record,
                 const std::filesystem::path& modules = dist_dir());

std::string read_or_empty(const std::filesystem::path& file);

// The six file types' descriptions, a primary e-mail address and a
// transaction number: what a transfer's messages and logs are made of.
void describe_transfers(config::Record& cfg);

// The history log text a failed connection leaves: the failure text and why.
std::string connection_failure_entry(std::string_view cause);
// Why a connection to a port of 127.0.0.1 where nothing listens failed.
std::string refused_port_cause(int port);
inline constexpr std::string_view kNoServerCause = "No server name is set under Connection Settings.";
inline constexpr std::string_view kBadPortCause = "The port under Connection Settings is not a number from 1 to 65535.";

// velsim's command log lines for one command word ("PASS", "USER" ...), in order.
std::vector<std::string> log_of(const VelsimServer& sim, std::string_view cmd);

// The SITE, STOR and DELE commands velsim received, as words, in order: the
// shape of an upload conversation.
std::vector<std::string> transfer_commands(const VelsimServer& sim);

bool has(std::string_view text, std::string_view part);

// The step that answers FTPERROR, showing `fragment`, with Ok.
gs::script::Step error_panel(const std::string& fragment);

// One engine call per test, in a folder of its own, with a set clock; the
// panels follow the steps given to run().
class EngineCall : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void write_config(const config::Record& cfg) const;
    std::string saved_config() const;
    std::string history() const;

    // Runs the call with the steps; every step must be used.
    void run(CallRecord& record, std::vector<gs::script::Step> steps);
    // What the last run showed of one panel: every call, or only its waits
    // (function 0).
    std::vector<gs::script::Entry> shows(std::string_view panel) const;
    std::vector<gs::script::Entry> waits(std::string_view panel) const;

    TempDir dir{"engine-call"};
    std::filesystem::path modules = dist_dir();  // where run() loads the engine from
    std::string transcript;
    std::vector<gs::script::Entry> panel_record;
    std::vector<gs::script::Entry> main_shows;  // FTPSCRN's waits
    std::vector<gs::script::Entry> connecting_shows;
};

// The same with velsim on a port the configuration holds, knowing the user
// VELP001 with the password SECRET1.
class EngineWithServer : public EngineCall {
protected:
    // velsim's options beyond VELP001 for the server SetUp starts: a fixture
    // whose every test needs more (accounts, a fault) passes them here, so
    // that no test starts a server only to replace it.
    explicit EngineWithServer(std::vector<std::string> velsim_options = {})
        : setup_options_(std::move(velsim_options)) {}

    void SetUp() override;

    // Replaces velsim by one with VELP001 and `velsim_options` (more accounts,
    // fault switches, TLS) and points cfg at it; the rest of cfg stays. Call
    // it under ASSERT_NO_FATAL_FAILURE: a velsim that does not start fails
    // the test.
    void serve(const std::vector<std::string>& velsim_options);

    std::unique_ptr<VelsimServer> sim;
    config::Record cfg{};

private:
    std::vector<std::string> setup_options_;
};

}  // namespace velxfr::test
