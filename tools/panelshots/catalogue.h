// Every panel of every deliverable, each with sample values to show: what
// panelshots draws and what the panel audit test walks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "velpanels/areas.h"

namespace velxfr::panelshots {

struct Entry {
    const gs::PanelDef* def;
    std::string file;  // without .png
    std::function<void(gs::Panel&)> fill;
};

[[nodiscard]] std::vector<Entry> catalogue();

}  // namespace velxfr::panelshots
