// The transaction number handed out once, whatever else runs in the folder.
//
// Two engines may run at once on one data folder (the launcher's and one a
// provider's program started through XFRCALL, or two of those). Each takes
// its number when its send or receive begins: under a short lock of its own
// (the lock file .VELXFR-TXN.lock beside VELXFR.CFG, held only for one
// read-advance-write, never while a panel waits, and apart from the
// launcher's folder lock) the number VELXFR.CFG holds becomes the run's and
// the file moves on to the next. The lock file also records which process
// holds which number, so the verification module, loaded into that process,
// writes the same number into the headers it makes. A run that ends without
// a transaction gives its number back when nobody has taken one since.
//
// Whole-record saves go through save_keeping_transaction_number, so a
// program's older copy of the record never moves the file's number back.
#pragma once

#include <optional>
#include <string>

#include "shared/config_file.h"
#include "shared/config_record.h"

namespace velxfr::config {

inline constexpr const char* kTransactionLockName = ".VELXFR-TXN.lock";

// Takes this run's number: the one VELXFR.CFG holds now goes into `record`
// and the file holds the next. False (record unchanged) when the file could
// not be read, locked or written; the run then uses the number it read at start.
[[nodiscard]] bool reserve_transaction_number(const std::string& config_file, Span record);

// A run whose number was not used: the file goes back to it when it still
// holds the number after it.
void return_transaction_number(const std::string& config_file, View record);

// The number (9 digits) this process holds in the folder of `config_file`.
[[nodiscard]] std::optional<std::string> reserved_transaction_number(const std::string& config_file);

// rewrite_config, except that a number the file holds beyond the record's
// (another run took it meanwhile) stays in the file.
[[nodiscard]] SaveResult save_keeping_transaction_number(const std::string& config_file, View record);

}  // namespace velxfr::config
