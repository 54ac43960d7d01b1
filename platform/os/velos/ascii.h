// ASCII upper-casing, the same in every locale: the names the system asks
// for (programs, files) and the provider ID are upper case as VEL and the
// distribution spell them. Only a to z change; every other byte stays.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velos {

[[nodiscard]] constexpr char ascii_upper(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline void make_ascii_upper(std::span<char> text) noexcept {
    for (char& c : text) c = ascii_upper(c);
}

[[nodiscard]] inline std::string to_ascii_upper(std::string_view text) {
    std::string out(text);
    make_ascii_upper(out);
    return out;
}

}  // namespace velos
