/*
 * Compares the transfer dialog's gauge digits and its 158-byte field area with literal text, so a
 * change in clamping, width, padding or field order shows up.
 */
#include "shared/panels/transdlg.h"

#include <gtest/gtest.h>

#include <string>

#include "velpanels/areas.h"

namespace velxfr::panels {
namespace {

TEST(CommonPanels, GaugeDigitsStayWithinThreeDigits) {
    const struct {
        unsigned percent;
        const char* digits;
    } cases[] = {{0, "000"}, {7, "007"}, {33, "033"}, {100, "100"}, {101, "100"}, {4000000000u, "100"}};
    for (const auto& c : cases) EXPECT_EQ(gauge_digits(c.percent), c.digits) << c.percent;
}

TEST(CommonPanels, TransDlgFieldsArePaddedAndCutAtTheirWidths) {
    gs::Panel panel(kTransDlg);
    // The old x bytes must be gone afterwards: one left behind the five characters of "short"
    // would fail the comparison with blanks.
    panel.fields().fill(kTransDlgLine1, 'x');
    const std::string long_line(100, 'L');
    set_transdlg_fields(panel.fields(), 67, "short", long_line);

    const std::string area(panel.field_bytes().begin(), panel.field_bytes().end());
    ASSERT_EQ(area.size(), 3u + 80u + 75u);
    EXPECT_EQ(area.substr(0, 3), "067");
    EXPECT_EQ(area.substr(3, 80), "short" + std::string(75, ' '));
    EXPECT_EQ(area.substr(83, 75), std::string(75, 'L'));
}

}  // namespace
}  // namespace velxfr::panels
