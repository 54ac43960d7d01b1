#include "velos/directories.h"

#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "velos/module.h"

namespace velos {
namespace {

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string without_trailing_separator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// An address inside whatever module this library is linked into.
void marker() {}

}  // namespace

std::string current_directory() {
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string distribution_directory() {
    return folder_of(module_path_of(reinterpret_cast<const void*>(&marker)));
}

std::string windows_directory() {
    std::string dir = env_or_empty(kWindowsDirEnv);
    if (!dir.empty()) return without_trailing_separator(std::move(dir));
    return distribution_directory();
}

std::string system_directory() {
    std::string dir = env_or_empty(kSystemDirEnv);
    if (!dir.empty()) return without_trailing_separator(std::move(dir));
    // The folder the C library was loaded from: the system's own libraries.
    void* libc = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (libc == nullptr) return std::string();
    char origin[PATH_MAX + 1] = {};
    if (::dlinfo(libc, RTLD_DI_ORIGIN, origin) == 0) dir = origin;
    ::dlclose(libc);
    return dir;
}

std::string temp_directory() {
    std::string dir = env_or_empty("TMPDIR");
    return dir.empty() ? std::string("/tmp") : without_trailing_separator(std::move(dir));
}

std::string home_directory() {
    std::string dir = env_or_empty("HOME");
    if (dir.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) dir = pw->pw_dir;
    }
    return dir;
}

Status directory_to_field(const std::string& directory, char* field, std::size_t width) {
    std::memset(field, 0, width);
    if (directory.empty()) return Status::failure(ENOENT, "directory unknown");
    // Room for the NUL, as the Windows calls keep it: a full field would be
    // read past its end by anything that takes it as a C string.
    if (directory.size() >= width) return Status::failure(ENAMETOOLONG, "directory " + directory);
    std::copy(directory.begin(), directory.end(), field);
    return {};
}

}  // namespace velos
