// Server file names: the upload and download templates of the file
// specifications name data sets on VEL's server with two placeholders,
//   "@"  the FTP Provider ID (the agency's RACF ID), up to its first NUL or blank;
//   "#"  the timestamp qualifier of the clock values ("U" + day of year + HHMM).
// Used by the upload, the download and the server file list alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/fixed_width.h"

namespace velxfr::servername {

inline constexpr std::size_t kMaxLength = 125;
inline constexpr std::size_t kTemplateWidth = 40;
inline constexpr std::size_t kProviderIdWidth = 8;
inline constexpr char kProviderIdMark = '@';
inline constexpr char kTimestampMark = '#';

// The template (a 40-character field, used up to its first blank or NUL)
// with each "@" replaced by the provider ID (at most 8 characters, up to its
// first NUL or blank) and each "#" by `qualifier`; any other character is
// kept. The name stops growing at 125 characters: what does not fit is
// dropped.
[[nodiscard]] std::string expand(FieldView name_template, FieldView provider_id, std::string_view qualifier);

}  // namespace velxfr::servername
