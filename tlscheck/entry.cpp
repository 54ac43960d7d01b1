// TLSCHK's entry: the secure channel check on this system's directories and
// registry store, with FTPERROR for the one thing the user must know.
#include "shared/module_entry.h"
#include "shared/panels/ftperror.h"
#include "tlscheck/secure_channel.h"
#include "velos/directories.h"
#include "velos/registry.h"
#include "velpanels/areas.h"

extern "C" __attribute__((visibility("default"))) void TLSCHK() {
    using namespace velxfr;
    // The engine goes on with the connection whatever happens here.
    guarded_entry("TLSCHK", [] {
        gs::Panel ftperror(panels::kFtpError);
        const tlschk::Environment env{
            velos::system_directory(),
            velos::registry_store_path(),
            [&ftperror](std::string_view message) { panels::show_error(ftperror, message); },
        };
        // The user has seen FTPERROR when it failed; the engine connects anyway.
        (void)tlschk::check_secure_channel(env);
    });
}
