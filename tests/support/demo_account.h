// The demo's velsim account file (USER:PASSWORD, "#" comments), read by the
// tests that log on as the demo user.
#pragma once

#include <fstream>
#include <string>

namespace velxfr::test {

// The password of the file's first account line; empty when it has none.
inline std::string demo_account_password(const std::string& account_file) {
    std::ifstream in(account_file);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') break;
    const auto colon = line.find(':');
    return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

}  // namespace velxfr::test
