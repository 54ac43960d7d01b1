// The FILEAUD entry: wraps the engine's areas and runs one call.
#include "verify/fileaud.h"

#include <span>

#include "shared/module_entry.h"
#include "shared/verify_record.h"
#include "velos/directories.h"
#include "verify/summary.h"
#include "verify/verifier.h"

extern "C" __attribute__((visibility("default"))) void FILEAUD(char* call_record, char* /*status_record*/,
                                                               char* summary_text) noexcept {
    if (call_record == nullptr) return;
    using namespace velxfr;
    const verifyrec::Span call(call_record, verifyrec::kSize);
    std::span<char> summary;
    if (summary_text != nullptr) summary = std::span<char>(summary_text, fileaud::kSummarySize);
    // A call that fails inside (out of memory, in practice) is a failed check.
    guarded_entry(
        "FILEAUD",
        [&] {
            const fileaud::Environment env{velos::current_directory()};
            fileaud::verify_file(call, summary, env);
        },
        [&] { call[verifyrec::kResult.offset] = verifyrec::kResultError; });
}
