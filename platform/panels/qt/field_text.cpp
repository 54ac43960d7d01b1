// A field's bytes as Qt text, and the cuts a shown field makes.
#include "field_text.h"

namespace gs::qt {

QString field_text(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString multi_line(std::string_view bytes) {
    QString text = field_text(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Up to the first NUL.
std::string_view to_nul(std::span<const char> bytes) {
    std::string_view s(bytes.data(), bytes.size());
    if (const auto nul = s.find('\0'); nul != std::string_view::npos) s = s.substr(0, nul);
    return s;
}

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace gs::qt
