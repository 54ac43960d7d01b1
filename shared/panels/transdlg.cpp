/*
 * Writes progress as text into a field area; nothing here shows the panel.
 */
#include "shared/panels/transdlg.h"

#include <algorithm>

#include "shared/fixed_width.h"

namespace velxfr::panels {

std::string gauge_digits(unsigned percent) {
    // Clamping first keeps the text at three digits: 250 becomes 100.
    return digits_text(std::min(percent, 100u), kTransDlgGaugeWidth);
}

void set_transdlg_fields(const gs::FieldArea& fields, unsigned percent, std::string_view line1,
                         std::string_view line2) {
    fields.set(kTransDlgGauge, gauge_digits(percent));
    fields.set(kTransDlgLine1, line1);
    fields.set(kTransDlgLine2, line2);
}

}  // namespace velxfr::panels
