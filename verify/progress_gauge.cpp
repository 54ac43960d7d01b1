/*
 * Decides how often a pass redraws its progress panel and fills in the panel's gauge and text
 * lines. start_pass sets the step and the first record due, due() moves that mark on, and show()
 * writes the fields and refreshes once. start_pass has to run before each pass, or due() waits for
 * a record number left from the last one.
 */
#include "verify/progress_gauge.h"

#include <algorithm>

#include "shared/fixed_width.h"
#include "shared/panels/transdlg.h"
#include "verify/summary.h"

namespace velxfr::fileaud {

namespace {
constexpr std::uint64_t kRefreshesPerPass = 1000;
}  // namespace

// Rounds up to a multiple of 10: 6,750,000 bytes at 450 give 15,000 records, 15 per refresh, so a
// step of 20. The record length must not be 0.
std::uint64_t refresh_step(std::uint64_t file_size, std::size_t record_length) {
    const std::uint64_t per_refresh = file_size / record_length / kRefreshesPerPass;
    return std::max(kRefreshEvery, (per_refresh + kRefreshEvery - 1) / kRefreshEvery * kRefreshEvery);
}

void ProgressGauge::start_pass(std::uint64_t file_size, std::size_t record_length) {
    refresh_step_ = refresh_step(file_size, record_length);
    next_refresh_ = refresh_step_;
}

void ProgressGauge::show(std::uint64_t records_read, std::uint64_t expected, bool rewriting, bool last) {
    std::uint64_t gauge = 100;
    if (!last && expected != 0) {
        const std::uint64_t per_mille = records_read * 1000 / expected;
        // Adding 5 rounds to the nearest percent: 5 of 30 records are 166 per mille, shown as 17.
        // The cap matters because the expected count can be lower than the records really read.
        gauge = std::min<std::uint64_t>((per_mille + 5) / 10, 100);
    }
    const gs::FieldArea f = panel_.fields();
    f.set(panels::kTransDlgGauge, digits_text(gauge, 3));
    f.set(panels::kTransDlgLine1, line1_, ' ');
    std::string line2 =
        rewriting ? "Verifying and Re-Writing: Processing record - " : "Verifying: Processing record - ";
    line2 += edited_count(records_read, 7);
    f.set(panels::kTransDlgLine2, line2, '\0');
    panel_.refresh();
}

}  // namespace velxfr::fileaud
