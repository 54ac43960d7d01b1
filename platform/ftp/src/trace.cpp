/*
 * Appends protocol lines to one process-wide file whose pointer the mutex guards; trace writes
 * text as given, so secrets must go through masked_command first.
 */
#include "trace.h"

#include <strings.h>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace velftp {

namespace {

std::mutex trace_mutex;
std::FILE* trace_file = nullptr;
std::atomic<bool> trace_on{false};

}  // namespace

bool is_secret_command(std::string_view word) {
    // Size is tested first because a string_view need not end in NUL.
    return (word.size() == 4 && strncasecmp(word.data(), "PASS", 4) == 0) ||
           (word.size() == 4 && strncasecmp(word.data(), "ACCT", 4) == 0);
}

bool trace_to(const std::string& path) {
    std::lock_guard<std::mutex> lock(trace_mutex);
    if (trace_file != nullptr) std::fclose(trace_file);
    trace_file = nullptr;
    if (!path.empty()) trace_file = std::fopen(path.c_str(), "ae");
    trace_on = trace_file != nullptr;
    // A failed open leaves tracing off, as the previous file is already closed.
    return path.empty() || trace_file != nullptr;
}

bool trace_enabled() {
    return trace_on;
}

void trace(std::int32_t handle, std::string_view line) {
    if (!trace_on) return;
    std::lock_guard<std::mutex> lock(trace_mutex);
    // trace_to may have closed the file since the unlocked check.
    if (trace_file == nullptr) return;
    std::fprintf(trace_file, "[%d] %.*s\n", handle, static_cast<int>(line.size()), line.data());
    std::fflush(trace_file);
}

std::string masked_command(std::string_view word, std::string_view parameter) {
    std::string line(word);
    if (!parameter.empty()) {
        line += ' ';
        // "pass" with "abc" gives "pass ****", so the length stays hidden too.
        line += is_secret_command(word) ? std::string_view("****") : parameter;
    }
    return line;
}

}  // namespace velftp
