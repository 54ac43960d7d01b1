// FILEAUD's passes on any data file of the six layouts: the first byte picks
// the type (1 to 6) and the mode (verify before an upload, which may rewrite
// the file, or after a download); the rest is the file. A pass may refuse the
// file but never crashes, always writes a result code, and never leaves a
// temporary file behind. No panel steps are given: a message the pass shows
// is answered like a closed window, which FILEAUD must take in its stride.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "shared/config_file.h"
#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "shared/verify_record.h"
#include "velos/clock.h"
#include "velpanels/script.h"
#include "verify/summary.h"
#include "verify/verifier.h"

namespace {

using velxfr::fuzz::write_all;

using namespace velxfr;

constexpr std::string_view kFileNames[] = {"VELCASE.TRN", "VELSERV.TRN", "VELPROV.TRN",
                                           "VELBILL.TRN", "VELINCM.TRN", "VELVOUC.TRN"};

config::Record configuration() {
    config::Record r = config::default_record();
    constexpr std::string_view kDescriptions[] = {"Case",     "SERV/MH Billable", "FFS PROV",
                                                  "FFS BILL", "FFS INCOME",       "FFS VOUCHER"};
    for (int t = 1; t <= 6; ++t) set_text(field_span(r, config::description_field(t)), kDescriptions[t - 1]);
    set_text(field_span(r, config::kProviderId), "PR012345");
    set_text(field_span(r, config::kPrimaryEmail), "office@provider.example");
    set_text(field_span(r, config::kSecondaryEmail), "backup@provider.example");
    set_text(field_span(r, config::kTransactionNumber), "000000042");
    return r;
}

const std::string& folder() {
    static const std::string dir = [] {
        std::string made = velxfr::fuzz::make_folder("fileaud");
        const config::Record r = configuration();
        if (!config::rewrite_config(made + "/VELXFR.CFG", config::View(r)).ok()) std::abort();
        // A fake clock: the pause at the end of a pass costs nothing.
        velos::set_fake_now(velos::LocalTime{2010, 3, 15, 10, 0, 0});
        return made;
    }();
    return dir;
}

std::string call_record(char mode, int type, const std::string& dir, std::string_view name, std::uint64_t size) {
    std::string rec(verifyrec::kSize, ' ');
    const verifyrec::Span s(rec.data(), verifyrec::kSize);
    s[verifyrec::kMode.offset] = mode;
    s[verifyrec::kFileType.offset] = static_cast<char>('0' + type);
    set_text(field_span(s, verifyrec::kFolder), dir, '\0');
    set_text(field_span(s, verifyrec::kFileName), name, '\0');
    write_u64le(field_span(s, verifyrec::kFileSize), size);
    verifyrec::set_entries_in_use(s, 0);
    fill(field_span(s, verifyrec::kFtpHandle), '\0');
    set_text(field_span(s, verifyrec::kEngineFlags), "22");
    s[verifyrec::kResult.offset] = ' ';
    return rec;
}

// Only the file under test, VELXFR.CFG and what the pass made on purpose
// (the UPLOAD and DOWNLOAD folders and their files) may be there afterwards.
void check_no_temporary_files(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() > 1 && name.front() == '.' && name != "..") std::abort();
    }
    ::closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int type = 1 + data[0] % 6;
    const char mode = (data[0] / 6) % 2 == 0 ? verifyrec::kModeBeforeUpload : verifyrec::kModeAfterDownload;
    const std::string& dir = folder();
    const std::string_view name = kFileNames[type - 1];
    write_all(dir + "/" + std::string(name), data + 1, size - 1);

    std::string call = call_record(mode, type, dir, name, size - 1);
    std::string summary(fileaud::kSummarySize, '\0');
    {
        gs::script::Session panels({});
        fileaud::verify_file(verifyrec::Span(call.data(), verifyrec::kSize), std::span<char>(summary),
                             fileaud::Environment{dir});
    }
    const char result = call[verifyrec::kResult.offset];
    if (result != verifyrec::kResultVerified && result != verifyrec::kResultRewritten &&
        result != verifyrec::kResultError) {
        std::abort();
    }
    if (summary.back() != '\0') std::abort();  // the summary stays NUL-terminated
    check_no_temporary_files(dir);
    return 0;
}
