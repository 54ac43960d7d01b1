// TRANSDLG, the small progress panel: a percentage gauge and two lines. The
// transfer status callback shows it during a put or get, FILEAUD while it
// reads a data file; the table lives here so both draw the same panel.
#pragma once

#include <cstdint>
#include <string>

#include "velpanels/areas.h"
#include "velpanels/definition.h"

namespace velxfr::panels {

inline constexpr int kTransDlgGauge = 1;  // 3 digits, percent
inline constexpr int kTransDlgLine1 = 2;  // 80 characters
inline constexpr int kTransDlgLine2 = 3;  // 75 characters

inline constexpr int kTransDlgGaugeWidth = 3;
inline constexpr int kTransDlgLine1Width = 80;
inline constexpr int kTransDlgLine2Width = 75;

inline constexpr gs::Control kTransDlgControls[] = {
    gs::gauge(kTransDlgGauge, 1, 1).span(2),
    gs::label_field(kTransDlgLine1, kTransDlgLine1Width, 2, 1).span(2),
    gs::label_field(kTransDlgLine2, kTransDlgLine2Width, 3, 1).span(2),
};

inline constexpr gs::PanelDef kTransDlg{"TRANSDLG", "Transfer Status", kTransDlgControls};
static_assert(gs::check(kTransDlg).empty());
static_assert(gs::field_area_size(kTransDlg) == 3 + 80 + 75);

// The gauge's three digits, "000" to "100"; a larger percentage shows as 100
// so the field never holds more than it can.
[[nodiscard]] std::string gauge_digits(unsigned percent);

// Writes the gauge and both lines into a TRANSDLG field area (or one laid out
// like it), each padded with blanks and cut at its width.
void set_transdlg_fields(const gs::FieldArea& fields, unsigned percent, std::string_view line1, std::string_view line2);

}  // namespace velxfr::panels
