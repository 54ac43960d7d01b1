// The verification progress panel: its gauge, its two lines, and how often
// a pass refreshes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "velpanels/areas.h"
#include "verify/fileaud_panels.h"

namespace velxfr::fileaud {

// The progress panel is refreshed every 10th record; on a file of more than
// some 10,000 records every n-th, a multiple of 10, so that a pass refreshes
// about a thousand times whatever the size of its file.
inline constexpr std::uint64_t kRefreshEvery = 10;

[[nodiscard]] std::uint64_t refresh_step(std::uint64_t file_size, std::size_t record_length);

class ProgressGauge {
public:
    // The first line, naming the file being verified.
    void set_title(std::string line1) { line1_ = std::move(line1); }

    // A new pass over a file of `file_size` bytes starts its refresh count over.
    void start_pass(std::uint64_t file_size, std::size_t record_length);

    // True at every step-th record; the count is compared with the next one
    // due rather than divided, once per record.
    [[nodiscard]] bool due(std::uint64_t records_read) {
        if (records_read != next_refresh_) return false;
        next_refresh_ += refresh_step_;
        return true;
    }

    // `last` fills the gauge whatever the counts say.
    void show(std::uint64_t records_read, std::uint64_t expected, bool rewriting, bool last);

private:
    std::string line1_;
    std::uint64_t refresh_step_ = kRefreshEvery;
    std::uint64_t next_refresh_ = kRefreshEvery;
    gs::Panel panel_{kVerifyProgress};
};

}  // namespace velxfr::fileaud
