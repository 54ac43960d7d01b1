// XFRMENU: the program the user starts, in the folder that holds VELXFR.CFG.
// It takes no arguments.
#include "launcher/engine_binding.h"
#include "launcher/launcher.h"

int main() {
    velxfr::launcher::Launcher launcher(velxfr::launcher::call_velxfr);
    return velxfr::launcher::run_launcher(launcher);
}
