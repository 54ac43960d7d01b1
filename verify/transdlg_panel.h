// TRANSDLG, the small progress panel with a percentage gauge and two lines.
// FILEAUD shows it while it reads a data file; the transfer status callback
// shows the same panel during a transfer, so the table lives in one place.
#pragma once

#include "velpanels/definition.h"

namespace velxfr::panels {

inline constexpr int kTransDlgGauge = 1;  // 3 digits, percent
inline constexpr int kTransDlgLine1 = 2;  // 80 characters
inline constexpr int kTransDlgLine2 = 3;  // 75 characters

inline constexpr gs::Control kTransDlgControls[] = {
    gs::gauge(kTransDlgGauge, 1, 1).span(2),
    gs::label_field(kTransDlgLine1, 80, 2, 1).span(2),
    gs::label_field(kTransDlgLine2, 75, 3, 1).span(2),
};

inline constexpr gs::PanelDef kTransDlg{"TRANSDLG", "Transfer Status", kTransDlgControls};
static_assert(gs::check(kTransDlg).empty());

}  // namespace velxfr::panels
