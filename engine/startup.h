// Start-up: what every engine call does before its mode, whatever the mode.
#pragma once

#include "engine/session.h"

namespace velxfr::engine {

// Runs the fifteen start-up steps: summary and result cleared, current
// directory, provider ID, clock, configuration and working settings, logs,
// file type count, call record cleaning, file name tables, provider ID
// saved, backup folder check, logon user ID, settings lock, Windows and temp
// folders, and finally the connection.
void run_startup(Session& s);

// The pieces, for the tests beside them.

// Entries 1 to the file type count: a type above the count (or negative)
// becomes 0, and so does a type that an earlier entry already names.
void clean_call_record(callrec::Span record, int file_type_count) noexcept;

// The clock values of the platform's local clock as it reads now.
[[nodiscard]] clock::Values clock_now();

// The clock values of the call: taken once here, for the header, the logs
// and the backup names.
void read_clock(Session& s);

// Copies the settings the panels edit from the configuration record into
// their field areas.
void load_working_settings(Session& s);

// Both log paths from the record's log folder (the current directory when
// it is empty), and the logs made when missing. At start and after the log
// folder is saved.
void open_logs(Session& s);

// The upload and download PC file names of types 1 to 6, as the logs show them.
void build_name_tables(Session& s);

// The 8 bytes of the call record's provider ID, NULs turned into blanks,
// stored in the configuration (and saved) when they differ from it.
void store_provider_id(Session& s);

}  // namespace velxfr::engine
