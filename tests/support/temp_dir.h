// A folder of its own for one test, removed with everything in it when the
// object goes; plus small whole-file helpers that tests keep needing.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velxfr::test {

class TempDir {
public:
    // Made under $TMPDIR (or /tmp) with a name that starts with prefix.
    explicit TempDir(std::string_view prefix = "velxfr");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // The same path as a string, for the interfaces that take one.
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    // The names in the folder, for "nothing else was left behind" checks.
    std::set<std::string> names() const;

    // Writes content to name inside the folder and returns the full path.
    std::filesystem::path write(std::string_view name, std::string_view content) const;

private:
    std::filesystem::path path_;
};

// Whole-file helpers; read_file gives nullopt when the file cannot be read.
bool write_file(const std::filesystem::path& file, std::string_view content);
std::optional<std::string> read_file(const std::filesystem::path& file);

// size bytes of a repeatable pseudo-random pattern (all 256 byte values occur).
std::string pattern_bytes(std::size_t size, unsigned seed = 1);

}  // namespace velxfr::test
