// A file written beside its target under a temporary name and renamed into
// place only once it is complete and on disk, so a reader sees either the old
// file or the whole new one, and a failure leaves no half-written target and
// no temporary file behind.
//
// The temporary name says whose it is: ".<target>.<program>.<pid>.part"
// (".<target>.<program>.<pid>-<n>.part" when one process stages the same
// target twice at once), so that the file a killed process left can be told
// from a live one and removed by remove_stale_staged_files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "velos/status.h"

namespace velos {

// The parts of a staged file's name; false for a name of another form.
struct StagedName {
    std::string target;
    std::string program;
    long pid = 0;
};
bool parse_staged_name(std::string_view name, StagedName& out);
// The name staged files of this process get for target's base name.
std::string staged_name(std::string_view target_base, unsigned sequence = 0);

// Removes from folder the staged files of processes that are gone: files of
// exactly the staged form, owned by this user, whose process no longer runs,
// runs another program (its pid was reused), or started after the file was
// last written. Never touches any other file. Returns how many it removed.
std::size_t remove_stale_staged_files(std::string_view folder);

class StagedFile {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    ~StagedFile();  // abandons an uncommitted file

    // Creates the temporary file in the target's folder (mode 0666 less the
    // umask, or mode when given).
    [[nodiscard]] Status open(std::string_view target_path, unsigned mode = 0666);

    int fd() const { return fd_; }
    const std::string& temp_path() const { return temp_path_; }

    [[nodiscard]] Status write(const void* data, std::size_t size);
    // Gives the new file these permission bits exactly (no umask), e.g. the
    // ones of the file it replaces.
    [[nodiscard]] Status set_permissions(unsigned permissions);
    // Reserves size bytes for the file at once where that is cheap: on a
    // disk file system, which only marks the blocks, but not in memory
    // (tmpfs), where every reserved page would be zeroed before being
    // written over. True when reserved; else the blocks come as written.
    [[nodiscard]] bool reserve_space(std::uint64_t size) noexcept;
    // Cuts the file (or a reservation beyond what was written) to size bytes.
    [[nodiscard]] Status truncate(std::uint64_t size);

    // How far commit() makes the new file safe. to_disk syncs the data before
    // the rename and the folder after it; cache_only leaves both to the kernel,
    // for a file whose source is still on disk to make it again.
    enum class Sync { to_disk, cache_only };

    // Renames the file over the target (replace = true) or only where no
    // target exists (replace = false: EEXIST otherwise), synced as `sync` says.
    // The temporary file is gone afterwards either way.
    [[nodiscard]] Status commit(bool replace = true, Sync sync = Sync::to_disk);

    // Closes and removes the temporary file.
    void abandon();

private:
    int fd_ = -1;
    std::string temp_path_;
    std::string target_path_;
};

}  // namespace velos
