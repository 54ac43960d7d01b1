// SRVLIST's entry, called by the engine by program name with its FTP
// client handle.
#include <cstdint>

#include "serverlist/server_view.h"

extern "C" __attribute__((visibility("default"))) void SRVLIST(std::int32_t* client_handle) {
    // Nothing may cross back into the engine: it goes on after any failure here.
    try {
        if (client_handle != nullptr) velxfr::srvlist::run_server_view(*client_handle);
    } catch (...) {
    }
}
