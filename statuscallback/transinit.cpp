// TRANSINIT: the thin adapter between the FTP client library's callback and
// the gauge core.
#include "statuscallback/transinit.h"

#include <type_traits>

#include "shared/module_entry.h"
#include "statuscallback/gauge.h"

static_assert(std::is_same_v<decltype(&TRANSINIT), velftp_event_callback>);

extern "C" __attribute__((visibility("default"))) int32_t TRANSINIT(velftp_handle handle, int32_t, int32_t,
                                                                    void* status_record) {
    using namespace velxfr;
    if (status_record == nullptr) return 0;
    // Called from inside the library's transfer loop; 0 lets the transfer go on.
    return guarded_entry(
        "TRANSINIT",
        [&] {
            const status::Span record(static_cast<char*>(status_record), status::kSize);
            const gauge::Actions actions{
                [handle](gauge::Statistics& out) {
                    velftp_transfer_stats s{};
                    if (velftp_transfer_status(handle, &s) != 0) return false;
                    out = {s.expected_bytes, s.transferred_bytes, s.bytes_per_second, s.elapsed_seconds};
                    return true;
                },
                // A keep-alive the server did not answer shows at the engine's next command.
                [handle] { (void)velftp_send_command(handle, "NOOP", ""); },
                gauge::show_transdlg,
            };
            gauge::on_transfer_event(record, actions);
            return 0;
        },
        [] { return 0; });
}
