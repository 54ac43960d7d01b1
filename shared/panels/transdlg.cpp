#include "shared/panels/transdlg.h"

#include <algorithm>

namespace velxfr::panels {

std::string gauge_digits(unsigned percent) {
    const unsigned p = std::min(percent, 100u);
    std::string digits(3, '0');
    digits[0] = static_cast<char>('0' + p / 100);
    digits[1] = static_cast<char>('0' + p / 10 % 10);
    digits[2] = static_cast<char>('0' + p % 10);
    return digits;
}

void set_transdlg_fields(const gs::FieldArea& fields, unsigned percent, std::string_view line1,
                         std::string_view line2) {
    fields.set(kTransDlgGauge, gauge_digits(percent));
    fields.set(kTransDlgLine1, line1);
    fields.set(kTransDlgLine2, line2);
}

}  // namespace velxfr::panels
