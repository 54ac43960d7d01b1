// The main panel FTPSCRN and its event loop, shared by the send and the
// receive driver. A driver brings its title, its header text and its
// transaction (Ok); every other event is handled here alike.
#pragma once

#include <string_view>

#include "engine/session.h"

namespace velxfr::engine {

struct Driver {
    std::string_view title;
    // Appends the driver's introduction for a user who is logged on and has
    // not yet run the transaction.
    void (*append_header)(Session&) = nullptr;
    // The transaction Ok starts; empty while the driver has none.
    void (*transaction)(Session&) = nullptr;
    // View Result Backups; the item stays disabled for a driver without it.
    void (*view_backups)(Session&) = nullptr;
};

inline constexpr std::string_view kLogonRequiredText =
    "Logon required for Transfer!\r\n(Click \"Connect\" on Menu bar to logon...)\r\n\r\n";

// The connection status field: "Connected" while logged on, else
// "DisConnected", each in its own colours.
void show_connection_status(Session& s);

// Sets the main panel's title and the menu items that depend on the mode.
void prepare_main_panel(Session& s, const Driver& driver);

// Clears the summary text and shows FTPSCRN until the user leaves it (Exit
// or closing the window); then takes it off the screen.
void run_main_panel(Session& s, const Driver& driver);

// "FTP Server View/Delete": SRVLIST borrows the connection.
void run_server_view(Session& s);

}  // namespace velxfr::engine
