// The dispatch by mode, after start-up, and the end of the call.
#pragma once

#include "engine/session.h"

namespace velxfr::engine {

// '1' send, '2' receive, '3' receive every defined type, '8' file settings,
// '9' transaction number; any other mode does nothing.
void dispatch(Session& s);

// Entries 1 to the file type count get the types 1, 2, 3 ... (mode '3').
void fill_all_types(callrec::Span record, int file_type_count) noexcept;

// What mode '9' reports: the configuration's transaction number, 0 when the
// field does not hold nine digits.
[[nodiscard]] std::int32_t reported_transaction_number(const config::Record& record) noexcept;

}  // namespace velxfr::engine
