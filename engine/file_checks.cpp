#include "engine/file_checks.h"

#include <algorithm>
#include <cerrno>

#include "shared/config_file.h"
#include "shared/result_codes.h"
#include "velos/ascii.h"
#include "velos/file_ops.h"
#include "velos/module.h"
#include "velos/path.h"

namespace velxfr::engine {
namespace {

// The verification module's entry: call record, status record, summary text;
// and the same with room for the reason a file failed.
using VerifyEntry = void(char* call_record, char* status_record, char* summary_text);
using VerifyReasonEntry = void(char* call_record, char* status_record, char* summary_text, char* reason,
                               int reason_size);

inline constexpr std::size_t kMessageNameWidth = 120;

// The module's text as one line: a line break in it would break the summary's layout.
std::string one_line(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

// The path as the notices show it, also when the settings leave the folder
// or the name empty (the check then finds no file).
std::string shown_path(Session& s, int type) {
    return velos::join(settings::folder_text(s.spec_setting(config::spec_field(type, config::kUploadFolder))),
                       text_to_blank(s.spec_setting(config::spec_field(type, config::kUploadName))));
}

void fill_verify_record(Session& s, int type, std::uint64_t size, verifyrec::Span record) {
    std::fill(record.begin(), record.end(), '\0');
    field_span(record, verifyrec::kMode)[0] = verifyrec::kModeBeforeUpload;
    field_span(record, verifyrec::kFileType)[0] = static_cast<char>('0' + type);
    // The module reads both up to their first NUL; a name stored with
    // blanks after it would name another file.
    set_text(field_span(record, verifyrec::kFolder),
             settings::folder_text(s.spec_setting(config::spec_field(type, config::kUploadFolder))), '\0');
    set_text(field_span(record, verifyrec::kFileName),
             text_to_blank(s.spec_setting(config::spec_field(type, config::kUploadName))), '\0');
    write_u64le(field_span(record, verifyrec::kFileSize), size);
    write_i32le(field_span(record, verifyrec::kFtpHandle), s.handle);
    set_text(field_span(record, verifyrec::kEngineFlags), verifyrec::kEngineFlagValues);
    field_span(record, verifyrec::kResult)[0] = verifyrec::kResultVerified;
}

// The rewritten file replaces the original in the working settings of this
// call (the upload reads them); the send driver puts the user's own back
// once the run is over.
void take_rewritten_file(Session& s, int type, verifyrec::View record) {
    copy_field(s.spec_setting_span(config::spec_field(type, config::kUploadFolder)),
               field_view(record, verifyrec::kFolder));
    copy_field(s.spec_setting_span(config::spec_field(type, config::kUploadName)),
               field_view(record, verifyrec::kFileName));
    // File Settings would show, and could save, the rewritten file's name.
    s.main.disable(panels::kMainFileSettings);
}

void fail_entry(Session& s, int entry, std::int16_t code) {
    callrec::set_entry_result(s.call, entry, code);
    s.set_overall(result::kSomeFailed);
}

void check_entry(Session& s, int entry, int type, SendChecks& out) {
    const FoundFile found = lookup_file_size(s, settings::upload_pc_path(s.specs, type), shown_path(s, type));
    if (found.size == 0) {
        s.append_summary(
            "ERROR - " +
            velos::to_ascii_upper(text_to_blank(s.spec_setting(config::spec_field(type, config::kUploadName)))) +
            " does not exist or\r\nFilesize is equal to zero!\r\n");
        fail_entry(s, entry, result::kMissing);
        return;
    }
    const std::string name = velos::to_ascii_upper(found.name);
    std::uint64_t size = found.size;

    if (s.spec_setting(config::kVerifyFiles)[0] != '1') {
        s.append_summary("Adding - " + name + "   Size: " + size_text(size) + "\r\n");
        out.total_bytes += size;
        return;
    }

    s.append_summary("Verifying - " + name + "   Size: " + size_text(size) + "\r\n");
    std::array<char, verifyrec::kSize> record{};
    fill_verify_record(s, type, size, record);
    std::string reason;
    const std::string problem = call_verification_module(s, record, reason);
    const char result = problem.empty() ? record[verifyrec::kResult.offset] : verifyrec::kResultError;
    if (!problem.empty()) s.append_summary("     " + problem + "\r\n");

    if (result == verifyrec::kResultRewritten) {
        take_rewritten_file(s, type, record);
        const FoundFile rewritten = lookup_file_size(s, settings::upload_pc_path(s.specs, type), shown_path(s, type));
        size = rewritten.size;
        s.append_summary("  Converted to " +
                         velos::to_ascii_upper(text_to_nul(field_view(record, verifyrec::kFileName))) +
                         "   Size: " + size_text(size) + "\r\n");
    } else if (result == verifyrec::kResultVerified) {
        s.append_summary("   (Ok)\r\n");
    } else {
        // 'E', or a module that left no verdict: the file is not known to be good.
        fail_entry(s, entry, result::kVerifyError);
        s.append_summary("     (Error)\r\n" + verification_reason_line(reason));
    }

    const char digit = static_cast<char>('0' + type);
    const int entries = verifyrec::entries_in_use(record);
    for (int i = 1; i <= entries; ++i) {
        const auto e = verifyrec::count_entry(record, i);
        if (!out.submissions.add(digit, countentry::View(e.data(), countentry::kSize))) break;
    }
    out.total_bytes += size;
}

// The module may have asked the user for the provider's identity and saved
// it; the engine saves its whole record later, which must not undo that.
void take_identity_from_file(Session& s) {
    config::Record saved{};
    if (config::read_config_as_is(s.config_file, saved) != config::PeekStatus::read) return;
    for (const Field f : {config::kProviderId, config::kPrimaryEmail, config::kSecondaryEmail})
        std::ranges::copy(field_view(saved, f), field_span(s.config, f).begin());
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
    return format_grouped(bytes, 15);
}

FoundFile lookup_file_size(Session& s, const std::string& path, std::string_view shown) {
    FoundFile found;
    std::uint64_t size = 0;
    const velos::Status looked_up = path.empty()
                                        ? velos::Status::failure(ENOENT, "size of a file the settings do not name")
                                        : velos::file_size(path, size);
    if (looked_up.error() == EISDIR) return found;
    if (!looked_up.ok()) {
        // An Ok message: there is no choice to read.
        (void)s.ask_on_main(std::string(shown.substr(0, kMessageNameWidth)) + " does not exist!",
                            panels::kStyleErrorOk);
        return found;
    }
    found.name = path.substr(path.find_last_of(velos::kSeparator) + 1);
    if (size == 0) {
        // An Ok message: there is no choice to read.
        (void)s.ask_on_main(found.name.substr(0, kMessageNameWidth) + " has a File Size of Zero!",
                            panels::kStyleErrorOk);
        found.name.clear();
        return found;
    }
    found.size = size;
    return found;
}

std::string call_verification_module(Session& s, verifyrec::Span record, std::string& reason) {
    reason.clear();
    const std::string name = velos::to_ascii_upper(text_trimmed(s.spec_setting(config::kVerifyModule)));
    const std::string shown = name.empty() ? std::string("(none)") : name;
    velos::Module module;
    if (name.empty() || !module.load(name).ok()) return "Verification module " + shown + " cannot be loaded!";
    const std::string reason_entry_name = name + std::string(verifyrec::kReasonEntrySuffix);
    if (auto* with_reason = module.entry<VerifyReasonEntry>(reason_entry_name.c_str())) {
        std::array<char, verifyrec::kReasonSize> why{};
        with_reason(record.data(), s.status_record.data(), s.summary().data(), why.data(),
                    static_cast<int>(why.size()));
        why.back() = '\0';  // whatever the module wrote, the text ends inside the buffer
        reason = one_line(why.data());
    } else if (auto* entry = module.entry<VerifyEntry>(name.c_str())) {
        entry(record.data(), s.status_record.data(), s.summary().data());
    } else {
        return "Verification module " + shown + " has no entry " + name + "!";
    }
    take_identity_from_file(s);
    return {};
}

std::string verification_reason_line(std::string_view reason) {
    if (reason.empty()) return {};
    return "       " + std::string(reason) + "\r\n";
}

void check_files(Session& s, SendChecks& out) {
    out.submissions.count = 0;
    out.total_bytes = 0;
    for (int entry = 1; entry <= s.entries_in_use(); ++entry) {
        const std::int16_t type = callrec::entry_type(s.call, entry);
        if (type < 1 || type > config::kMaxFileTypes) continue;
        check_entry(s, entry, type, out);
    }
}

}  // namespace velxfr::engine
