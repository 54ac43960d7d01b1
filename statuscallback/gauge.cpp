#include "statuscallback/gauge.h"

#include "shared/fixed_width.h"
#include "shared/panels/transdlg.h"
#include "velpanels/areas.h"

namespace velxfr::gauge {

unsigned gauge_percent(std::uint32_t transferred, std::uint32_t total) noexcept {
    // The product needs 64 bits: a 4 GB file times 1000 does not fit in 32.
    std::uint64_t per_mille = 1000;
    if (total != 0) per_mille = static_cast<std::uint64_t>(transferred) * 1000 / total;
    if (per_mille > 1000) per_mille = 1000;
    return static_cast<unsigned>((per_mille + 5) / 10);
}

std::string direction_line(char direction, std::string_view description) {
    std::string line;
    if (direction == status::kDirectionUpload) {
        line.append("Transferring ").append(description).append(" file to VEL...");
    } else if (direction == status::kDirectionDownload) {
        line.append("Receiving ").append(description).append(" file from VEL...");
    }
    return line;
}

std::string bytes_line(std::uint32_t transferred, std::uint32_t total) {
    return format_grouped(transferred, kNumberWidth) + " bytes of " + format_grouped(total, kNumberWidth) +
           " bytes transferred...";
}

TransferView view_of(status::View record, const Statistics& stats) {
    const char direction = record[status::kDirection.offset];
    const std::string_view description = text_to_nul(field_view(record, status::kDescription));
    return TransferView{gauge_percent(stats.transferred_bytes, stats.total_bytes),
                        direction_line(direction, description), bytes_line(stats.transferred_bytes, stats.total_bytes)};
}

void on_transfer_event(status::Span record, const Actions& actions) {
    Statistics stats;
    if (!actions.statistics(stats)) return;
    if (record[status::kShowFlag.offset] != '1') return;

    // One NOOP per call at most: after a long gap the count catches up over
    // the following calls rather than in a burst on the busy connection.
    const auto due = static_cast<std::uint16_t>(stats.elapsed_seconds / kKeepAliveSeconds);
    const std::uint16_t sent = status::keep_alive_count(record);
    if (due > sent) {
        status::set_keep_alive_count(record, static_cast<std::uint16_t>(sent + 1));
        actions.send_noop();
    }

    actions.show_panel(view_of(record, stats));
}

void show_transdlg(const TransferView& view) {
    // A fresh panel each call: the runtime keeps the window open by name, so
    // nothing of ours has to outlive the call.
    gs::Panel panel(panels::kTransDlg);
    panels::set_transdlg_fields(panel.fields(), view.percent, view.line1, view.line2);
    (void)panel.refresh();  // a repaint: nothing to wait for
}

}  // namespace velxfr::gauge
