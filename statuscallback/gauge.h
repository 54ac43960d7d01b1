// The transfer status callback's core: one call of the FTP client library's
// transfer events, with the library and the panel runtime behind three
// actions so that a test controls the statistics (and with them the clock).
//
// On every call: fetch the statistics (an error ends the call), do nothing
// more unless the status record's show flag is '1', send at most one "NOOP"
// when another 120 seconds of transfer time have passed than the record's
// keep-alive count says, then show or refresh TRANSDLG with the gauge and
// both lines. Nothing is kept between calls except what is in the record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shared/status_record.h"

namespace velxfr::gauge {

inline constexpr std::uint32_t kKeepAliveSeconds = 120;
inline constexpr std::size_t kNumberWidth = 13;  // line 2's two numbers

// The running transfer as the FTP client library reports it.
struct Statistics {
    std::uint32_t total_bytes = 0;
    std::uint32_t transferred_bytes = 0;
    std::uint32_t bytes_per_second = 0;  // not shown
    std::uint32_t elapsed_seconds = 0;
};

// What TRANSDLG shows for one call.
struct TransferView {
    unsigned percent = 0;  // 0 to 100
    std::string line1;
    std::string line2;
};

struct Actions {
    // Fills the statistics; false when the library reports an error.
    std::function<bool(Statistics&)> statistics;
    // Sends "NOOP" on the transfer's connection; its outcome does not matter.
    std::function<void()> send_noop;
    // Shows or refreshes TRANSDLG and returns at once.
    std::function<void(const TransferView&)> show_panel;
};

// Bytes transferred of total in whole percent, rounded half up from the
// per-mille; an empty file counts as complete, and more bytes than expected
// never show above 100.
[[nodiscard]] unsigned gauge_percent(std::uint32_t transferred, std::uint32_t total) noexcept;

// "Transferring <description> file to VEL..." for an upload, "Receiving
// <description> file from VEL..." for a download, empty for anything else.
[[nodiscard]] std::string direction_line(char direction, std::string_view description);

// "<transferred> bytes of <total> bytes transferred...", each number
// right-aligned in 13 characters with grouping commas.
[[nodiscard]] std::string bytes_line(std::uint32_t transferred, std::uint32_t total);

[[nodiscard]] TransferView view_of(status::View record, const Statistics& stats);

// One event of a running transfer.
void on_transfer_event(status::Span record, const Actions& actions);

// TRANSDLG through the panel runtime, function 1 (show or refresh, no wait).
void show_transdlg(const TransferView& view);

}  // namespace velxfr::gauge
