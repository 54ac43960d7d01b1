// The two logs: the history journal VELXFR-H.LOG (free text, CR LF lines)
// and the comma-separated log FTPLOG.CSV (one record per CR LF line).
//
// Every entry is appended with O_APPEND in one write, so entries of
// different programs never interleave. A log that cannot be written never
// stops a run: the writers return a result the caller may ignore.
//
// CSV records are the 150-character records of the layout without their
// trailing blanks, so the last column reads as a number; files written with
// padded lines read the same in a CSV reader. Deletion lines end at their
// last non-blank character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shared/count_entry.h"
#include "shared/fixed_width.h"

namespace velxfr::logs {

inline constexpr std::string_view kHistoryLogName = "VELXFR-H.LOG";
inline constexpr std::string_view kCsvLogName = "FTPLOG.CSV";
// Width of the log path fields shown on the settings panels.
inline constexpr std::size_t kLogPathWidth = 120;

inline constexpr std::size_t kCsvRecordWidth = 150;  // without the CR LF
inline constexpr std::size_t kCsvHeaderLength = 132;
inline constexpr std::size_t kCsvDataLength = 109;
inline constexpr std::size_t kDeletionLineWidth = 80;

inline constexpr std::string_view kCsvHeader =
    "\"Transaction #\",\"Current Date\",\"TranType\",\"PC Filename\",\"TranFile Name\","
    "\"Submit Date\",\"Record Type\",\"Submission Count\",\"Return Code\"";
static_assert(kCsvHeader.size() == kCsvHeaderLength);

inline constexpr std::string_view kConnectionFailureText =
    "SSL Negotiation/Connection Failure!\r\n\r\nYour PC is not connected to the Internet or is not\r\n"
    "properly configured to enable a Secure connection to VEL.";

// The history log tools (View Log, Clear Log) of the engine's and the
// launcher's menus.
inline constexpr std::string_view kClearDisabledText = "Clear Transaction Log functionality\r\nhas been disabled!";
inline constexpr std::string_view kClearQuestionText = "Are you sure you want to delete the \r\nTransaction Logfile?";
inline constexpr std::string_view kClearFailedText =
    "An Error occured clearing the FTP Logfile!\r\n\r\n"
    "File may be Read-Only or User has insufficient rights!";
inline constexpr std::string_view kViewFailedText = "The Transaction Logfile cannot be shown!";

// What FTPERROR says when View Log's viewer did not show the log: it could
// not be started (start_error says why) or it ended with a non-zero
// exit_code. The log's path comes with it, so the user can open it another
// way. Empty when the viewer did its work.
[[nodiscard]] std::string view_failure_text(std::string_view log_path, bool started, std::string_view start_error,
                                            int exit_code);

inline constexpr std::string_view kTranTypeSend = "SEND";
inline constexpr std::string_view kTranTypeReceive = "RECV";

// ---- paths ---------------------------------------------------------------

// The log folder (100 characters, NUL-padded) up to its first NUL, or the
// current directory when the folder is all NUL or all blank, joined with the
// platform separator to `file_name`. The path is not cut to the width of the
// log path fields: a cut path would name another file.
[[nodiscard]] std::string log_path(FieldView log_folder, std::string_view current_dir, std::string_view file_name);
[[nodiscard]] std::string history_log_path(FieldView log_folder, std::string_view current_dir);
[[nodiscard]] std::string csv_log_path(FieldView log_folder, std::string_view current_dir);

// ---- results -------------------------------------------------------------

enum class WriteStatus { written, exists, failed };

struct [[nodiscard]] WriteResult {
    WriteStatus status = WriteStatus::written;
    int error = 0;  // errno when failed

    [[nodiscard]] bool ok() const noexcept { return status != WriteStatus::failed; }
};

struct [[nodiscard]] CreateResult {
    WriteResult history;
    WriteResult csv;
};

// For each log: when it does not exist, create it (an empty history log; a
// CSV log holding its header record). A log that exists, or that cannot be
// opened for another reason, is left untouched.
CreateResult create_logs_if_missing(const std::string& history_path, const std::string& csv_path);

// ---- the history log -----------------------------------------------------

// The summary text byte for byte up to its first NUL (all of it when it has
// none), then CR LF CR LF.
WriteResult append_transcript(const std::string& history_path, std::span<const char> summary_text);

struct Deletion {
    std::string_view date;         // MM/DD/YYYY, when the server list was opened
    std::string_view time;         // HH:MM
    FieldView description;         // the file type's description, used up to its first NUL
    std::string_view submit_date;  // MM/DD/YYYY
    std::string_view submit_time;  // HH:MM
};
// The three lines of a deletion entry (each cut at 80 characters, without
// trailing blanks) and two empty lines, all ended by CR LF.
[[nodiscard]] std::string deletion_entry_text(const Deletion& d);
WriteResult append_deletion(const std::string& history_path, const Deletion& d);

// ---- the CSV log ---------------------------------------------------------

// "-" when negative, else "0", then the absolute value as 2 digits
// (-2 -> "-02", 1 -> "001", 0 -> "000"); values beyond 99 show as 99.
[[nodiscard]] std::string return_code_text(int code);

struct CsvRow {
    FieldView transaction_number;  // 9 digits from the configuration record
    std::string_view date;         // date of the run, MM/DD/YYYY
    std::string_view tran_type;    // kTranTypeSend or kTranTypeReceive
    FieldView description;         // 30 characters, the file type's description
    FieldView pc_file_name;        // 20 characters, upload or download PC file name
    FieldView entry;               // the summary row, a 17-character count entry
    int result_code = 0;           // the file type's entry result code
};

// One record (its 109 characters of data, no padding) and CR LF. The data keep their
// columns whatever the fields hold: NULs and line ends become blanks, a
// double quote inside a quoted field becomes a single quote, and a comma or
// double quote inside an unquoted field becomes a blank.
[[nodiscard]] std::string csv_line(const CsvRow& row);
// The header record (132 characters) and CR LF.
[[nodiscard]] std::string csv_header_line();
// All lines in one write.
WriteResult append_csv_lines(const std::string& csv_path, std::span<const CsvRow> rows);

// Appends `bytes` to `path` (created when missing) in one write.
WriteResult append_bytes(const std::string& path, std::string_view bytes);

}  // namespace velxfr::logs
