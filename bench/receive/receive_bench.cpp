// One receive through the engine, for bench/receive/run: VELXFR.SO from the
// distribution folder called in mode '2' for the Case type, the panels
// answered in-process (log on, Ok, Exit), FILEAUD and the backup as the
// settings say. Prints the call's wall seconds and the engine's summary
// text, so the script can tell where the time went.
//
//   receive_bench FOLDER PORT USER PASSWORD SERVER_NAME VERIFY(0|1) BACKUP(0|1)
//
// FOLDER is the call's current directory; the result goes to FOLDER/results,
// the backup to FOLDER/backups. Server files are kept, so runs can repeat.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine_module.h"
#include "shared/call_record.h"
#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "velpanels/script.h"

namespace {

namespace fs = std::filesystem;
using namespace velxfr;
namespace sc = gs::script;

config::Record settings(const fs::path& folder, int port, const std::string& server_name, bool verify, bool backup) {
    config::Record r = config::default_record();
    set_text(field_span(r, config::kHostName), "127.0.0.1");
    (void)write_digits(field_span(r, config::kPort), static_cast<std::uint64_t>(port));
    set_text(field_span(r, config::description_field(1)), "Case");
    set_text(field_span(r, config::kProviderId), "PR012345");
    set_text(field_span(r, config::kPrimaryEmail), "office@provider.example");
    set_text(field_span(r, config::spec_field(1, config::kDownloadFolder)), (folder / "results").string(), '\0');
    set_text(field_span(r, config::spec_field(1, config::kDownloadName)), "BIG.RES");
    set_text(field_span(r, config::spec_field(1, config::kDownloadServerName)), server_name);
    field_span(r, config::kVerifyFiles)[0] = verify ? '1' : '0';
    set_text(field_span(r, config::kVerifyModule), "FILEAUD", '\0');
    field_span(r, config::kBackupFlag)[0] = backup ? '1' : '0';
    set_text(field_span(r, config::kBackupFolder), (folder / "backups").string(), '\0');
    field_span(r, config::kKeepServerFiles)[0] = '1';
    return r;
}

bool prepare(const fs::path& folder, const config::Record& cfg) {
    std::error_code ec;
    fs::create_directories(folder / "results", ec);
    fs::create_directories(folder / "backups", ec);
    std::ofstream(folder / "backups" / "KEEP.TXT") << "backups live here\n";
    std::ofstream out(folder / "VELXFR.CFG", std::ios::binary | std::ios::trunc);
    out.write(cfg.data(), static_cast<std::streamsize>(cfg.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fputs("usage: receive_bench FOLDER PORT USER PASSWORD SERVER_NAME VERIFY BACKUP\n", stderr);
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    const config::Record cfg =
        settings(folder, std::atoi(argv[2]), argv[5], std::string(argv[6]) == "1", std::string(argv[7]) == "1");
    if (!prepare(folder, cfg)) return 2;

    EngineModule engine;
    if (!engine.load_path(std::string(VELXFR_DIST_DIR) + "/VELXFR.SO").ok()) return 3;

    std::array<char, callrec::kSize> call{};
    std::copy_n("PR012345", 8, call.begin());
    call[8] = callrec::kModeReceive;
    callrec::set_entry_type(call, 1, 1);
    sc::Session panels({sc::panel("FTPLOGON").set(1, argv[3]).set(2, argv[4]).press("&Ok"),
                        sc::panel("FTPSCRN").press(1), sc::panel("FTPSCRN").press(2)});
    fs::current_path(folder);
    const auto start = std::chrono::steady_clock::now();
    engine.call(call);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::string summary;
    for (const sc::Entry* e : panels.shows("FTPSCRN")) summary = e->field(1);
    std::printf("SECONDS %.3f\nRESULT %d\n%s\n", seconds, callrec::entry_result(call, 1), summary.c_str());
    if (panels.failed()) std::fprintf(stderr, "panels: %s\n", panels.error().c_str());
    return panels.failed() || callrec::entry_result(call, 1) != 1 ? 1 : 0;
}
