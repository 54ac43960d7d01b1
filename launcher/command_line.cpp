/*
 * Turns the arguments into one CommandLine and builds the texts for --help and --version. The
 * parser prints nothing and opens no file; acting on the result is left to the caller. It stops at
 * the first argument it refuses.
 */
#include "launcher/command_line.h"

#include "launcher/settings_import.h"

namespace velxfr::launcher {

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
    CommandLine c;
    // Captures c by reference, so an import path read before the mistake stays in the result;
    // check action first.
    auto bad = [&c](std::string error) {
        c.action = CommandLine::Action::bad;
        c.error = std::move(error);
        return c;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // Counts only when alone; beside another argument it falls through to the last branch and
        // is refused.
        if ((a == "--help" || a == "-h") && args.size() == 1) {
            c.action = CommandLine::Action::help;
        } else if (a == "--version" && args.size() == 1) {
            c.action = CommandLine::Action::version;
        } else if (a == "--import" && c.import_path.empty()) {
            // The bounds test must precede the read of args[i + 1]. An empty path is refused
            // because an empty import_path means none given yet, which is how a second --import is
            // caught.
            if (i + 1 >= args.size() || args[i + 1].empty()) return bad("--import needs the path of a settings file");
            c.import_path = std::string(args[++i]);
        } else if (a.starts_with("--import=") && c.import_path.empty() && a.size() > 9) {
            // "--import=" is 9 characters, so "--import=/tmp/x" yields "/tmp/x"; with nothing
            // after it, the argument is refused below.
            c.import_path = std::string(a.substr(9));
        } else {
            return bad("unknown option or argument: " + std::string(a));
        }
    }
    return c;
}

std::string usage_text(std::string_view data_folder) {
    return "Usage: velxfr [--import PATH]\n"
           "       velxfr --help\n"
           "       velxfr --version\n"
           "\n"
           "Opens VELXFR, which checks and sends data files to VEL's FTP server,\n"
           "receives VEL's result files and keeps the transaction history.\n"
           "\n"
           "  --import PATH  first import VEL's settings file: PATH is a VELXFR.CFG or a\n"
           "                 folder copied from a Windows installation (its logs and\n"
           "                 result backups are copied too); what changes is shown first\n"
           "  --help         show this text\n"
           "  --version      show the version of VELXFR\n"
           "\n"
           "Data folder (settings VELXFR.CFG, logs, backups): " +
           std::string(data_folder) +
           "\n"
           "The velxfr command uses ${XDG_DATA_HOME:-~/.local/share}/velxfr.\n"
           "Site settings: when the data folder has no VELXFR.CFG, the first start copies\n" +
           std::string(kDefaultSiteDir) + "/VELXFR.CFG (the folder is $" + std::string(kSiteDirEnv) +
           " when that is set).\n"
           "The user guide: Help, Ftp Manual for System.\n";
}

std::string version_text() {
    // VELXFR_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    return "velxfr " VELXFR_VERSION "\n";
}

}  // namespace velxfr::launcher
