// XFRMENU's command line, as the `velxfr` command passes it on:
//   velxfr [--import PATH]   open VELXFR (importing VEL's settings file first)
//   velxfr --help            what the command does, the data folder, the options
//   velxfr --version         the package version
// --help and --version print and end: no window opens, no file is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velxfr::launcher {

struct CommandLine {
    enum class Action { run, help, version, bad };
    Action action = Action::run;
    std::string import_path;  // --import PATH
    std::string error;        // for bad: what was wrong
};

[[nodiscard]] CommandLine parse_command_line(const std::vector<std::string_view>& args);

// The usage text; `data_folder` is where this run keeps its settings.
[[nodiscard]] std::string usage_text(std::string_view data_folder);
[[nodiscard]] std::string version_text();

// Exit status of a command line that was not understood.
inline constexpr int kUsageExitCode = 2;

}  // namespace velxfr::launcher
