/*
 * Keeps the keep-alive count inside the caller's 34-byte record, so it carries over between calls.
 */
#include "shared/status_record.h"

namespace velxfr::status {

std::uint16_t keep_alive_count(View record) noexcept {
    return read_u16le(field_view(record, kKeepAliveCount));
}

void set_keep_alive_count(Span record, std::uint16_t n) noexcept {
    write_u16le(field_span(record, kKeepAliveCount), n);
}

}  // namespace velxfr::status
