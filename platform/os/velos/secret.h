// Secrets in memory. A password is wiped as soon as it has been used, and
// while the process holds one it is not dumpable: no core file (which would
// keep the password for anyone who reads it) and no ptrace by other
// processes of the same user.
#pragma once

#include <span>
#include <string>

namespace velos {

// Overwrites the bytes with zeros in a way the compiler cannot drop.
void wipe(std::span<char> bytes) noexcept;
// Wipes the whole buffer of text, spare capacity included, and empties it.
void wipe(std::string& text) noexcept;

// While one lives, the process is not dumpable; at its end the state from
// before comes back (so nested holders, and a process that was not dumpable
// anyway, are left as they were; one dumpable by root alone stays not
// dumpable, as that state cannot be set again).
class NotDumpable {
public:
    NotDumpable() noexcept;
    ~NotDumpable();
    NotDumpable(const NotDumpable&) = delete;
    NotDumpable& operator=(const NotDumpable&) = delete;

private:
    int before_;
};

// Whether the process may dump core now (PR_GET_DUMPABLE).
[[nodiscard]] bool dumpable() noexcept;

}  // namespace velos
