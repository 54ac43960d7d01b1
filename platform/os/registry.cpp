/*
 * Keeps registry-like keys and values in one text file. Each operation parses the whole file into
 * a Store; a change is made there and the file is then replaced through StagedFile. Writers hold
 * StoreLock from the read to the replacement, while readers take no lock because they meet either
 * the old file or the new one. A RegistryKey remembers just its key path and store path, so it
 * needs a successful open() before query() or set(), and both look at the file afresh. A line that
 * cannot be parsed fails the read, which also stops a writer before it replaces the file.
 */
#include "velos/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "velos/directories.h"
#include "velos/path.h"
#include "velos/staged_file.h"

namespace velos {
namespace {

// The store file, one line each:
//   # comment
//   [HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\SecurityProviders]
//   SecurityProviders=1:msapsspc.dll, schannel.dll
// A value line is name "=" type ":" data; "\" escapes in name and data keep
// every byte on one line: \\ \n \r and \xHH (used for "=" in a name and for
// other control bytes).
struct Value {
    // Kept in the spelling it was first stored with; lookups ignore ASCII case.
    std::string name;
    std::uint32_t type = kRegSz;
    std::string data;
};

// The path goes into the file unescaped, so it must have passed valid_key_path() before a Key is
// made from it.
struct Key {
    std::string path;
    std::vector<Value> values;
};

using Store = std::vector<Key>;

// ASCII only and free of the locale, so a store compares alike in any environment. Bytes above
// 0x7f must match exactly.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool valid_key_path(std::string_view path) {
    if (path.empty() || path.front() == '\\' || path.back() == '\\') return false;
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == ']' || c == 0x7f) return false;
    return path.find("\\\\") == std::string_view::npos;
}

// Turns text into its one-line form. "=" is escaped only in a name, because the parser splits at
// the first one: the name a=b is stored as a\x3Db, while data a=b stays as it is.
std::string escape(std::string_view text, bool is_name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Unsigned, so that a byte above 0x7f is not taken for a negative number below 0x20; such
        // bytes are written unchanged.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\\')
            out += "\\\\";
        else if (ch == '\n')
            out += "\\n";
        else if (ch == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7f || (is_name && ch == '=')) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The reverse of escape(). Anything it does not know, such as \q or a backslash at the end, gives
// nullopt rather than a guess, and the caller then treats the line as damage. Hex digits are
// accepted in either case.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x': {
                // Both digits must be there. In \x3D the x is at index 1 and the size is 4, so
                // index 3 can be read; \x3 has size 3 and is refused.
                if (i + 2 >= text.size()) return std::nullopt;
                const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                // Steps over the two digits; the loop's own increment then moves past the second.
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::optional<std::uint32_t> parse_type(std::string_view text) {
    // With nine digits the sum below ends at 999999999 at most, which fits 32 bits.
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::uint32_t type = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        type = type * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return type;
}

// The whole of an open file; false on a read error.
bool read_all(int fd, std::string& text) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            // A signal that arrives before any byte was read is no error; the read is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// One line of the store: a comment, a [key] or a name=type:data value.
bool parse_store_line(std::string_view line, Store& store) {
    if (line.empty() || line.front() == '#') return true;
    if (line.front() == '[') {
        // A lone "[" fails because its last character is not "]", and "[]" fails because an empty
        // path is not valid.
        if (line.back() != ']' || !valid_key_path(line.substr(1, line.size() - 2))) return false;
        store.push_back(Key{std::string(line.substr(1, line.size() - 2)), {}});
        return true;
    }
    // A value outside any key, or a line without "=" and ":", is damage: a
    // rewrite would otherwise drop it without a word.
    const auto eq = line.find('=');
    // The colon is sought after the "=", so a name may hold one: a:b=1:x gives name a:b, type 1
    // and data x. Further colons in the data stay data. Without "=" the colon counts as not found
    // too, so one test covers both.
    const auto colon = eq == std::string_view::npos ? eq : line.find(':', eq);
    if (store.empty() || colon == std::string_view::npos) return false;
    auto name = unescape(line.substr(0, eq));
    const auto type = parse_type(line.substr(eq + 1, colon - eq - 1));
    auto data = unescape(line.substr(colon + 1));
    if (!name || !type || !data) return false;
    // A value belongs to the nearest header above it, so the order of lines matters.
    store.back().values.push_back(Value{std::move(*name), *type, std::move(*data)});
    return true;
}

// Reads the store; a missing file is an empty store (missing = true).
RegistryResult read_store(const std::string& store_path, Store& store, bool* missing = nullptr) {
    store.clear();
    if (missing != nullptr) *missing = false;
    // registry_store_path() gives an empty path when it finds no folder to use.
    if (store_path.empty()) return RegistryResult::io_error;
    const int fd = ::open(store_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Reported as ok so that the first create can start from nothing; the flag lets open()
        // tell this case from a store that exists.
        if (errno == ENOENT) {
            if (missing != nullptr) *missing = true;
            return RegistryResult::ok;
        }
        return errno == EACCES ? RegistryResult::access_denied : RegistryResult::io_error;
    }
    std::string text;
    const bool read = read_all(fd, text);
    ::close(fd);
    if (!read) return RegistryResult::io_error;

    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        // A last line without a newline is still parsed.
        if (end == std::string::npos) end = text.size();
        if (!parse_store_line(std::string_view(text.data() + start, end - start), store))
            return RegistryResult::io_error;
        start = end + 1;
    }
    return RegistryResult::ok;
}

// Rebuilds the file from the Store alone. parse_store_line() drops comments, so those added by
// hand do not survive a rewrite; only the heading line is put back.
RegistryResult write_store(const std::string& store_path, const Store& store) {
    std::string text = "# Registry store of VELXFR; rewritten whole by the program.\n";
    for (const Key& key : store) {
        text += "[" + key.path + "]\n";
        for (const Value& v : key.values)
            text += escape(v.name, true) + "=" + std::to_string(v.type) + ":" + escape(v.data, false) + "\n";
    }
    StagedFile file;
    Status status = file.open(store_path);
    if (status.ok()) status = file.write(text.data(), text.size());
    // On an earlier failure there is no commit, and the destructor of file removes the temporary,
    // leaving the old store as it was.
    if (status.ok()) status = file.commit();
    if (status.ok()) return RegistryResult::ok;
    return status.error() == EACCES || status.error() == EPERM || status.error() == EROFS
               ? RegistryResult::access_denied
               : RegistryResult::io_error;
}

// The first match wins. The pointer goes into the vector, so it holds only until a key is added or
// the store is read again.
Key* find_key(Store& store, std::string_view path) {
    for (Key& key : store)
        if (same_name(key.path, path)) return &key;
    return nullptr;
}

// Empty means no folder to create, for a bare name as well as for a file right under "/". This
// ends the recursion in make_folders(): a/b gives a, and a gives empty.
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// Creates the store's folder and its missing parents.
bool make_folders(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat st {};
    // Something that exists but is not a folder is a failure, as no lock or store file could be
    // put inside it.
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!make_folders(folder_of(folder))) return false;
    // EEXIST covers another process creating the folder between the stat and this call.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Holds the store's lock file for one read-modify-write.
class StoreLock {
public:
    explicit StoreLock(const std::string& store_path) {
        // The lock sits on a file of its own because each write puts a new file in the store's
        // place. A lock on the store would stay with the replaced file and not stop a writer that
        // opened the new one.
        fd_ = ::open((store_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // Waits for as long as another holder keeps the lock; a signal only restarts the wait.
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~StoreLock() {
        // Closing the descriptor releases the lock. The file itself stays for the next writer.
        if (fd_ >= 0) ::close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace

std::string registry_store_path() {
    auto env = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value != nullptr ? std::string(value) : std::string();
    };
    std::string folder = env(kRegistryDirEnv);
    if (folder.empty()) {
        const std::string config = env("XDG_CONFIG_HOME");
        // A relative value is ignored, since it would move the store with the working directory.
        // With /cfg the store is /cfg/velxfr/REGISTRY; otherwise it lies under .config in the home
        // folder.
        if (!config.empty() && config.front() == '/') {
            folder = join(config, "velxfr");
        } else {
            const std::string home = home_directory();
            if (home.empty()) return std::string();
            folder = join(join(home, ".config"), "velxfr");
        }
    }
    return join(folder, "REGISTRY");
}

RegistryResult create_registry_key(std::string_view key_path, const std::string& store_path) {
    if (!valid_key_path(key_path)) return RegistryResult::invalid;
    if (store_path.empty()) return RegistryResult::io_error;
    // Must come before the lock, whose file lies in the same folder.
    if (!make_folders(folder_of(store_path))) return RegistryResult::access_denied;
    StoreLock lock(store_path);
    if (!lock.held()) return RegistryResult::access_denied;
    Store store;
    if (const auto r = read_store(store_path, store); r != RegistryResult::ok) return r;
    // Creating a key that exists is a success and leaves its values and the file alone.
    if (find_key(store, key_path) != nullptr) return RegistryResult::ok;
    store.push_back(Key{std::string(key_path), {}});
    return write_store(store_path, store);
}

RegistryResult RegistryKey::open(std::string_view key_path, const std::string& store_path) {
    // Closing first means that a failed open leaves the object closed and not still on its former
    // key.
    close();
    if (!valid_key_path(key_path)) return RegistryResult::invalid;
    Store store;
    bool missing = false;
    if (const auto r = read_store(store_path, store, &missing); r != RegistryResult::ok) return r;
    if (missing || find_key(store, key_path) == nullptr) return RegistryResult::not_found;
    open_ = true;
    key_path_ = std::string(key_path);
    store_path_ = store_path;
    return RegistryResult::ok;
}

RegistryResult RegistryKey::query(std::string_view name, char* buffer, std::size_t buffer_size, std::size_t* length,
                                  std::uint32_t* type) const {
    if (!open_) return RegistryResult::invalid;
    Store store;
    if (const auto r = read_store(store_path_, store); r != RegistryResult::ok) return r;
    Key* key = find_key(store, key_path_);
    // The key was there at open(), but the file may have changed since.
    if (key == nullptr) return RegistryResult::not_found;
    for (const Value& v : key->values) {
        if (!same_name(v.name, name)) continue;
        // The length counts the closing NUL, so "one" needs 4. It is reported before the size
        // test: a call with a null buffer gets more_data and the size to allocate, and a buffer
        // that is too small is left untouched.
        const std::size_t needed = v.data.size() + 1;
        if (length != nullptr) *length = needed;
        if (type != nullptr) *type = v.type;
        if (buffer == nullptr || buffer_size < needed) return RegistryResult::more_data;
        std::memcpy(buffer, v.data.data(), v.data.size());
        buffer[v.data.size()] = '\0';
        return RegistryResult::ok;
    }
    return RegistryResult::not_found;
}

RegistryResult RegistryKey::set(std::string_view name, std::uint32_t type, std::string_view data) {
    if (!open_) return RegistryResult::invalid;
    // Taken before the read. If two writers both read first, the later write would undo the
    // other's change.
    StoreLock lock(store_path_);
    if (!lock.held()) return RegistryResult::access_denied;
    Store store;
    if (const auto r = read_store(store_path_, store); r != RegistryResult::ok) return r;
    Key* key = find_key(store, key_path_);
    // set() does not bring back a key that has gone; create_registry_key() is the way to make one.
    if (key == nullptr) return RegistryResult::not_found;
    for (Value& v : key->values) {
        if (same_name(v.name, name)) {
            // Replaces type and data together and keeps the stored spelling of the name, so one
            // name does not gain a second entry in another case.
            v.type = type;
            v.data = std::string(data);
            return write_store(store_path_, store);
        }
    }
    key->values.push_back(Value{std::string(name), type, std::string(data)});
    return write_store(store_path_, store);
}

}  // namespace velos
