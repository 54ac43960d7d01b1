// What the fuzz programs share to work on files: a folder of their own for
// the run, and writing an input to a file. Any failure here is the
// program's, not the input's, and stops the run.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace velxfr::fuzz {

// A fresh folder "/tmp/velxfr-fuzz-<name>-XXXXXX".
inline std::string make_folder(const std::string& name) {
    std::string templ = "/tmp/velxfr-fuzz-" + name + "-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    return templ;
}

inline void write_all(const std::string& path, const void* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace velxfr::fuzz
