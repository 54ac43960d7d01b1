// Loading a deliverable by its program name. A program name such as "VELXFR"
// or "FILEAUD" names the upper-case file "VELXFR.SO"; it is looked for next to
// the calling module first (the module holding the caller's code), then in
// the current directory. Entries are extern "C" symbols looked up by name.
// A module is released when its Module goes away, so each call starts the
// callee afresh; nothing here relies on dlclose to reset the callee's state.
//
// Only a plain name is accepted (letters, digits, "_", "-", "$", "#", "@";
// at most 9 characters): a name from the configuration can never point at a
// path elsewhere.
#pragma once

#include <string>
#include <string_view>

#include "velos/status.h"

namespace velos {

// "filEaud" -> "FILEAUD.SO"; empty when the name is not a plain program name.
std::string module_file_name(std::string_view program_name);

class Module {
public:
    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    ~Module();

    // Loads the module for program_name. caller_address is an address inside
    // the calling module; by default the module that this code is linked into.
    // Fails with EINVAL for a name that is not a plain program name, ENOENT
    // when no file is found, ENOEXEC when a file is found but will not load
    // (the text then carries the loader's reason).
    [[nodiscard]] Status load(std::string_view program_name, const void* caller_address = nullptr);

    // Loads a module from an explicit path (no search).
    [[nodiscard]] Status load_path(const std::string& path);

    bool loaded() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }

    // The address of the extern "C" entry, or nullptr when the module is not
    // loaded or has no such entry.
    void* symbol(const char* name) const;

    template <typename Fn>
    Fn* entry(const char* name) const {
        return reinterpret_cast<Fn*>(symbol(name));
    }

    void release();

private:
    void* handle_ = nullptr;
    std::string path_;
};

// The file of the module holding address (a shared library or the program),
// with its folder; empty when unknown.
std::string module_path_of(const void* address);

}  // namespace velos
