// Shows the example panels in a fixed order, for runs driven by a steps file
// (VELXFR_PANELS=script:<file>): NOMAIN, the main panel refreshed, the logon
// panel, a question, a folder dialog, then the main panel until Exit or
// close. Prints each answer on stdout (never a password), and at the end
// whether Qt was loaded.
#include <cstdio>
#include <fstream>
#include <string>

#include "example_panels.h"
#include "velpanels/nomain.h"

int main() {
    gs::OwnerPanel owner;
    gs::Panel main_panel(example::kMain);
    main_panel.fields().set(2, "DisConnected");
    main_panel.refresh();

    gs::Panel logon(example::kLogon);
    logon.set_focus(2);
    const unsigned logon_event = logon.show();
    std::printf("logon %u user=%s password-length=%zu\n", logon_event, std::string(logon.fields().text(1)).c_str(),
                logon.fields().text(2).size());

    main_panel.set_message("Do you want to go on?\r\nReally?", "24");
    std::printf("question %u\n", static_cast<unsigned>(main_panel.show()));

    const gs::DialogResult folder = gs::browse_folder(main_panel.window(), "Please select a folder");
    std::printf("folder %s %s\n", folder.status == gs::DialogStatus::chosen ? "chosen" : "cancelled",
                folder.path.c_str());

    unsigned event = 0;
    do {
        event = main_panel.show();
        std::printf("main %u\n", event);
    } while (event != 2 && !gs::is_close_event(static_cast<std::uint16_t>(event)));

    // Whether Qt came into the process (only a chosen Qt back end brings it).
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool qt = false;
    while (std::getline(maps, line)) qt = qt || line.find("libQt6") != std::string::npos;
    std::printf("qt %s\n", qt ? "loaded" : "not loaded");
    return 0;
}
