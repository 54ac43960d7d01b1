#include "velos/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "velos/ascii.h"
#include "velos/directories.h"
#include "velos/path.h"

namespace velos {
namespace {

constexpr std::size_t kMaxProgramName = 9;

bool plain_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '$' || c == '#' || c == '@';
}

// stat() follows symbolic links, so a link to a regular file passes, while a folder or a missing
// path does not.
bool regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path that realpath() can't resolve is returned unchanged.
std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return std::string(resolved);
    return path;
}

// Its address stands for the module holding this code when load() gets no caller address.
void marker() {}

}  // namespace

std::string module_file_name(std::string_view program_name) {
    if (program_name.empty() || program_name.size() > kMaxProgramName) return std::string();
    std::string file;
    for (char c : program_name) {
        if (!plain_name_char(c)) return std::string();
        file += ascii_upper(c);
    }
    return file + ".SO";
}

std::string module_path_of(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return std::string();
    // The program itself has an empty name in the loader's list.
    if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') return canonical("/proc/self/exe");
    return canonical(map->l_name);
}

Module::Module(Module&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

Module& Module::operator=(Module&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

Module::~Module() {
    release();
}

// The first regular file found decides the result: if load_path() fails on it, that error is
// returned and the next folder isn't tried. Whatever was loaded before is gone, even when this
// call fails.
Status Module::load(std::string_view program_name, const void* caller_address) {
    release();
    const std::string file = module_file_name(program_name);
    if (file.empty()) return Status::failure(EINVAL, "load module \"" + std::string(program_name) + "\"");
    const std::string caller =
        module_path_of(caller_address != nullptr ? caller_address : reinterpret_cast<const void*>(&marker));
    std::string caller_folder;
    if (const auto slash = caller.rfind('/'); slash != std::string::npos) caller_folder = caller.substr(0, slash);
    for (const std::string& folder : {caller_folder, current_directory()}) {
        if (folder.empty()) continue;
        const std::string candidate = join(folder, file);
        if (regular_file(candidate)) return load_path(candidate);
    }
    return Status::failure(ENOENT, "load module " + file);
}

Status Module::load_path(const std::string& path) {
    // The bare dlerror() call clears any older error, so the reason read after a failed dlopen
    // belongs to this call.
    release();
    ::dlerror();
    // Bind everything now: a module with a missing symbol fails here, with a
    // reason, instead of at some later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        return Status::failure_text(ENOEXEC,
                                    "load module " + path + ": " + (reason != nullptr ? reason : "not loadable"));
    }
    handle_ = handle;
    path_ = path;
    return {};
}

void* Module::symbol(const char* name) const {
    if (handle_ == nullptr || name == nullptr) return nullptr;
    return ::dlsym(handle_, name);
}

void Module::release() {
    // The handle is nulled as it is passed on, so a second release() doesn't close it twice.
    if (handle_ != nullptr) ::dlclose(std::exchange(handle_, nullptr));
    path_.clear();
}

}  // namespace velos
