// The secure channel check: before a secure connection, make sure the
// secure-channel provider's file is in the system directory and that the
// provider is listed in the registry's SecurityProviders value, adding it to
// the list when it is missing. The user hears only of a missing file; every
// registry problem is silent, and the connection is tried whatever happens.
//
// The list is handled in a 200-byte buffer. A value that does not fit it, or
// whose new list (old list, ",schannel.dll", NUL) would not, is left alone:
// a list is never written cut short.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velxfr::tlschk {

// The provider's name in the SecurityProviders list.
inline constexpr std::string_view kProviderFile = "schannel.dll";
// The file looked for in the system directory. On Linux the secure channel
// is OpenSSL's libssl, which the FTP library runs on; looking for a Windows
// file there would warn before every secure connection.
inline constexpr std::string_view kProviderLibrary = "libssl.so.3";
inline constexpr std::string_view kProvidersKey =
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\SecurityProviders";
inline constexpr std::string_view kProvidersValue = "SecurityProviders";
inline constexpr std::size_t kValueBufferSize = 200;

inline constexpr std::string_view kMissingProviderMessage =
    "Required file \"Schannel.dll\" not found!\r\n\r\n"
    "Internet Explorer version 5.5 or above needs\r\n"
    "to be installed...";

enum class Outcome {
    provider_missing,  // the file is not there; the user was told
    no_key,            // the key cannot be opened
    no_value,          // the value cannot be read
    too_long,          // the value, or the list it would become, does not fit
    already_listed,    // "schannel.dll" is in the list already
    added,             // the list was written with ",schannel.dll" appended
    write_failed,      // the list could not be written
};

struct Environment {
    std::string system_directory;  // empty when it cannot be determined
    std::string registry_store;    // the registry store file
    // Shows FTPERROR with the message and returns once the user has seen it.
    std::function<void(std::string_view)> show_error;
};

// True when the list holds "schannel.dll" exactly as written (case counts).
[[nodiscard]] bool lists_provider(std::string_view providers) noexcept;

// The list with ",schannel.dll" appended, the old list taken up to its first NUL.
[[nodiscard]] std::string with_provider(std::string_view providers);

[[nodiscard]] Outcome check_secure_channel(const Environment& env);

}  // namespace velxfr::tlschk
