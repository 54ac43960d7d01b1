// The configuration record: the single 2721-byte record of VELXFR.CFG,
// read and rewritten whole by the engine, the launcher, FILEAUD, SRVLIST and
// the installer.
//
// Fields are named by their positions counted from 1, as in the record's
// layout table; each is followed by a check of its last position. Text
// fields are padded with blanks or NULs and used up to their first NUL.
// Flags are on when they hold '1'.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/fixed_width.h"

namespace velxfr::config {

inline constexpr std::size_t kSize = 2721;
inline constexpr int kMaxFileTypes = 6;
inline constexpr std::string_view kFileName = "VELXFR.CFG";

using Record = std::array<char, kSize>;
using View = std::span<const char, kSize>;
using Span = std::span<char, kSize>;

// ---- record layout -------------------------------------------------------

inline constexpr Field kDescriptions = at_position(1, std::size_t{6} * 30);  // description of type n at (n-1)x30+1
inline constexpr Field kFileSpecs = at_position(181, std::size_t{6} * 324);  // entry of type n at 181+(n-1)x324
inline constexpr Field kVerifyFiles = at_position(2125, 1);                  // flag
inline constexpr Field kVerifyModule = at_position(2126, 9);                 // program name, e.g. FILEAUD
inline constexpr Field kReserved2135 = at_position(2135, 20);
inline constexpr Field kBackupFlag = at_position(2155, 1);  // flag
inline constexpr Field kBackupFolder = at_position(2156, 100);
inline constexpr Field kReserved2256 = at_position(2256, 1);
inline constexpr Field kKeepServerFiles = at_position(2257, 1);     // flag
inline constexpr Field kUploadTypeOverride = at_position(2258, 1);  // flag
inline constexpr Field kEmailLock = at_position(2259, 1);           // flag, launcher only
inline constexpr Field kReserved2260 = at_position(2260, 6);
inline constexpr Field kProviderId = at_position(2266, 8);
inline constexpr Field kUserId = at_position(2274, 8);
inline constexpr Field kPrimaryEmail = at_position(2282, 40);
inline constexpr Field kSecondaryEmail = at_position(2322, 40);
inline constexpr Field kHostName = at_position(2362, 30);  // used up to its first blank
inline constexpr Field kPort = at_position(2392, 4);       // digits
inline constexpr Field kSslFlag = at_position(2396, 1);    // flag
inline constexpr Field kReserved2397 = at_position(2397, 15);
inline constexpr Field kTransactionNumber = at_position(2412, 9);  // digits
inline constexpr Field kLogFolder = at_position(2421, 100);        // empty = current directory
inline constexpr Field kDisableClear = at_position(2521, 1);       // flag
inline constexpr Field kReserved2522 = at_position(2522, 4);
inline constexpr Field kRestrictedSelector = at_position(2526, 1);  // flag
inline constexpr Field kReserved2527 = at_position(2527, 5);
inline constexpr Field kManualPath = at_position(2532, 120);  // all NUL = manual menu disabled
inline constexpr Field kReserved2652 = at_position(2652, 70);

static_assert(kDescriptions.last_position() == 180);
static_assert(kFileSpecs.last_position() == 2124);
static_assert(kVerifyModule.last_position() == 2134);
static_assert(kReserved2135.last_position() == 2154);
static_assert(kBackupFolder.last_position() == 2255);
static_assert(kReserved2260.last_position() == 2265);
static_assert(kProviderId.last_position() == 2273);
static_assert(kUserId.last_position() == 2281);
static_assert(kPrimaryEmail.last_position() == 2321);
static_assert(kSecondaryEmail.last_position() == 2361);
static_assert(kHostName.last_position() == 2391);
static_assert(kPort.last_position() == 2395);
static_assert(kReserved2397.last_position() == 2411);
static_assert(kTransactionNumber.last_position() == 2420);
static_assert(kLogFolder.last_position() == 2520);
static_assert(kReserved2522.last_position() == 2525);
static_assert(kReserved2527.last_position() == 2531);
static_assert(kManualPath.last_position() == 2651);
static_assert(kReserved2652.last_position() == kSize);

// Description of file type n (1 to 6), 30 characters; all NUL = type not defined.
[[nodiscard]] constexpr Field description_field(int n) noexcept {
    return at_position(static_cast<std::size_t>(n - 1) * 30 + 1, 30);
}

// ---- file specification entry (324 bytes, positions relative to the entry) --

inline constexpr std::size_t kFileSpecSize = 324;

inline constexpr Field kUploadFolder = at_position(1, 100);
inline constexpr Field kUploadName = at_position(101, 20);        // used up to its first blank
inline constexpr Field kUploadServerName = at_position(121, 40);  // template with "@" and "#"
inline constexpr Field kRecordLength = at_position(161, 4);       // digits; "0000" = undefined length
inline constexpr Field kDownloadFolder = at_position(165, 100);
inline constexpr Field kDownloadName = at_position(265, 20);
inline constexpr Field kDownloadServerName = at_position(285, 40);
// Type 6 is download-only: its first 164 bytes are one unused field.
inline constexpr Field kUploadPart = at_position(1, 164);

static_assert(kUploadServerName.last_position() == 160);
static_assert(kRecordLength.last_position() == 164);
static_assert(kDownloadFolder.last_position() == 264);
static_assert(kDownloadName.last_position() == 284);
static_assert(kDownloadServerName.last_position() == kFileSpecSize);

// The entry of file type n (1 to 6) within the record.
[[nodiscard]] constexpr Field file_spec_field(int n) noexcept {
    return at_position(181 + static_cast<std::size_t>(n - 1) * kFileSpecSize, kFileSpecSize);
}
// A field of the entry of file type n, placed within the record.
[[nodiscard]] constexpr Field spec_field(int n, Field in_entry) noexcept {
    return file_spec_field(n).inner(in_entry);
}

static_assert(file_spec_field(6).last_position() == 2124);

// ---- helpers -------------------------------------------------------------

// Every byte blank, positions 181 to 2134 binary zero, transaction number
// "000000001".
[[nodiscard]] Record default_record() noexcept;

[[nodiscard]] bool flag_on(View record, Field flag) noexcept;

// The number of the first type whose description is all NUL, minus one; 6
// when all six are defined.
[[nodiscard]] int file_type_count(View record) noexcept;

// Applied right after reading, in memory only: the keep-server-files flag,
// the upload type override flag and the restricted settings selector become
// '0' unless they are '1'; a log folder of all blanks becomes all NUL.
void normalise(Span record) noexcept;

// Folder up to its first NUL, joined with the platform separator to the name
// up to its first blank. Empty when either part is empty, so an unset entry
// never names a file at the root of the file system.
[[nodiscard]] std::string join_folder_and_name(FieldView folder, FieldView name);
[[nodiscard]] std::string upload_pc_path(View record, int type);
[[nodiscard]] std::string download_pc_path(View record, int type);

// Transaction number (9 digits). Nothing when the field holds anything but
// digits.
[[nodiscard]] std::optional<std::uint32_t> transaction_number(View record) noexcept;
inline constexpr std::uint32_t kMaxTransactionNumber = 999'999'999;
// The number after `n`: n + 1, and 1 after 999999999 (0 is never a
// transaction number, so the count starts again at 1).
[[nodiscard]] constexpr std::uint32_t next_transaction_number(std::uint32_t n) noexcept {
    return n >= kMaxTransactionNumber ? 1u : n + 1u;
}
// Adds one to the transaction number in the record and returns the new
// number; a field that does not hold 9 digits starts again at 000000001.
// The caller saves the record (rewrite_config).
std::uint32_t advance_transaction_number(Span record) noexcept;

}  // namespace velxfr::config
