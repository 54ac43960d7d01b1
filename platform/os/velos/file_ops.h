// File operations with their Windows meanings kept where the system relies
// on them:
//  - a file whose mode has no write bit at all is read-only: delete_file and
//    an overwriting copy_file refuse it with EACCES, for root too (root
//    ignores permissions, Windows does not ignore the read-only attribute);
//  - copy_file with fail_if_exists refuses an existing target with EEXIST and
//    never replaces it, even when two copies race;
//  - a copy lands whole or not at all (written beside the target, synced,
//    renamed into place) and keeps the source's permission bits.
#pragma once

#include <cstdint>
#include <string_view>

#include "velos/status.h"

namespace velos {

// Creates one folder (the parent must exist). Fails with EEXIST when the name
// is taken, as CreateDirectory does.
Status create_folder(std::string_view path);

Status copy_file(std::string_view source, std::string_view target, bool fail_if_exists);

// Deletes a file; a folder is refused (EISDIR), a read-only file too (EACCES).
Status delete_file(std::string_view path);

// Size of a file in bytes; a folder is refused (EISDIR).
Status file_size(std::string_view path, std::uint64_t& size);

bool file_exists(std::string_view path);  // a file, not a folder
bool folder_exists(std::string_view path);

// True when the mode has no write bit for anyone: the read-only attribute.
bool is_read_only(std::string_view path);

// True when this user may write the file (its permissions, a read-only mount).
bool can_write(std::string_view path);

// What a path names, links followed.
struct FileInfo {
    bool regular = false;  // a plain file
    bool folder = false;
    std::uint64_t size = 0;
    unsigned permissions = 0;  // the mode's permission bits (07777)
};
Status file_info(std::string_view path, FileInfo& out);
// The same for an open file.
Status descriptor_info(int fd, FileInfo& out);

// Renames from to `to` only where no `to` exists: EEXIST otherwise, and
// EINVAL where the file system cannot promise that.
Status rename_without_replacing(std::string_view from, std::string_view to);

}  // namespace velos
