/*
 * Builds input files and call records for the verifier's tests, runs it and gives its results back
 * in a form that is easy to compare. A short text description, one line per record, becomes
 * fixed-width records through lines_of() and record_of(). Harness owns the temporary folder, the
 * configuration file and the fake clock; run() makes a call record and passes it to run_record(),
 * which calls verify_file() under a scripted panel session. The Outcome it returns holds the call
 * record, the summary and the panels shown.
 */
#include "verify/test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "shared/fixed_width.h"
#include "support/temp_dir.h"
#include "velos/clock.h"
#include "verify/verifier.h"

using velxfr::fileaud::Environment;
using velxfr::fileaud::verify_file;

namespace velxfr::test {
namespace {

// Positions from the record layouts, written out here on their own so that a
// wrong position in the module's tables shows as a failing test.
struct FixtureLayout {
    // Positions count from 1, as put() takes them.
    std::size_t length;
    std::size_t tag, tag_width;
    std::size_t header;  // 0: no header
    std::string_view header_tag, trailer_tag;
    std::size_t count, count_width;
    std::size_t date, marker;  // 0: none
};

// Indexed by file type less one, so the rows stand for types 1 to 6 in order.
constexpr FixtureLayout kFixture[] = {
    {450, 23, 1, 23, "H", "T", 24, 8, 395, 445},
    {450, 23, 1, 23, "A", "T", 24, 8, 357, 445},
    {400, 24, 7, 24, "HEADER ", "TRAILER", 31, 7, 365, 373},
    {400, 46, 7, 24, "HEADER ", "TRAILER", 53, 7, 346, 354},
    {400, 46, 7, 24, "HEADER ", "TRAILER", 53, 7, 280, 288},
    {130, 16, 7, 0, "", "TRAILER", 23, 7, 0, 0},
};

// Writes at a position counted from 1; position 0 means the layout lacks the field and nothing is
// written. An underscore becomes a blank, because the description is split at blanks: A_B at
// position 3 fills characters 3 to 5 with "A B". Text past the end of the record is dropped, so
// the length stays fixed.
void put(std::string& rec, std::size_t position, std::string_view text) {
    if (position == 0) return;
    for (std::size_t i = 0; i < text.size() && position - 1 + i < rec.size(); ++i)
        rec[position - 1 + i] = text[i] == '_' ? ' ' : text[i];
}

// Reads the leading digits only; text that starts with anything else gives 0.
std::size_t number(std::string_view text) {
    std::size_t n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

// The first word picks the kind of record and the rest change single fields in the order given, so
// a later word overwrites an earlier one. `repeat` and `cut` are changed only by the words *N and
// len=N; the caller sets their defaults.
std::string record_of(const FixtureLayout& f, std::string_view line, std::size_t& repeat, std::size_t& cut) {
    std::string rec(f.length, ' ');
    std::istringstream words{std::string(line)};
    std::string word;
    words >> word;
    if (word == "header") {
        put(rec, f.header, f.header_tag);
    } else if (word == "trailer") {
        put(rec, f.tag, f.trailer_tag);
    } else if (word != "detail") {
        put(rec, f.tag, word);  // a tag letter
    }
    while (words >> word) {
        const auto eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        if (key == "date") {
            put(rec, f.date, value);
        } else if (key == "count") {
            // Only a count made of digits is fitted to the field's width. Any other value goes in
            // as written, so a test can build a trailer with a faulty count.
            const bool digits =
                !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            put(rec, f.count, digits ? digits_text(number(value), f.count_width) : value);
        } else if (key == "marker") {
            put(rec, f.marker, kMarker);
        } else if (key == "p47") {
            put(rec, 47, value);
        } else if (key == "len") {
            cut = number(value);
        } else if (key.size() > 1 && key[0] == '@') {
            // A word such as @47=X puts X at position 47, for places that have no key of their
            // own.
            put(rec, number(std::string_view(key).substr(1)), value);
        } else if (key.size() > 1 && key[0] == '*') {
            repeat = number(std::string_view(key).substr(1));
        } else {
            // Marks the test as failed but carries on, so a misspelt word does not pass unnoticed.
            ADD_FAILURE() << "fixture: unknown word " << word;
        }
    }
    return rec;
}

// The record keeps its full length beside the cut, since records() returns it whole and file()
// shortens it.
struct Line {
    std::string record;
    std::size_t cut;
};

// `type` must be 1 to 6, as it indexes the table unchecked. Blank lines and lines starting with #
// are skipped.
std::vector<Line> lines_of(int type, std::string_view description) {
    const FixtureLayout& f = kFixture[type - 1];
    std::vector<Line> out;
    std::istringstream in{std::string(description)};
    std::string line;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        std::size_t repeat = 1;
        std::size_t cut = f.length;
        const std::string rec = record_of(f, std::string_view(line).substr(start), repeat, cut);
        // A len word can shorten a line but not lengthen it, and *0 yields no line.
        for (std::size_t i = 0; i < repeat; ++i) out.push_back({rec, std::min(cut, f.length)});
    }
    return out;
}

std::string up_to_nul(std::string_view s) {
    return std::string(s.substr(0, s.find('\0')));
}

}  // namespace

std::vector<std::string> records(int type, std::string_view description) {
    std::vector<std::string> out;
    for (const Line& l : lines_of(type, description)) out.push_back(l.record);
    return out;
}

// The last line gets `line_end` too; an empty `line_end` sets the records back to back.
std::string file(int type, std::string_view description, std::string_view line_end) {
    std::string out;
    for (const Line& l : lines_of(type, description)) out.append(l.record, 0, l.cut).append(line_end);
    return out;
}

config::Record configuration() {
    config::Record r = config::default_record();
    constexpr std::string_view kDescriptions[] = {"Case",     "SERV/MH Billable", "FFS PROV",
                                                  "FFS BILL", "FFS INCOME",       "FFS VOUCHER"};
    // Description fields are numbered from 1, the array from 0.
    for (int t = 1; t <= 6; ++t) set_text(field_span(r, config::description_field(t)), kDescriptions[t - 1]);
    set_text(field_span(r, config::kProviderId), kProviderId);
    set_text(field_span(r, config::kPrimaryEmail), "office@provider.example");
    set_text(field_span(r, config::kSecondaryEmail), "backup@provider.example");
    set_text(field_span(r, config::kTransactionNumber), "000000042");
    return r;
}

std::string Outcome::folder() const {
    return std::string(verifyrec::folder(view()));
}
std::string Outcome::name() const {
    return std::string(verifyrec::file_name(view()));
}

// Entries are numbered from 1 and returned as raw characters, so a test compares the exact bytes
// of the table.
std::vector<std::string> Outcome::count_table() const {
    const int n = verifyrec::entries_in_use(view());
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(call.substr(verifyrec::count_entry_field(i).offset, countentry::kSize));
    return out;
}

namespace {
constexpr std::string_view kFileLine = "\r\n\r\nFile: ";
}

// Returns the message alone, without the file line that may follow it. If that line is absent,
// find() gives npos and the text is kept whole.
std::vector<std::string> Outcome::errors() const {
    std::vector<std::string> out;
    for (const auto& e : panels)
        if (e.kind == gs::script::EntryKind::show && e.panel == "FTPERROR" && e.function == 0) {
            const std::string text = e.field(1);
            out.push_back(text.substr(0, text.find(kFileLine)));
        }
    return out;
}

std::vector<std::string> Outcome::error_details() const {
    std::vector<std::string> out;
    for (const auto& e : panels)
        if (e.kind == gs::script::EntryKind::show && e.panel == "FTPERROR" && e.function == 0) {
            const std::string text = e.field(1);
            const auto at = text.find(kFileLine);
            // Skips the two CR LF pairs, 4 characters, so the detail starts at "File: ". An error
            // without one adds an empty string, which keeps the indexes in step with errors().
            out.push_back(at == std::string::npos ? std::string() : text.substr(at + 4));
        }
    return out;
}

std::vector<Outcome::Progress> Outcome::progress() const {
    std::vector<Progress> out;
    for (const auto& e : panels)
        if (e.kind == gs::script::EntryKind::show && e.panel == "TRANSDLG")
            out.push_back({e.field(1), e.field(2), e.field(3)});
    return out;
}

// Unlike errors() and progress(), this counts an entry of any kind for the panel.
bool Outcome::showed(std::string_view panel) const {
    return std::any_of(panels.begin(), panels.end(), [&](const auto& e) { return e.panel == panel; });
}

// Fields that are not set here stay blank. The file type is stored as one digit, so `type` must be
// 0 to 9.
std::string call_record(char mode, int type, std::string_view folder, std::string_view name, std::uint64_t size) {
    std::string rec(verifyrec::kSize, ' ');
    const verifyrec::Span s(rec.data(), verifyrec::kSize);
    verifyrec::set_mode(s, mode);
    verifyrec::set_file_type(s, static_cast<char>('0' + type));
    verifyrec::set_folder(s, folder);
    verifyrec::set_file_name(s, name);
    verifyrec::set_file_size(s, size);
    verifyrec::set_entries_in_use(s, 0);
    fill(field_span(s, verifyrec::kFtpHandle), '\0');
    set_text(field_span(s, verifyrec::kEngineFlags), verifyrec::kEngineFlagValues);
    // Starts out as verified, so any other result found after a run was written during it.
    verifyrec::set_result(s, verifyrec::kResultVerified);
    return rec;
}

// The fake clock is an environment variable and so belongs to the whole process. The destructor
// removes it, which means a second harness alive at that moment would lose its clock as well.
Harness::Harness(std::string_view sub_folder) : temp_(std::make_unique<TempDir>("fileaud")) {
    dir_ = temp_->path();
    if (!sub_folder.empty()) {
        dir_ /= sub_folder;
        std::filesystem::create_directories(dir_);
    }
    write_configuration(configuration());
    // The module reads the fake clock from the environment on every call.
    ::setenv(velos::kFakeNowEnv, "2010-03-15T10:00:00", 1);
}

Harness::~Harness() {
    ::unsetenv(velos::kFakeNowEnv);
}

std::filesystem::path Harness::write(std::string_view name, std::string_view content) const {
    const auto path = dir_ / name;
    EXPECT_TRUE(write_file(path, content));
    return path;
}

void Harness::write_configuration(const config::Record& record) const {
    write(config::kFileName, std::string_view(record.data(), record.size()));
}

Outcome Harness::run(char mode, int type, std::string_view name, std::vector<gs::script::Step> steps,
                     std::string_view summary_before) {
    std::error_code ec;
    // A missing file gives size 0 through the error code instead of throwing, so tests can run the
    // verifier on a name that does not exist.
    const auto size = std::filesystem::file_size(dir_ / name, ec);
    return run_record(call_record(mode, type, dir_.string(), name, ec ? 0 : size), std::move(steps), summary_before);
}

// `call` must hold at least verifyrec::kSize characters, because the span over it has that fixed
// size. `summary_before` must fit in the 5000 characters of the summary; the NULs after it mark
// where new text is appended.
Outcome Harness::run_record(std::string call, std::vector<gs::script::Step> steps, std::string_view summary_before) {
    Outcome o;
    std::string summary(5000, '\0');
    std::copy(summary_before.begin(), summary_before.end(), summary.begin());
    {
        gs::script::Session session(std::move(steps));
        o.reason = verify_file(verifyrec::Span(call.data(), verifyrec::kSize), std::span<char>(summary),
                               Environment{dir_.string()});
        // The panel record and the error are taken while the session still exists; it ends with
        // this block.
        o.panels = session.record();
        o.script_failed = session.failed();
        o.script_error = session.error();
        EXPECT_FALSE(session.failed()) << session.error();
        // A step left over means that a panel the test expected was not reached.
        EXPECT_EQ(session.steps_left(), 0u) << "panel steps left over";
    }
    // Moved only now, since verify_file() writes its results into this string through the span.
    o.call = std::move(call);
    o.summary = up_to_nul(summary);
    return o;
}

// The step that answers the error panel with key 1, for scripts in which a failure is expected.
gs::script::Step error_ok() {
    return gs::script::panel("FTPERROR").press(1);
}

}  // namespace velxfr::test
