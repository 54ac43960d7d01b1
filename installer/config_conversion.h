// The conversion of a configuration made for the earlier file type layout:
// one whose type-2 upload server name (and what follows it, up to the first
// NUL) holds QMRTS1DS gets the current descriptions, server names and record
// lengths of types 1, 3 and 4. The mark survives the conversion, so a record
// that already holds the new values is not converted (nor rewritten) again.
#pragma once

#include <string>

#include "shared/config_record.h"

namespace velxfr::installer {

[[nodiscard]] bool needs_conversion(config::View record) noexcept;
void convert(config::Span record) noexcept;

// Converts VELXFR.CFG at `file` when it needs it, written whole through a
// temporary file; a missing or unreadable file is left alone. True when
// the file was rewritten.
bool convert_config_file(const std::string& file);

}  // namespace velxfr::installer
