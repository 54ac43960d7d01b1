// What the send and the receive transaction share: finding the entry a
// type still waits on, passes over the types with the offer to try the
// failed ones again, and the end of the transaction (one per call).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "engine/session.h"

namespace velxfr::engine {

// The first entry that names `type` and has not been handled yet; 0 for none.
[[nodiscard]] int waiting_entry(const Session& s, int type);

// Runs `pass` over the types; while a file failed, asks `question` and,
// on Yes with the connection ready again, makes the entries whose code is
// one of `retried` wait again and runs another pass.
using TransferPass = void (*)(Session&);
void run_passes_with_retry(Session& s, TransferPass pass, std::string_view question,
                           std::initializer_list<std::int16_t> retried);

// The next transaction number, and Ok and Connect off for the rest of the call.
void end_transaction(Session& s);

}  // namespace velxfr::engine
