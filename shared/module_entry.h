// What a module's C entry does with an exception that would leave it. The
// entry's caller is C or another module, so nothing may cross back: the
// entry writes one line to stderr ("FILEAUD: the call ended on an internal
// error: std::bad_alloc") and returns what its caller reads as a failed
// call, leaving the caller's areas as the work left them.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace velxfr {

// The one line on stderr; `error` is null for an exception of no known type.
void report_internal_error(std::string_view module, const std::exception* error) noexcept;

// Runs `body` and returns its result; after an escaping exception, reports
// it and returns `on_failure()` instead (a value, or a step on the caller's
// areas). `on_failure` must not throw.
template <class Body, class OnFailure>
auto guarded_entry(std::string_view module, Body&& body, OnFailure&& on_failure) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        report_internal_error(module, &e);
    } catch (...) {
        report_internal_error(module, nullptr);
    }
    return std::forward<OnFailure>(on_failure)();
}

// For an entry whose caller learns nothing more from a failed call than
// what the work already left in its areas.
template <class Body>
void guarded_entry(std::string_view module, Body&& body) noexcept {
    guarded_entry(module, std::forward<Body>(body), [] {});
}

}  // namespace velxfr
