// The checks a send makes before anything goes to the server: each data
// file named by the call record must exist and hold bytes, and with Verify
// Files on, the verification module named in the settings checks it (and
// may rewrite it into a file of its own). Every file is reported in the
// summary text; failed entries get -3 (missing or empty) or -2 (verification
// error) and the call -1, which makes the send driver abort the transaction.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/session.h"
#include "shared/count_entry.h"
#include "shared/verify_record.h"

namespace velxfr::engine {

// What verification handed back for the CSV log: every count-table entry,
// with its file type in front. 40 entries; further ones are dropped.
struct SubmissionList {
    static constexpr std::size_t kCapacity = 40;
    // Position 1 the type digit, positions 2 to 18 the count entry.
    static constexpr std::size_t kEntrySize = 1 + countentry::kSize;
    using Entry = std::array<char, kEntrySize>;

    std::uint16_t count = 0;
    std::array<Entry, kCapacity> entries{};

    // False, and nothing kept, once the list is full.
    bool add(char type_digit, countentry::View entry) noexcept {
        if (count >= kCapacity) return false;
        Entry& e = entries[count++];
        e[0] = type_digit;
        std::copy(entry.begin(), entry.end(), e.begin() + 1);
        return true;
    }
    [[nodiscard]] std::span<const Entry> used() const noexcept { return {entries.data(), count}; }
    [[nodiscard]] static int type_of(const Entry& e) noexcept { return e[0] - '0'; }
    [[nodiscard]] static countentry::View count_entry_of(const Entry& e) noexcept {
        return countentry::View(e.data() + 1, countentry::kSize);
    }
};

// What the checks of one send collected.
struct SendChecks {
    SubmissionList submissions;
    std::uint64_t total_bytes = 0;  // of the files to send (rewritten ones for those rewritten)
};

// A size as users see it: 15 characters, right-aligned, grouped by commas,
// leading zeros blank ("ZZZ,ZZZ,ZZZ,ZZ9").
[[nodiscard]] std::string size_text(std::uint64_t bytes);

struct FoundFile {
    std::uint64_t size = 0;  // 0 when missing, empty or a folder
    std::string name;        // the file's name as found in its folder
};

// The size of the file at `path`. A missing file ("`shown` does not exist!")
// and an empty one ("... has a File Size of Zero!") are told to the user over
// the main panel; a folder is size 0 without a word. An empty path (the
// settings name no folder or no file) counts as missing.
FoundFile lookup_file_size(Session& s, const std::string& path, std::string_view shown);

// Why the verification module could not check a file; empty when it ran.
// The module is bound by the name in the settings (up to 9 characters,
// trailing blanks and NULs not part of it), called with the verification
// call record, the status record and the summary text, and released. A
// module that offers the entry NAME_WITH_REASON is called through it, and
// `reason` then says why a file failed (empty otherwise).
[[nodiscard]] std::string call_verification_module(Session& s, verifyrec::Span record, std::string& reason);

// The line under a failed file's "(Error)": the module's reason, indented.
[[nodiscard]] std::string verification_reason_line(std::string_view reason);

// Runs the checks over entries 1 to the file type count. Entries after a
// failed one are still checked.
void check_files(Session& s, SendChecks& out);

}  // namespace velxfr::engine
