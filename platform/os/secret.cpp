#include "velos/secret.h"

#include <openssl/crypto.h>
#include <sys/prctl.h>

namespace velos {

void wipe(std::span<char> bytes) noexcept {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

void wipe(std::string& text) noexcept {
    // Bytes past the length may still hold a longer text from before.
    text.resize(text.capacity());
    wipe(std::span<char>(text.data(), text.size()));
    text.clear();
}

NotDumpable::NotDumpable() noexcept : before_(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) {
    if (before_ != 0) (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);  // refused: no worse than before
}

NotDumpable::~NotDumpable() {
    // Only 0 and 1 can be set: a process that was dumpable by root alone (2)
    // stays not dumpable rather than become dumpable by its user.
    if (before_ == 1) (void)prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

bool dumpable() noexcept {
    return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) > 0;
}

}  // namespace velos
