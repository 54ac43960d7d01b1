/*
 * Makes a uniquely named folder, hands out paths inside it and removes the whole tree when the
 * object is destroyed. An empty path_ is the one sign that creation failed: the constructor does
 * not throw, so users have to check path() first. The free functions read and write whole files in
 * binary mode and make repeatable payloads.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace velxfr::test {

TempDir::TempDir(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path root = (base != nullptr && *base != '\0') ? base : "/tmp";
    std::string templ = (root / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) path_ = name.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    // The error_code overload keeps remove_all from throwing file system errors out of a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::set<std::string> TempDir::names() const {
    std::set<std::string> result;
    std::error_code ec;
    // Looks one level deep only. A folder that cannot be opened gives an empty set.
    for (const auto& e : std::filesystem::directory_iterator(path_, ec)) result.insert(e.path().filename().string());
    return result;
}

std::filesystem::path TempDir::write(std::string_view name, std::string_view content) const {
    std::filesystem::path file = path_ / name;
    write_file(file, content);
    return file;
}

bool write_file(const std::filesystem::path& file, std::string_view content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out);
}

std::optional<std::string> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // Through the stream buffer: GCC's -Wnull-dereference trips on istreambuf_iterator at -O2.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

std::string pattern_bytes(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    // An xorshift state of 0 would stay 0 for good, so the + 1 gives seed 0 a start of 1. From
    // there the three shifts give 0x2001, 0x2001 and 0x42021, so the first byte is 0x21.
    std::uint32_t x = seed * 2654435761u + 1u;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x & 0xffu);
    }
    return out;
}

}  // namespace velxfr::test
