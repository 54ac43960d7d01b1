// The two log tools of the main panel's Transaction History menu.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/session.h"
#include "shared/logs.h"

namespace velxfr::engine {

using logs::kClearDisabledText;
using logs::kClearFailedText;
using logs::kClearQuestionText;
using logs::kViewFailedText;

// Shows the history log in NOTEPAD.EXE from the Windows directory and waits
// until the user closes it.
void view_log(Session& s);

// Deletes the history log after the user agreed, and starts an empty one.
// Refused when the disable-clear setting is on; a log that cannot be
// deleted (read-only) is reported and kept.
void clear_log(Session& s);

// ---- the end of a send or receive run ----------------------------------
// A send run ends with the transcript, its CSV lines, then the next
// transaction number; a receive run writes each file's CSV lines as it goes
// and ends with the transcript and the next number.

// The summary text, up to its first NUL, and CR LF CR LF into VELXFR-H.LOG.
void append_transcript(Session& s);

// The CSV row of one summary row (a 17-character count entry) of file type
// `type` (1 to 6): the run's transaction number and date, the type's
// description as the settings hold it, and its upload (SEND) or download
// (RECV) PC file name. The row points into the session and `count_entry`.
[[nodiscard]] logs::CsvRow csv_row(Session& s, std::string_view tran_type, int type, std::int16_t result_code,
                                   FieldView count_entry);
void append_csv_rows(Session& s, std::span<const logs::CsvRow> rows);

// Adds one to the transaction number and rewrites VELXFR.CFG.
void advance_transaction_number(Session& s);

}  // namespace velxfr::engine
