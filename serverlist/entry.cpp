// SRVLIST's entry, called by the engine by program name with its FTP
// client handle.
#include <cstdint>

#include "serverlist/server_view.h"
#include "shared/module_entry.h"

extern "C" __attribute__((visibility("default"))) void SRVLIST(std::int32_t* client_handle) {
    if (client_handle == nullptr) return;
    // The engine goes on after any failure here.
    velxfr::guarded_entry("SRVLIST", [client_handle] { velxfr::srvlist::run_server_view(*client_handle); });
}
