// File search: first / next / close over a pattern "folder/NAME" whose last
// component may hold the wildcards "*" (any run of characters) and "?" (one
// character). "*.*" matches every name, with or without a dot, as it does on
// Windows. Names are compared case-sensitively (Linux file names are). "."
// and ".." are never returned. Entries come in name order, so a search is
// the same every time.
//
// folder_searchable() is the Windows test "a search for folder\*.* finds an
// entry": there it always finds at least "." in an existing folder, so the
// Linux meaning is "the folder exists and can be listed".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "velos/status.h"

namespace velos {

struct FoundEntry {
    std::string name;  // name only, no folder
    bool is_directory = false;
    std::uint64_t size = 0;  // bytes; 0 for a folder
};

class FileSearch {
public:
    FileSearch() = default;

    // Starts a search. Fails with ENOENT when the folder is missing or nothing
    // matches (the first-file call fails then too), ENOTDIR / EACCES as opendir
    // says. On success entry() is the first match.
    [[nodiscard]] Status first(std::string_view pattern);

    // Moves to the next match; false at the end (the search stays closed then).
    [[nodiscard]] bool next();

    bool active() const { return index_ < entries_.size(); }
    const FoundEntry& entry() const { return entries_[index_]; }
    void close();

private:
    std::vector<FoundEntry> entries_;
    std::size_t index_ = 0;
};

// True when name matches the wildcard pattern (the last component only).
bool wildcard_match(std::string_view pattern, std::string_view name);

// The "folder\*.*" test. An empty folder string means the root.
bool folder_searchable(std::string_view folder);

}  // namespace velos
