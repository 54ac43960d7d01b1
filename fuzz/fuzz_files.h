// What the fuzz programs share to work on files: a folder of their own for
// the run, and writing an input to a file. Any failure here is the
// program's, not the input's, and stops the run.
//
// The folder is in memory (tmpfs, /dev/shm) unless the program was built
// with VELXFR_FUZZ_ON_DISK: the code under test makes the same calls either
// way, but a sync or a rename costs microseconds instead of a disk's
// milliseconds, so a short run covers many more inputs. The *_disk programs
// keep the real disk in the loop, for a longer run on demand.
#pragma once

#include <sys/statfs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <linux/magic.h>

namespace velxfr::fuzz {

inline const char* folder_root() {
#ifdef VELXFR_FUZZ_ON_DISK
    return "/tmp";
#else
    struct statfs fs {};
    return ::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC ? "/dev/shm" : "/tmp";
#endif
}

// A fresh folder "<root>/velxfr-fuzz-<name>-XXXXXX", removed when the run
// ends normally (a crash leaves it, beside the input that caused it).
inline std::string make_folder(const std::string& name) {
    static std::string made;
    if (!made.empty()) std::abort();  // one per program
    made = std::string(folder_root()) + "/velxfr-fuzz-" + name + "-XXXXXX";
    if (::mkdtemp(made.data()) == nullptr) std::abort();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    });
    return made;
}

inline void write_all(const std::string& path, const void* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace velxfr::fuzz
