/*
 * Builds the entries of the history log and the CSV log and puts them on disk. An entry is
 * composed in memory as one string, then the log is opened for appending, written and closed, and
 * the outcome comes back as a WriteResult. Creating the logs is a separate step, and only that
 * step writes the CSV header, so it has to run before the first append if the file is to start
 * with one. No file stays open between calls.
 */
#include "shared/logs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "velos/open_file.h"
#include "velos/path.h"

namespace velxfr::logs {

namespace {

constexpr std::string_view kCrLf = "\r\n";

WriteResult failed(int err) {
    return WriteResult{WriteStatus::failed, err};
}

WriteResult failed(const velos::Status& status) {
    return failed(status.error());
}

// One write for the whole entry; a short write (full disk) goes on with the
// rest so that as much as possible lands. A late error the close reports counts.
WriteResult write_and_close(velos::OpenFile& file, std::string_view bytes) {
    // Both results are collected before either is tested, so the file is closed even after a
    // failed write. The write error is the one reported when both fail.
    const velos::Status written = file.write_all(bytes.data(), bytes.size());
    const velos::Status closed = file.close();
    if (!written.ok()) return failed(written);
    if (!closed.ok()) return failed(closed);
    return {};
}

WriteResult create_if_missing(const std::string& path, std::string_view content) {
    {
        velos::OpenFile probe;  // read only: closed unchanged
        const velos::Status opened = probe.open_for_reading(path);
        if (opened.ok()) return WriteResult{WriteStatus::exists, 0};
        // Only ENOENT leads on to creation; with another error the log may well exist, so it is
        // reported instead.
        if (opened.error() != ENOENT) return failed(opened);
    }
    // Created new: if another program made it meanwhile, its file stays.
    velos::OpenFile file;
    if (const velos::Status s = file.create_new(path); !s.ok())
        return s.error() == EEXIST ? WriteResult{WriteStatus::exists, 0} : failed(s);
    return write_and_close(file, content);
}

// Keeps a field's text inside its CSV column.
void clean_column(std::string& s, bool quoted) {
    for (char& c : s) {
        // Where char is signed, bytes from 0x80 up would compare as less than 0x20 and be blanked;
        // the cast lets them through.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || (c == ',' && !quoted)) {
            c = ' ';
        } else if (c == '"') {
            c = quoted ? '\'' : ' ';
        }
    }
}

// The result has exactly width characters, because cleaning replaces one for one. Text behind a
// NUL is kept: AB, NUL, CD in width 6 becomes "AB CD ".
std::string column(FieldView v, std::size_t width, bool quoted) {
    std::string s(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), width)));
    s.resize(width, ' ');
    clean_column(s, quoted);
    return s;
}

std::string column(std::string_view v, std::size_t width, bool quoted) {
    return column(FieldView(v.data(), v.size()), width, quoted);
}

std::string cut_line(std::string line) {
    // The cut comes before the trimming so that blanks it exposes at the end go too. CR LF is
    // added on top of the 80 characters.
    if (line.size() > kDeletionLineWidth) line.resize(kDeletionLineWidth);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += kCrLf;
    return line;
}

}  // namespace

std::string log_path(FieldView log_folder, std::string_view current_dir, std::string_view file_name) {
    std::string_view folder = text_to_nul(log_folder);
    // A folder field that starts with a NUL counts as unset, whatever follows that NUL.
    if (is_all_blank(log_folder) || folder.empty())
        folder = text_to_nul(FieldView(current_dir.data(), current_dir.size()));
    return velos::join(folder, file_name);
}

std::string history_log_path(FieldView log_folder, std::string_view current_dir) {
    return log_path(log_folder, current_dir, kHistoryLogName);
}

std::string csv_log_path(FieldView log_folder, std::string_view current_dir) {
    return log_path(log_folder, current_dir, kCsvLogName);
}

CreateResult create_logs_if_missing(const std::string& history_path, const std::string& csv_path) {
    // Braced initializers run left to right, so the history log is tried first, and its failure
    // does not stop the attempt on the CSV log.
    return CreateResult{create_if_missing(history_path, {}), create_if_missing(csv_path, csv_header_line())};
}

WriteResult append_bytes(const std::string& path, std::string_view bytes) {
    velos::OpenFile file;
    if (const velos::Status s = file.open_for_appending(path); !s.ok()) return failed(s);
    return write_and_close(file, bytes);
}

WriteResult append_transcript(const std::string& history_path, std::span<const char> summary_text) {
    std::string entry(text_to_nul(summary_text));
    entry += "\r\n\r\n";
    return append_bytes(history_path, entry);
}

std::string view_failure_text(std::string_view log_path, bool started, std::string_view start_error, int exit_code) {
    // exit_code counts only when the viewer started; otherwise start_error supplies the reason.
    if (started && exit_code == 0) return {};
    const std::string why =
        started ? "The viewer ended with exit code " + std::to_string(exit_code) + "." : std::string(start_error);
    return std::string(kViewFailedText) + "\r\n\r\n" + std::string(log_path) + "\r\n\r\n" + why;
}

std::string deletion_entry_text(const Deletion& d) {
    std::string text;
    text += cut_line("Transaction: DELETION       Date: " + std::string(d.date) + "  Time: " + std::string(d.time));
    // With a 30-character description and the documented date and time widths this line has 70
    // characters, so only a longer description gets cut.
    text += cut_line("  " + std::string(text_to_nul(d.description)) + " file submitted on " +
                     std::string(d.submit_date) + " at " + std::string(d.submit_time));
    text += cut_line("  deleted from FTP Server!");
    text += kCrLf;
    text += kCrLf;
    return text;
}

WriteResult append_deletion(const std::string& history_path, const Deletion& d) {
    return append_bytes(history_path, deletion_entry_text(d));
}

std::string return_code_text(int code) {
    // Clamping comes before abs because the absolute value of the smallest int does not fit in an
    // int. A code of -250 gives "-99".
    const int magnitude = std::min(std::abs(std::clamp(code, -99, 99)), 99);
    return (code < 0 ? "-" : "0") + digits_text(static_cast<std::uint64_t>(magnitude), 2);
}

// The columns take 9 + 10 + 4 + 30 + 20 + 10 + 1 + 6 + 3 = 93 characters, and 8 commas and 8
// quotes bring the data to 109. A change to a width here shifts the columns after it.
std::string csv_line(const CsvRow& row) {
    const FieldView entry = row.entry;
    std::string line;
    line.reserve(kCsvRecordWidth + 2);
    line += column(row.transaction_number, 9, false);
    line += ',';
    line += column(row.date, 10, false);
    line += ",\"";
    line += column(row.tran_type, 4, true);
    line += "\",\"";
    line += column(row.description, 30, true);
    line += "\",\"";
    line += column(row.pc_file_name, 20, true);
    line += "\",";
    // If the entry is too short, field_view gives fewer bytes or none and column fills up with
    // blanks, so the later columns stay in place.
    line += column(field_view(entry, countentry::kDate), 10, false);
    line += ",\"";
    line += column(field_view(entry, countentry::kRecordClass), 1, true);
    line += "\",";
    line += column(field_view(entry, countentry::kCount), 6, false);
    line += ',';
    line += return_code_text(row.result_code);
    // No blank padding after the last column: a spreadsheet would read the
    // return code as text.
    line += kCrLf;
    return line;
}

std::string csv_header_line() {
    std::string line(kCsvHeader);
    line += kCrLf;
    return line;
}

WriteResult append_csv_lines(const std::string& csv_path, std::span<const CsvRow> rows) {
    // With no rows the result is the default "written", and the file is neither opened nor
    // created.
    if (rows.empty()) return {};
    std::string lines;
    lines.reserve(rows.size() * (kCsvRecordWidth + 2));
    for (const CsvRow& row : rows) lines += csv_line(row);
    return append_bytes(csv_path, lines);
}

}  // namespace velxfr::logs
