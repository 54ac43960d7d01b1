// A field's bytes as Qt shows them: Latin-1 text, line breaks, and a value
// cut at its NUL and trailing blanks.
#pragma once

#include <QString>

#include <span>
#include <string_view>

namespace gs::qt {

// The text of a field as Qt shows it, and back: the field's bytes are the
// Windows character set of the files, read here as Latin-1.
[[nodiscard]] QString field_text(std::string_view bytes);
// CR LF and lone CR become line breaks.
[[nodiscard]] QString multi_line(std::string_view bytes);
// Up to the first NUL.
[[nodiscard]] std::string_view to_nul(std::span<const char> bytes);
[[nodiscard]] std::string_view trim_right(std::string_view s);

}  // namespace gs::qt
