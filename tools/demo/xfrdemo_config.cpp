// xfrdemo-config: writes the VELXFR.CFG of a demo folder, or lists the result
// data sets the simulator starts with.
//
//   xfrdemo-config --folder DIR --port N --account FILE
//       writes DIR/VELXFR.CFG for a server on 127.0.0.1:N and makes the
//       folders it names (data, DOWNLOAD, backups); the FTP user ID is
//       the first account of FILE (USER:PASSWORD a line; the password is not
//       read, and it never goes into the configuration)
//   xfrdemo-config --seeds RESULTS_DIR
//       prints one DATASET=RESULTS_DIR/FILE a line, for the simulator's --seed
//
// Exit status: 0 done, 2 bad arguments or settings, 1 the file could not be written.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "shared/config_file.h"
#include "shared/fixed_width.h"
#include "tools/demo/demo_config.h"

namespace {

constexpr std::string_view kUsage =
    "usage: xfrdemo-config --folder DIR --port N --account FILE\n"
    "       xfrdemo-config --seeds RESULTS_DIR\n";

int usage() {
    std::fputs(kUsage.data(), stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, account, seeds;
    std::string port_text;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--folder")
            folder = value;
        else if (arg == "--port")
            port_text = value;
        else if (arg == "--account")
            account = value;
        else if (arg == "--seeds")
            seeds = value;
        else
            return usage();
    }

    if (!seeds.empty()) {
        if (!folder.empty() || !account.empty() || !port_text.empty()) return usage();
        for (const auto& seed : velxfr::demo::result_seeds())
            std::printf("%s=%s/%s\n", seed.data_set.c_str(), seeds.c_str(), seed.file_name.c_str());
        return 0;
    }

    const auto port = port_text.size() <= 4 ? velxfr::read_digits(port_text) : std::nullopt;
    if (folder.empty() || account.empty() || !port) return usage();
    std::string why;
    const auto user_id = velxfr::demo::account_user_id(account, why);
    if (!user_id) {
        std::fprintf(stderr, "xfrdemo-config: %s\n", why.c_str());
        return 2;
    }
    const auto record = velxfr::demo::build_config(folder, static_cast<int>(*port), *user_id, why);
    if (!record) {
        std::fprintf(stderr, "xfrdemo-config: %s\n", why.c_str());
        return 2;
    }
    // The folders the configuration names exist before the engine checks them.
    for (const std::string_view sub :
         {velxfr::demo::kDataFolder, velxfr::demo::kDownloadFolder, velxfr::demo::kBackupFolder}) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(folder) / sub, error);
        if (error) {
            std::fprintf(stderr, "xfrdemo-config: %s/%s: %s\n", folder.c_str(), std::string(sub).c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    const std::string file = folder + "/" + std::string(velxfr::config::kFileName);
    const auto saved = velxfr::config::rewrite_config(file, *record);
    if (!saved.ok()) {
        std::fprintf(stderr, "xfrdemo-config: %s: %s\n", file.c_str(), saved.message.c_str());
        return 1;
    }
    return 0;
}
