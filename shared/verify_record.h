// Verification call record: 989 characters the engine hands to the
// verification module (FILEAUD) for each file; FILEAUD writes the count
// table and the result code back.
//
// Positions counted from 1, as in the record's layout table. The two binary
// fields are little-endian, written and read the same way by both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "shared/count_entry.h"
#include "shared/fixed_width.h"

namespace velxfr::verifyrec {

inline constexpr std::size_t kSize = 989;
inline constexpr int kMaxCountEntries = 50;

inline constexpr Field kMode = at_position(1, 1);            // '1' before upload, '2' after download
inline constexpr Field kFileType = at_position(2, 1);        // '1' to '6'
inline constexpr Field kFolder = at_position(3, 100);        // ended by a NUL
inline constexpr Field kFileName = at_position(103, 20);     // ended by a NUL
inline constexpr Field kFileSize = at_position(123, 8);      // 8-byte binary
inline constexpr Field kEntriesInUse = at_position(131, 2);  // 2-byte binary, 0 to 50
inline constexpr Field kCountTable = at_position(133, 850);  // 50 entries x 17
inline constexpr Field kFtpHandle = at_position(983, 4);     // engine's; not used by FILEAUD
inline constexpr Field kEngineFlags = at_position(987, 2);   // engine's; not used by FILEAUD
inline constexpr Field kResult = at_position(989, 1);

static_assert(kFolder.last_position() == 102);
static_assert(kFileName.last_position() == 122);
static_assert(kFileSize.last_position() == 130);
static_assert(kCountTable.last_position() == 982);
static_assert(kEngineFlags.last_position() == 988);
static_assert(kResult.last_position() == kSize);
static_assert(kCountTable.width == kMaxCountEntries * countentry::kSize);

inline constexpr char kModeBeforeUpload = '1';
inline constexpr char kModeAfterDownload = '2';

// The two flag characters the engine puts in for every file it hands over.
inline constexpr std::string_view kEngineFlagValues = "22";

// A verification module may offer, beside its entry NAME, the entry
// NAME_WITH_REASON: the same three areas and a fourth of kReasonSize bytes
// that receives why a file failed, one NUL-terminated line. The record
// itself has no room for it, and keeps its layout.
inline constexpr std::string_view kReasonEntrySuffix = "_WITH_REASON";
inline constexpr std::size_t kReasonSize = 400;

inline constexpr char kResultVerified = ' ';
inline constexpr char kResultRewritten = 'U';  // folder and file name now name the rewritten file
inline constexpr char kResultError = 'E';

// Count-table entry i (1 to 50) within the record.
[[nodiscard]] constexpr Field count_entry_field(int i) noexcept {
    return at_position(133 + static_cast<std::size_t>(i - 1) * countentry::kSize, countentry::kSize);
}

using View = std::span<const char, kSize>;
using Span = std::span<char, kSize>;

// Accessors of the named fields. Folder and file name are read up to their
// first NUL; the file size is the 8-byte binary.
[[nodiscard]] char mode(View record) noexcept;
[[nodiscard]] char file_type(View record) noexcept;
[[nodiscard]] std::string_view folder(View record) noexcept;
[[nodiscard]] std::string_view file_name(View record) noexcept;
[[nodiscard]] std::uint64_t file_size(View record) noexcept;
[[nodiscard]] char result(View record) noexcept;
void set_mode(Span record, char mode) noexcept;
void set_file_type(Span record, char type) noexcept;
// The folder, NUL-filled (cut at 100 characters).
void set_folder(Span record, std::string_view folder) noexcept;
// The name and a NUL, then `pad` to the end of the 20 characters (a name of
// 20 characters has no NUL).
void set_file_name(Span record, std::string_view name, char pad = '\0') noexcept;
void set_file_size(Span record, std::uint64_t size) noexcept;
void set_result(Span record, char code) noexcept;

// Entries in use, limited to 0..50 whatever the field holds.
[[nodiscard]] int entries_in_use(View record) noexcept;
void set_entries_in_use(Span record, int n) noexcept;
// Entry i (1 to entries_in_use); an empty view outside that range.
[[nodiscard]] std::span<const char> count_entry(View record, int i) noexcept;
// Appends an entry while fewer than 50 are in use; false (and nothing
// written) when the table is full.
[[nodiscard]] bool add_count_entry(Span record, countentry::View entry) noexcept;

}  // namespace velxfr::verifyrec
