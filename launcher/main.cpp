// XFRMENU: the program the user starts, in the folder that holds VELXFR.CFG
// (the `velxfr` command starts it in the user's data folder).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/engine_binding.h"
#include "launcher/launcher.h"
#include "velos/directories.h"

int main(int argc, char** argv) {
    using velxfr::launcher::CommandLine;
    // Skips the program name; with argc at 0 both ends are argv, so the list is empty instead of
    // starting past its end.
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine cmd = velxfr::launcher::parse_command_line(args);
    switch (cmd.action) {
        case CommandLine::Action::help:
            std::fputs(velxfr::launcher::usage_text(velos::current_directory()).c_str(), stdout);
            return 0;
        case CommandLine::Action::version:
            std::fputs(velxfr::launcher::version_text().c_str(), stdout);
            return 0;
        // The error goes to stderr with its own exit code, so a calling script can tell a bad
        // command line from a request for help.
        case CommandLine::Action::bad:
            std::fprintf(stderr, "velxfr: %s\n\n%s", cmd.error.c_str(),
                         velxfr::launcher::usage_text(velos::current_directory()).c_str());
            return velxfr::launcher::kUsageExitCode;
        case CommandLine::Action::run:
            break;
    }
    // Reached by the run action alone: help, version and bad arguments return before a launcher
    // exists.
    velxfr::launcher::Launcher launcher(velxfr::launcher::call_velxfr);
    // Set before run_launcher, which gets nothing else from the command line.
    launcher.import_on_start = cmd.import_path;
    return velxfr::launcher::run_launcher(launcher);
}
