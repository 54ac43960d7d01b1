// XFRGAUGE's one export. The engine looks it up by name after a logon and
// registers it with the FTP client library for the transfer start, progress
// and end events, with the address of its 34-byte status record as user data.
#pragma once

#include "velftp.h"

#ifdef __cplusplus
extern "C" {
#endif

// Has the type velftp_event_callback; the event and value are not used.
// Returns 0 always.
int32_t TRANSINIT(velftp_handle handle, int32_t event, int32_t value, void* status_record);

#ifdef __cplusplus
}
#endif
