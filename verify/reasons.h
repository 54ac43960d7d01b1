// Why a file failed its check, in one line with its numbers: which check,
// what was expected and what was found, and the record where the pass
// stopped. FILEAUD shows it on its error panel under the file's name and
// hands it to the engine, which puts it under "(Error)" in the summary text.
// Record numbers count the records of the data file itself (a header the
// rewrite inserts is not one of them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "verify/layouts.h"
#include "verify/record_io.h"

namespace velxfr::fileaud {

// A file status in plain words: "35" is "the file or folder does not exist".
[[nodiscard]] std::string status_words(FileStatus status);

// The trailer's count differs from the records in the file.
[[nodiscard]] std::string count_mismatch_reason(std::uint64_t trailer_counts, std::uint64_t trailer_at,
                                                std::uint64_t records);
// The file holds no trailer at all.
[[nodiscard]] std::string no_trailer_reason(const Layout& layout, std::uint64_t records);
// Record `record` could not be read as a record of the layout.
[[nodiscard]] std::string read_failure_reason(const Layout& layout, const RecordReader& reader, std::uint64_t record);
// The trailer at `record` holds no number where its count belongs.
[[nodiscard]] std::string trailer_count_reason(const Layout& layout, std::span<const char> trailer,
                                               std::uint64_t record);

}  // namespace velxfr::fileaud
