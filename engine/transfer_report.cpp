/*
 * Builds the summary's transfer lines as plain strings from values the caller passes in; both
 * failure texts end in the same block of result code and reply.
 */
#include "engine/transfer_report.h"

#include "shared/fixed_width.h"

namespace velxfr::engine {
namespace {

inline constexpr std::size_t kKibWidth = 10;
inline constexpr std::size_t kCodeWidth = 9;

std::string result_and_reply(std::int32_t result_code, std::string_view reply) {
    return "Result Code: " + nine_digits(result_code) + "\r\n" + std::string(reply) + "\r\n\r\n";
}

}  // namespace

// Working from quotient and remainder avoids the overflow that adding 512 first would risk near
// the top of the range: 1,535 bytes give 1 and 1,536 give 2.
std::string kib_text(std::uint64_t bytes) {
    // Rounded to the nearest KiB; a file of a few hundred bytes is not "0KiB".
    const std::uint64_t kib = bytes / 1024 + (bytes % 1024 >= 512 ? 1 : 0);
    // Zero bytes stay 0, while 300 bytes, which round to 0, are raised to 1.
    return format_grouped(bytes != 0 && kib == 0 ? 1 : kib, kKibWidth);
}

std::string nine_digits(std::int64_t value) {
    if (value >= 0) return digits_text(static_cast<std::uint64_t>(value), kCodeWidth);
    // Adding 1 before negating keeps the lowest 64-bit value from overflowing: -5 becomes 4, then
    // 5, and prints as -00000005.
    return "-" + digits_text(static_cast<std::uint64_t>(-(value + 1)) + 1, kCodeWidth - 1);
}

std::string transfer_successful_text(std::uint64_t transferred, std::uint64_t bytes_per_second) {
    return "  Transfer Successful - " + kib_text(transferred) + "KiB to VEL (" + kib_text(bytes_per_second) +
           "KiB/sec)\r\n\r\n";
}

std::string bytes_not_equal_text(std::string_view local_path, std::int32_t put_result, std::int32_t result_code,
                                 std::string_view reply) {
    return "  Bytes Transferred not equal - " + std::string(local_path) + "\r\n" + nine_digits(put_result) + "\r\n" +
           result_and_reply(result_code, reply);
}

std::string transfer_error_text(std::string_view local_path, std::int32_t result_code, std::string_view reply) {
    return "  Error transferring " + std::string(local_path) + "\r\n" + result_and_reply(result_code, reply);
}

}  // namespace velxfr::engine
