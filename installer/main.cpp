// SETUPXF [FOLDER]: installs the files of its own folder into FOLDER
// (proposed on the panel; $HOME/VELXFR without one).
#include <string>
#include <vector>

#include "installer/install_folder.h"
#include "installer/setupxf.h"
#include "velos/module.h"

namespace {
constexpr char kInThisProgram = 0;  // an address inside SETUPXF
}  // namespace

int main(int argc, char** argv) {
    // The distribution is the folder SETUPXF lives in, wherever it is
    // started from: a shell's current folder may hold anything.
    const std::string self = velos::module_path_of(&kInThisProgram);
    const std::size_t slash = self.rfind('/');
    velxfr::installer::SetupOptions options;
    options.distribution_folder = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
    options.proposed_folder = velxfr::installer::proposed_folder(std::vector<std::string>(argv + 1, argv + argc),
                                                                 velxfr::installer::default_install_folder());
    velxfr::installer::run_setup(options);
    return 0;
}
