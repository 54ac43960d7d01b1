// xfrdemo: calls the engine once, as the launcher does, from a demo folder.
//
//   xfrdemo [MODE]        MODE 1 send (default), 2 receive, 3 receive all,
//                         8 settings, 9 transaction number
//
// Runs in the current directory, which must hold VELXFR.CFG. The call record
// carries the configuration's FTP Provider ID, the mode and, for a send, an
// entry for every type that has an upload file (for a receive, every type
// that has a download file). VELXFR is bound by its program name, next to
// this program, and released after the call; the result codes it left are
// then printed in words.
//
// Exit status: 0 after the call, 2 for a bad mode or no usable VELXFR.CFG,
// 3 when VELXFR cannot be loaded.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/engine_module.h"
#include "shared/call_record.h"
#include "shared/config_file.h"
#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "shared/result_codes.h"
#include "velpanels/nomain.h"

namespace {

using namespace velxfr;

constexpr std::string_view kUsage =
    "usage: xfrdemo [MODE]\n"
    "  MODE 1 send the data files (default), 2 receive the results, 3 receive every type,\n"
    "       8 file settings, 9 transaction number\n"
    "Run it in a demo folder (scripts/demo prepares one).\n";

std::string_view mode_name(char mode) {
    switch (mode) {
        case callrec::kModeSend:
            return "send";
        case callrec::kModeReceive:
            return "receive";
        case callrec::kModeReceiveAll:
            return "receive every type";
        case callrec::kModeSettings:
            return "file settings";
        case callrec::kModeTransactionNumber:
            return "transaction number";
        default:
            return "?";
    }
}

std::string entry_words(std::int16_t code, bool sending) {
    switch (code) {
        case result::kNotHandled:
            return "not handled";
        case result::kDone:
            return sending ? "sent" : "received";
        case result::kRestored:
            return "restored from a result backup";
        case result::kTransferError:
            return "transfer error";
        case result::kVerifyError:
            return "verification error";
        case result::kMissing:
            return sending ? "file missing or empty" : "no result waiting on the server";
        default:
            return "unknown code";
    }
}

std::string overall_words(std::int32_t code) {
    if (code == result::kSuccess) return "success";
    if (code == result::kSomeFailed) return "some file failed (or the new passwords differed)";
    if (code == result::kLogonCancelled) return "logon cancelled";
    if (result::is_logon_refused(code)) return "logon refused by the server";
    if (code == result::kNoConnection) return "no connection to the server";
    return "unknown code";
}

// The types the call asks for: those whose file name for this direction is set.
int fill_entries(callrec::Span call, config::View cfg, char mode) {
    const bool sending = mode == callrec::kModeSend;
    if (!sending && mode != callrec::kModeReceive) return 0;
    const int count = config::file_type_count(cfg);
    int k = 0;
    for (int type = 1; type <= count && k < callrec::kEntryCount; ++type) {
        const Field name = config::spec_field(type, sending ? config::kUploadName : config::kDownloadName);
        if (text_to_blank(field_view(cfg, name)).empty()) continue;
        ++k;
        callrec::set_entry_type(call, k, static_cast<std::int16_t>(type));
        callrec::set_entry_result(call, k, result::kNotHandled);
    }
    return k;
}

}  // namespace

int main(int argc, char** argv) {
    char mode = callrec::kModeSend;
    if (argc > 2 || (argc == 2 && (std::string_view(argv[1]).size() != 1 ||
                                   std::string_view("12389").find(argv[1][0]) == std::string_view::npos))) {
        std::fputs(kUsage.data(), stderr);
        return 2;
    }
    if (argc == 2) mode = argv[1][0];

    config::Record cfg{};
    std::string why;
    switch (config::read_config_as_is(std::string(config::kFileName), cfg, &why)) {
        case config::PeekStatus::read:
            break;
        case config::PeekStatus::missing:
            std::fprintf(stderr, "xfrdemo: no %s here; run it in a demo folder (scripts/demo prepares one)\n",
                         config::kFileName.data());
            return 2;
        case config::PeekStatus::unusable:
            std::fprintf(stderr, "xfrdemo: %s cannot be used: %s\n", config::kFileName.data(), why.c_str());
            return 2;
    }

    std::array<char, callrec::kSize> call{};
    const callrec::Span record(call);
    const FieldView provider_id = field_view(cfg, config::kProviderId);
    std::copy(provider_id.begin(), provider_id.end(), field_span(record, callrec::kProviderId).begin());
    record[callrec::kMode.offset] = mode;
    const int entries = fill_entries(record, cfg, mode);

    EngineModule engine;
    if (const velos::Status loaded = engine.load(); !loaded.ok()) {
        std::fprintf(stderr, "xfrdemo: VELXFR: %s\n", loaded.text().c_str());
        return 3;
    }
    const std::string id(text_trimmed(provider_id));
    std::printf("Calling VELXFR: provider ID %s, mode %c (%s), %d file type(s)\n", id.c_str(), mode,
                mode_name(mode).data(), entries);
    std::fflush(stdout);
    {
        // The hidden owner panel the launcher keeps open while it calls the engine.
        gs::OwnerPanel owner;
        engine.call(call);
    }

    std::printf("VELXFR returned:\n");
    const bool sending = mode == callrec::kModeSend;
    for (int k = 1; k <= callrec::kEntryCount; ++k) {
        const std::int16_t type = callrec::entry_type(record, k);
        if (type < 1 || type > config::kMaxFileTypes) continue;
        const std::string description(text_trimmed(field_view(cfg, config::description_field(type))));
        const std::int16_t code = callrec::entry_result(record, k);
        std::printf("  type %d %-18s %3d  %s\n", type, description.c_str(), code, entry_words(code, sending).c_str());
    }
    const std::int32_t overall = callrec::overall_result(record);
    if (mode == callrec::kModeTransactionNumber && overall >= 0)
        std::printf("  transaction number %d\n", overall);
    else
        std::printf("  overall %d  %s\n", overall, overall_words(overall).c_str());
    return 0;
}
