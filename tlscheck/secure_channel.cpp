/*
 * Looks for the provider's file first and opens the registry only once it is found, so a missing
 * file leaves the store unread. The list is then read into a fixed buffer, searched, and written
 * back longer only if it lacks the name and the result fits. Each early return names the step that
 * stopped the check.
 */
#include "tlscheck/secure_channel.h"

#include <array>
#include <cstdint>

#include "shared/fixed_width.h"
#include "velos/file_search.h"
#include "velos/path.h"
#include "velos/registry.h"

namespace velxfr::tlschk {
namespace {

bool provider_file_present(const std::string& system_directory) {
    if (system_directory.empty()) return false;
    velos::FileSearch search;
    const bool found = search.first(velos::join(system_directory, kProviderLibrary)).ok();
    search.close();
    return found;
}

}  // namespace

// A plain substring search: the name counts wherever it stands, whatever separates the entries.
bool lists_provider(std::string_view providers) noexcept {
    return providers.find(kProviderFile) != std::string_view::npos;
}

std::string with_provider(std::string_view providers) {
    std::string list(text_to_nul(providers));
    list.append(",").append(kProviderFile);
    return list;
}

Outcome check_secure_channel(const Environment& env) {
    if (!provider_file_present(env.system_directory)) {
        env.show_error(kMissingProviderMessage);
        return Outcome::provider_missing;
    }

    velos::RegistryKey key;
    if (key.open(kProvidersKey, env.registry_store) != velos::RegistryResult::ok) return Outcome::no_key;

    std::array<char, kValueBufferSize> buffer{};
    std::size_t length = 0;
    std::uint32_t type = 0;
    const velos::RegistryResult read = key.query(kProvidersValue, buffer.data(), buffer.size(), &length, &type);
    // Tested before the general failure, which would otherwise report an oversized value as
    // no_value.
    if (read == velos::RegistryResult::more_data) return Outcome::too_long;
    if (read != velos::RegistryResult::ok) return Outcome::no_value;

    // Read as the registry hands it over: up to its first NUL.
    const std::string_view providers = text_to_nul(FieldView(buffer.data(), length - 1));
    if (lists_provider(providers)) return Outcome::already_listed;

    const std::string list = with_provider(providers);
    // The 1 is the NUL: 186 + 13 + 1 = 200 passes, 187 old characters make 201.
    if (list.size() + 1 > kValueBufferSize) return Outcome::too_long;
    // Hands back the type the query gave, so an expandable string stays one.
    if (key.set(kProvidersValue, type, list) != velos::RegistryResult::ok) return Outcome::write_failed;
    return Outcome::added;
}

}  // namespace velxfr::tlschk
