/*
 * Finds the entries of one folder whose names fit a pattern and steps through them. first reads
 * the whole folder, keeps the matches sorted by name and stands on the first one; next moves on
 * and empties the list at the end. The list is thus a snapshot, and files added or removed later
 * do not change a running search.
 */
#include "velos/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace velos {

bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") return true;  // every name, as on Windows
    // Greedy matching with one backtrack point: the last "*" seen.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // After a mismatch the last star takes in one more character and matching resumes
            // behind it. With "a*b*c" and "aXbYbZc" the second star grows over Y, b and Z until c
            // fits.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so nothing but stars may remain: "*?" fails on an empty name because
    // the "?" still wants a character.
    return p == pattern.size();
}

// Wildcards work in the last part of the path only; the folder part is taken literally.
Status FileSearch::first(std::string_view pattern) {
    close();
    const auto slash = pattern.rfind('/');
    std::string folder;
    std::string_view name_pattern;
    if (slash == std::string_view::npos) {
        folder = ".";
        name_pattern = pattern;
    } else {
        // For "/A*" the slash is the whole folder part, and cutting at it would leave an empty
        // folder name.
        folder = slash == 0 ? std::string("/") : std::string(pattern.substr(0, slash));
        name_pattern = pattern.substr(slash + 1);
    }
    const std::string what = "search " + std::string(pattern);
    if (name_pattern.empty()) return Status::failure(ENOENT, what);

    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return Status::failure(errno, what);
    const int dir_fd = ::dirfd(dir);
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view name(d->d_name);
        if (name == "." || name == ".." || !wildcard_match(name_pattern, name)) continue;
        FoundEntry found;
        found.name = std::string(name);
        struct stat st {};
        // Follows links, so a link to a folder is listed as a folder and a link to a file has the
        // file's size.
        if (::fstatat(dir_fd, d->d_name, &st, 0) == 0) {
            found.is_directory = S_ISDIR(st.st_mode);
            found.size = found.is_directory ? 0 : static_cast<std::uint64_t>(st.st_size);
        } else {
            found.is_directory = d->d_type == DT_DIR;  // a dangling link: listed, as the folder holds it
        }
        entries_.push_back(std::move(found));
    }
    ::closedir(dir);
    if (entries_.empty()) return Status::failure(ENOENT, what);
    // readdir promises no order. Names compare byte by byte, so capitals come before small
    // letters.
    std::sort(entries_.begin(), entries_.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
    index_ = 0;
    return {};
}

// After the end the list is empty and the index 0, so further calls keep returning false.
bool FileSearch::next() {
    if (index_ < entries_.size()) ++index_;
    if (index_ < entries_.size()) return true;
    close();
    return false;
}

void FileSearch::close() {
    entries_.clear();
    index_ = 0;
}

// True when the folder can be opened, even if it is empty; a file, a missing path or a folder
// without read permission gives false.
bool folder_searchable(std::string_view folder) {
    const std::string path = folder.empty() ? std::string("/") : std::string(folder);
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    ::closedir(dir);
    return true;
}

}  // namespace velos
