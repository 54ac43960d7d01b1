// SETUPXF, the installer: shows FTPINMAP until Exit; each Install checks
// (and offers to create) the installation folder, copies the distribution
// folder's files into it, converts an earlier configuration and names the
// program to start.
#pragma once

#include <string>

namespace velxfr::installer {

struct SetupOptions {
    std::string distribution_folder;  // where the files to install are
    std::string proposed_folder;      // the field's first value
};

// Runs the panel loop on the calling thread; returns when the user leaves.
void run_setup(const SetupOptions& options);

}  // namespace velxfr::installer
