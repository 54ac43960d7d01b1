// The upload pass: every entry of the call record that still waits (result
// 0) is sent, one file per file type and the types in order 1 to 6. Before
// each put a "SITE" command tells the server how to allocate the data set;
// the put runs with the status callback showing its progress, and its
// outcome goes into the summary text and the entry's result code (1 sent,
// -1 failed; a failure also sets the call's -1). A refused "SITE" fails the
// file before its put. The remains of a failed put are deleted from the
// server, when the server had accepted the put, unless the settings keep
// server files.
#pragma once

#include <cstdint>
#include <string>

#include "engine/session.h"

namespace velxfr::engine {

// How one file goes to the server, from its record length: "0000" (records
// of undefined length) is sent as it stands into an undefined-format data
// set; any other length as text into fixed blocked records of that length.
// The upload type override sends every file byte for byte, the data set
// allocation unchanged.
struct UploadForm {
    std::int32_t transfer_type = 0;  // VELFTP_TYPE_BINARY or VELFTP_TYPE_ASCII
    std::string site_parameters;
};
[[nodiscard]] UploadForm upload_form(FieldView record_length, bool override_type);

// A put counts as sent only when the library confirmed it and every byte of
// the file went: a byte count that differs is a failed upload too.
enum class PutOutcome { sent, count_differs, failed };
[[nodiscard]] PutOutcome put_outcome(std::int32_t put, const velftp_transfer_stats& stats) noexcept;

// After a lost connection the files still waiting fail at once, and the
// session is marked not logged on.
void run_upload_pass(Session& s);

}  // namespace velxfr::engine
