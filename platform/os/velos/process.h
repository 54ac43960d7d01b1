// Starting programs. Arguments go to the program as an argv vector, never
// through a shell, so a path holding blanks, quotes or ";" stays one argument
// and cannot change the command.
//
// The two programs the system starts by a Windows meaning:
//  - NOTEPAD.EXE in the Windows directory: the distribution ships a small
//    NOTEPAD.EXE that shows a text file in the desktop's text editor and
//    returns when it closes (see docs/platform.md);
//  - the program associated with a document: xdg-open, or the program named
//    by $VELXFR_OPENER when set.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "velos/status.h"

namespace velos {

inline constexpr const char* kOpenerEnv = "VELXFR_OPENER";

// Starts argv[0] (a path, or a name looked up in PATH) and waits for it to
// end. exit_code receives its exit status (128 + signal when killed). Fails
// only when the program cannot be started.
Status run_and_wait(const std::vector<std::string>& argv, int* exit_code = nullptr);
// The same, calling while_waiting about every 20 ms until the program ends:
// a caller with windows on screen keeps them drawn meanwhile.
Status run_and_wait(const std::vector<std::string>& argv, int* exit_code, const std::function<void()>& while_waiting);

// Starts argv[0] and returns at once. Children started so are reaped later,
// never left behind for the caller to collect.
Status start_program(const std::vector<std::string>& argv);
// The same, but watches the program for up to `watch` first: when it ends in
// that time, exit_code receives its exit status (an opener such as xdg-open
// that finds nothing to open a document with ends at once with a failure);
// when it runs on, exit_code is left as it was and the child is reaped later.
Status start_program(const std::vector<std::string>& argv, std::chrono::milliseconds watch, int& exit_code);

// { windows_directory + "/NOTEPAD.EXE", file }.
std::vector<std::string> notepad_command(std::string_view windows_directory, std::string_view file);

// The program that opens document: fails with ENOENT when the document does
// not exist, or when no opener program is found.
Status find_associated_program(std::string_view document, std::string& program);

}  // namespace velos
