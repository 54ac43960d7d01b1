/*
 * Builds the call and configuration records the engine tests use, starts velsim on a free port,
 * and runs one engine call in a chosen folder. run() sets up a panel script, goes through
 * call_engine() and then copies what the script recorded into members, from which shows() and
 * waits() filter. With a server, serve() starts velsim and writes its port into cfg, but the
 * engine sees cfg only after the test has stored it with write_config(). The current directory and
 * the environment belong to the whole process, so calls cannot overlap.
 */
#include "tests/engine/engine_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "engine/engine_module.h"
#include "shared/fixed_width.h"
#include "shared/logs.h"

namespace velxfr::test {

CallRecord make_call(std::string_view provider_id, char mode,
                     std::vector<std::pair<std::int16_t, std::int16_t>> entries) {
    CallRecord r{};
    set_text(field_span(r, callrec::kProviderId), provider_id, '\0');
    field_span(r, callrec::kMode)[0] = mode;
    // Entry numbers in the record start at 1: the first pair of the list goes to entry 1, and
    // entries past the list stay zero.
    int k = 1;
    for (const auto& [type, result] : entries) {
        callrec::set_entry_type(r, k, type);
        callrec::set_entry_result(r, k, result);
        ++k;
    }
    // Zero is a result many tests expect, so a zeroed field would hide an engine that never wrote
    // it.
    callrec::set_overall_result(r, 12345);  // the engine must set it
    return r;
}

namespace {

// Touches host and port alone, so serve() can repoint a cfg whose other fields a test has already
// filled.
void point_at(config::Record& cfg, int port) {
    set_text(field_span(cfg, config::kHostName), "127.0.0.1");
    // The ports tests use have four digits: they always fit.
    (void)write_digits(field_span(cfg, config::kPort), static_cast<std::uint64_t>(port));
}

// A probe, not a reservation: the socket is closed again before the answer is used.
bool can_bind(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

config::Record config_for_port(int port) {
    config::Record cfg = config::default_record();
    if (port > 0) point_at(cfg, port);
    return cfg;
}

int unused_port() {
    // Seeded once per process; later calls continue the sequence instead of starting over.
    static std::mt19937 random{std::random_device{}()};
    // From 2000 up a port has exactly four digits, and it stays clear of the privileged ports
    // below 1024.
    std::uniform_int_distribution<int> pick(2000, 9999);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = pick(random);
        if (can_bind(port)) return port;
    }
    // 200 picks without a free port; start_velsim() gives up on 0, and config_for_port() then
    // names no server.
    return 0;
}

std::unique_ptr<VelsimServer> start_velsim(std::vector<std::string> args) {
    // Another test may take the port between the probe and velsim's bind;
    // then velsim does not start and another port is tried.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int port = unused_port();
        if (port == 0) break;
        // Copied anew in each round, so that a retry does not also carry the --port of the round
        // before.
        std::vector<std::string> with_port = args;
        with_port.insert(with_port.end(), {"--port", std::to_string(port)});
        auto sim = std::make_unique<VelsimServer>(with_port);
        // A server that is not up on the requested port is destroyed at the end of the round,
        // before the next try.
        if (sim->ok() && sim->port() == port) return sim;
    }
    return nullptr;
}

std::filesystem::path dist_dir() {
    return VELXFR_DIST_DIR;
}

void copy_dist_without(const std::filesystem::path& to, std::string_view left_out) {
    // Copies, not links: a link would be the loaded engine's own file, and
    // the engine looks for its modules beside the file it was loaded from.
    for (const auto& entry : std::filesystem::directory_iterator(dist_dir())) {
        if (!entry.is_regular_file() || entry.path().filename() == left_out) continue;
        // The ASSERT below leaves this function only; a caller that must stop as well wraps the
        // call in ASSERT_NO_FATAL_FAILURE.
        std::error_code error;
        std::filesystem::copy_file(entry.path(), to / entry.path().filename(), error);
        ASSERT_FALSE(error) << entry.path() << ": " << error.message();
    }
}

void call_engine(const std::filesystem::path& folder, CallRecord& record, const std::filesystem::path& modules) {
    EngineModule engine;
    const velos::Status loaded = engine.load_path((modules / "VELXFR.SO").string());
    ASSERT_TRUE(loaded.ok()) << loaded.text();
    // Taken after the load has succeeded, so a failed load returns with the current directory
    // untouched.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    engine.call(record);
    std::filesystem::current_path(before);
}

std::string read_or_empty(const std::filesystem::path& file) {
    // A missing file and an empty one look the same here; tests that care also ask fs::exists().
    return read_file(file).value_or("");
}

void describe_transfers(config::Record& cfg) {
    constexpr const char* kDescriptions[] = {"Case",     "SERV/MH Billable", "FFS PROV",
                                             "FFS BILL", "FFS INCOME",       "FFS VOUCHER"};
    for (int t = 1; t <= 6; ++t) set_text(field_span(cfg, config::description_field(t)), kDescriptions[t - 1]);
    set_text(field_span(cfg, config::kPrimaryEmail), "office@provider.example");
    set_text(field_span(cfg, config::kTransactionNumber), "000000042");
}

std::string connection_failure_entry(std::string_view cause) {
    return std::string(logs::kConnectionFailureText) + "\r\n\r\n" + std::string(cause) + "\r\n\r\n";
}

std::string refused_port_cause(int port) {
    return "127.0.0.1 answered, but nothing accepts connections on port " + std::to_string(port) +
           ". VEL's server may be down (try again later), or the port under Connection Settings is wrong.";
}

std::vector<std::string> log_of(const VelsimServer& sim, std::string_view cmd) {
    // With its quotes and the one blank after the colon, the key matches the whole command word
    // and not an argument that contains it.
    const std::string key = "\"cmd\": \"" + std::string(cmd) + "\"";
    std::vector<std::string> lines;
    for (const std::string& line : sim.log_lines())
        if (line.find(key) != std::string::npos) lines.push_back(line);
    return lines;
}

std::vector<std::string> transfer_commands(const VelsimServer& sim) {
    std::vector<std::string> out;
    for (const std::string& line : sim.log_lines())
        for (const char* cmd : {"SITE", "STOR", "DELE"})
            if (has(line, std::string("\"cmd\": \"") + cmd + "\"")) out.emplace_back(cmd);
    return out;
}

bool has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

gs::script::Step error_panel(const std::string& fragment) {
    return gs::script::panel("FTPERROR").expect(1, fragment).press(1);
}

void EngineCall::SetUp() {
    // Log headers carry date and time; with this clock they read 12/31/2024 and 10:30.
    ASSERT_EQ(::setenv("VELXFR_FAKE_NOW", "2024-12-31T10:30", 1), 0);
}

void EngineCall::TearDown() {
    ::unsetenv("VELXFR_FAKE_NOW");
}

void EngineCall::write_config(const config::Record& cfg) const {
    // The size is passed on because fields may be padded with NULs, where a C string would end.
    ASSERT_TRUE(write_file(dir / "VELXFR.CFG", std::string(cfg.data(), cfg.size())));
}

std::string EngineCall::saved_config() const {
    return read_or_empty(dir / "VELXFR.CFG");
}

std::string EngineCall::history() const {
    return read_or_empty(dir / "VELXFR-H.LOG");
}

void EngineCall::run(CallRecord& record, std::vector<gs::script::Step> steps) {
    gs::script::Session panels(std::move(steps));
    call_engine(dir.path(), record, modules);
    // EXPECT, not ASSERT: the members below are filled even when the script went wrong.
    EXPECT_FALSE(panels.failed()) << panels.error() << "\n" << panels.transcript();
    EXPECT_EQ(panels.steps_left(), 0u) << panels.transcript();
    transcript = panels.transcript();
    // Must come before waits() and shows(), which read this member. Each run replaces what the
    // last one left.
    panel_record = panels.record();
    main_shows = waits("FTPSCRN");
    connecting_shows = shows("CONNMSG");
}

std::vector<gs::script::Entry> EngineCall::shows(std::string_view panel) const {
    std::vector<gs::script::Entry> out;
    for (const gs::script::Entry& e : panel_record)
        if (e.kind == gs::script::EntryKind::show && e.panel == panel) out.push_back(e);
    return out;
}

std::vector<gs::script::Entry> EngineCall::waits(std::string_view panel) const {
    std::vector<gs::script::Entry> out;
    for (const gs::script::Entry& e : shows(panel))
        if (e.function == 0) out.push_back(e);
    return out;
}

void EngineWithServer::SetUp() {
    EngineCall::SetUp();
    // Set before serve(), which writes host and port into it; the other order would wipe them.
    cfg = config::default_record();
    serve(setup_options_);
}

void EngineWithServer::serve(const std::vector<std::string>& velsim_options) {
    std::vector<std::string> options{"--user", "VELP001:SECRET1"};
    options.insert(options.end(), velsim_options.begin(), velsim_options.end());
    // The new velsim is up before the assignment destroys the old one. Its command log starts
    // afresh, so counts taken with log_of() begin again at zero.
    sim = start_velsim(std::move(options));
    ASSERT_NE(sim, nullptr) << "velsim did not start";
    point_at(cfg, sim->port());
}

}  // namespace velxfr::test
