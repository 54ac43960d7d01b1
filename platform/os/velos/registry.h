// The registry, as a small file-backed store of keys holding string values.
//
// The store is one text file, REGISTRY in $VELXFR_REGISTRY_DIR when set, else
// in $XDG_CONFIG_HOME/velxfr, else in $HOME/.config/velxfr. It is read for
// every operation and rewritten whole through a temporary file and a rename,
// under a lock, so a reader never sees half a store and two writers do not
// lose each other's values. Key paths and value names compare without regard
// to case, as they do on Windows; a key path starts with its root, e.g.
// "HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\SecurityProviders".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velos {

inline constexpr const char* kRegistryDirEnv = "VELXFR_REGISTRY_DIR";

// Value types, numbered as Windows numbers them; stored and returned unchanged.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;

enum class RegistryResult {
    ok,
    not_found,      // no such key or value
    more_data,      // the caller's buffer is too small; nothing was written to it
    invalid,        // a key path or value name that cannot be stored, or a closed key
    access_denied,  // the store cannot be written
    io_error,       // the store cannot be read, or is damaged
};

// The store file in use (from the environment, as above).
std::string registry_store_path();

// Creates a key (and the store) when missing; an existing key is kept.
RegistryResult create_registry_key(std::string_view key_path, const std::string& store_path = registry_store_path());

class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey(RegistryKey&& other) noexcept = default;
    RegistryKey& operator=(RegistryKey&& other) noexcept = default;
    ~RegistryKey() = default;

    // Opens an existing key; not_found when the key (or the store) is missing.
    [[nodiscard]] RegistryResult open(std::string_view key_path, const std::string& store_path = registry_store_path());

    // Reads a value into buffer: the text and a terminating NUL. When they do
    // not fit in buffer_size bytes, more_data and buffer is left untouched.
    // length (when given) receives the bytes the value needs, NUL included;
    // type (when given) its type.
    [[nodiscard]] RegistryResult query(std::string_view name, char* buffer, std::size_t buffer_size,
                                       std::size_t* length = nullptr, std::uint32_t* type = nullptr) const;

    // Sets (creates or replaces) a value. data is the text, without its NUL.
    [[nodiscard]] RegistryResult set(std::string_view name, std::uint32_t type, std::string_view data);

    bool is_open() const { return open_; }
    void close() { open_ = false; }

private:
    bool open_ = false;
    std::string key_path_;
    std::string store_path_;
};

}  // namespace velos
