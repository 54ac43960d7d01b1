/*
 * Resolves the gauge's entry point and attaches it to whatever FTP handle the session holds at
 * that moment, so the handle must be set first.
 */
#include "engine/status_callback.h"

#include <type_traits>

namespace velxfr::engine {

void register_status_callback(Session& s) {
    // Later logons in the call reuse the program the first one loaded.
    if (!s.gauge.loaded() && !s.gauge.load(kGaugeProgramName).ok()) return;
    using Callback = std::remove_pointer_t<velftp_event_callback>;
    velftp_event_callback entry = s.gauge.entry<Callback>(kGaugeEntryName);
    if (entry == nullptr) return;
    // An event the library refuses runs without the gauge.
    for (const std::int32_t event :
         {VELFTP_EVENT_TRANSFER_START, VELFTP_EVENT_TRANSFER_PROGRESS, VELFTP_EVENT_TRANSFER_END})
        (void)velftp_register_event_callback(s.handle, event, entry, s.status_record.data());
}

}  // namespace velxfr::engine
