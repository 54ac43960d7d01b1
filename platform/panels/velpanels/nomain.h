// The hidden owner panel NOMAIN: the launcher, the installer and the bridge
// open it before any other panel and close it when they end; the libraries
// they call draw their panels without it. It has no fields and is never drawn.
//
//   gs::OwnerPanel owner;   // opens NOMAIN (function 1, returns at once)
//   ...                     // closes it when it goes out of scope
#pragma once

#include "velpanels/areas.h"

namespace gs {

inline constexpr PanelDef kNoMain{"NOMAIN", "VEL", {}, WindowKind::hidden};

class OwnerPanel {
public:
    OwnerPanel() : panel_(kNoMain) {
        panel_.control().function = kShowAndReturn;
        panel_.call();
    }
    OwnerPanel(const OwnerPanel&) = delete;
    OwnerPanel& operator=(const OwnerPanel&) = delete;
    ~OwnerPanel() { panel_.close(); }

    [[nodiscard]] std::uint32_t window() const { return panel_.window(); }

private:
    Panel panel_;
};

}  // namespace gs
