// The lines a transfer leaves in the summary text: success with its size and
// speed in KiB, a byte count that does not match, and a failed transfer with
// the library's result code and the server's reply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velxfr::engine {

// Bytes in KiB, rounded to the nearest and at least 1 for any byte, in 10 characters,
// right-aligned, grouped by commas, leading zeros blank ("ZZ,ZZZ,ZZ9").
[[nodiscard]] std::string kib_text(std::uint64_t bytes);

// A code as 9 digits with leading zeros; a negative one as "-" and 8 digits.
[[nodiscard]] std::string nine_digits(std::int64_t value);

// "  Transfer Successful - " KiB "KiB to VEL (" KiB of the rate "KiB/sec)" CR LF CR LF
[[nodiscard]] std::string transfer_successful_text(std::uint64_t transferred, std::uint64_t bytes_per_second);

// The put went through but moved another number of bytes than the file holds.
[[nodiscard]] std::string bytes_not_equal_text(std::string_view local_path, std::int32_t put_result,
                                               std::int32_t result_code, std::string_view reply);

// The put failed.
[[nodiscard]] std::string transfer_error_text(std::string_view local_path, std::int32_t result_code,
                                              std::string_view reply);

}  // namespace velxfr::engine
