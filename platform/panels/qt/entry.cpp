// The entry the panel runtime looks up after loading this library.
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>

#include "qt_backend.h"

namespace {
// Cuts the text to fit the caller's buffer and ends it with NUL: with size 8, at most 7 characters
// arrive. A null buffer or a size of 0 drops the message.
void tell(char* error, std::size_t size, const std::string& text) {
    if (!error || size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(error, text.data(), n);
    error[n] = '\0';
}
}  // namespace

extern "C" __attribute__((visibility("default"))) gs::Backend* velpanels_create_backend(int abi, char* error,
                                                                                        std::size_t size) noexcept {
    if (abi != gs::kBackendAbi) {
        tell(error, size,
             "back end interface " + std::to_string(abi) + " asked for, this is " + std::to_string(gs::kBackendAbi));
        return nullptr;
    }
    // The entry is noexcept, so an exception leaving it would end the process; here it becomes a
    // text and a null result instead.
    try {
        std::string why;
        std::unique_ptr<gs::qt::QtBackend> backend = gs::qt::QtBackend::create(why);
        if (!backend) {
            tell(error, size, why);
            return nullptr;
        }
        // Ownership passes to the caller with the raw pointer.
        return backend.release();
    } catch (const std::exception& e) {
        tell(error, size, e.what());
    } catch (...) {
        tell(error, size, "the Qt back end failed to start");
    }
    return nullptr;
}
