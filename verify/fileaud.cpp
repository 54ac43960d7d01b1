// The FILEAUD entry: wraps the engine's areas and runs one call.
#include "verify/fileaud.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "shared/module_entry.h"
#include "shared/verify_record.h"
#include "velos/directories.h"
#include "verify/summary.h"
#include "verify/verifier.h"

// The header spells these values as macros for C callers; the assertions stop the build if they
// drift from the shared constants.
static_assert(std::string_view(FILEAUD_REASON_ENTRY_NAME) ==
              std::string_view(FILEAUD_ENTRY_NAME FILEAUD_REASON_SUFFIX));
static_assert(std::string_view(FILEAUD_REASON_SUFFIX) == velxfr::verifyrec::kReasonEntrySuffix);
static_assert(FILEAUD_REASON_SIZE == velxfr::verifyrec::kReasonSize);

namespace {

// Shared by both entries. Wraps the raw areas in sized views and returns the reason line; a null
// summary becomes an empty span.
std::string run_call(char* call_record, char* summary_text) {
    using namespace velxfr;
    const verifyrec::Span call(call_record, verifyrec::kSize);
    std::span<char> summary;
    if (summary_text != nullptr) summary = std::span<char>(summary_text, fileaud::kSummarySize);
    // A call that fails inside (out of memory, in practice) is a failed check.
    return guarded_entry(
        "FILEAUD",
        [&] {
            // Read on each call, so a change of directory between calls takes effect.
            const fileaud::Environment env{velos::current_directory()};
            return fileaud::verify_file(call, summary, env);
        },
        [&] {
            // Marks the record as failed without adding a reason, so the caller sees 'E' with an
            // empty text.
            call[verifyrec::kResult.offset] = verifyrec::kResultError;
            return std::string();
        });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void FILEAUD(char* call_record, char* /*status_record*/,
                                                               char* summary_text) noexcept {
    if (call_record == nullptr) return;
    (void)run_call(call_record, summary_text);  // the plain entry has nowhere to put the reason
}

extern "C" __attribute__((visibility("default"))) void FILEAUD_WITH_REASON(char* call_record, char* /*status_record*/,
                                                                           char* summary_text, char* reason,
                                                                           int reason_size) noexcept {
    // Cleared first, so the caller finds an empty string even when the call record is null.
    if (reason != nullptr && reason_size > 0) reason[0] = '\0';
    if (call_record == nullptr) return;
    const std::string why = run_call(call_record, summary_text);
    if (reason == nullptr || reason_size <= 0) return;
    // reason_size is at least 1 here, so the subtraction cannot wrap. With a size of 12, at most
    // 11 bytes are copied and the NUL takes the twelfth.
    const std::size_t n = std::min(why.size(), static_cast<std::size_t>(reason_size) - 1);
    std::memcpy(reason, why.data(), n);
    reason[n] = '\0';
}
