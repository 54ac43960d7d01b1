// The child the crash test kills: it performs one operation through the real
// library or module and says "start" on stdout just before it begins, and
// "done" when it returned successfully (anything else ends it with 1).
//
//   crash_child get PORT USER PASSWORD SERVER_NAME TARGET   binary get through libvelftp
//   crash_child save FILE OLD NEW COUNT                      COUNT saves of VELXFR.CFG, NEW, OLD, NEW ...
//   crash_child fileaud FOLDER CALL_RECORD                   one FILEAUD.SO call in FOLDER
//   crash_child encode SOURCE BACKUP                         one result backup written by velencode
//
// The configuration saves alternate, so that a kill at any point of any save
// must leave one of the two records whole.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "shared/config_file.h"
#include "shared/config_record.h"
#include "shared/verify_record.h"
#include "support/temp_dir.h"
#include "velencode.h"
#include "velftp.h"
#include "velftp_options.h"
#include "velos/clock.h"
#include "velos/module.h"
#include "velpanels/script.h"
#include "verify/fileaud.h"

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int fail(const std::string& why) {
    std::fprintf(stderr, "crash_child: %s\n", why.c_str());
    return 1;
}

int get(const std::vector<std::string>& a) {
    if (a.size() != 5) return fail("get PORT USER PASSWORD SERVER_NAME TARGET");
    if (velftp_initialise("", 0) != 0) return fail("velftp_initialise");
    const velftp_handle h = velftp_connect("127.0.0.1", std::atoi(a[0].c_str()), 0, 0, 30, 0, 0);
    if (velftp_is_connected(h) != 1 || velftp_log_on(h, a[1].c_str(), a[2].c_str(), 0) != 0) return fail("logon");
    if (velftp_transfer_type(h, VELFTP_TYPE_BINARY) != 0) return fail("TYPE I");
    say("start");
    const int rc = velftp_get_file(h, a[4].c_str(), a[3].c_str(), 0, 0);
    velftp_disconnect(h);
    velftp_release();
    if (rc != 0) return fail("the get failed");
    say("done");
    return 0;
}

int save(const std::vector<std::string>& a) {
    if (a.size() != 4) return fail("save FILE OLD NEW COUNT");
    const auto old_record = velxfr::test::read_file(a[1]);
    const auto new_record = velxfr::test::read_file(a[2]);
    if (!old_record || !new_record || old_record->size() != velxfr::config::kSize ||
        new_record->size() != velxfr::config::kSize) {
        return fail("OLD and NEW must be records");
    }
    const int count = std::atoi(a[3].c_str());
    say("start");
    for (int i = 0; i < count; ++i) {
        const std::string& r = i % 2 == 0 ? *new_record : *old_record;
        if (!velxfr::config::rewrite_config(a[0], velxfr::config::View(r.data(), velxfr::config::kSize)).ok()) {
            return fail("save " + std::to_string(i) + " failed");
        }
    }
    say("done");
    return 0;
}

int fileaud(const std::vector<std::string>& a) {
    if (a.size() != 2) return fail("fileaud FOLDER CALL_RECORD");
    auto call = velxfr::test::read_file(a[1]);
    if (!call || call->size() != FILEAUD_CALL_RECORD_SIZE) return fail("CALL_RECORD must be a call record");
    if (::chdir(a[0].c_str()) != 0) return fail("cannot enter " + a[0]);
    // The pause at the end of a pass writes nothing: a fake clock skips it.
    ::setenv(velos::kFakeNowEnv, "2010-03-15T10:00:00", 1);
    velos::Module module;
    if (!module.load_path(std::string(VELXFR_DIST_DIR) + "/FILEAUD.SO").ok()) return fail("cannot load FILEAUD.SO");
    auto* entry = module.entry<fileaud_entry>(FILEAUD_ENTRY_NAME);
    if (entry == nullptr) return fail("FILEAUD.SO has no entry");
    std::string status(FILEAUD_STATUS_RECORD_SIZE, ' ');
    std::string summary(FILEAUD_SUMMARY_SIZE, '\0');
    const gs::script::Session panels({});  // progress panels only: nothing to answer
    say("start");
    entry(call->data(), status.data(), summary.data());
    if ((*call)[velxfr::verifyrec::kResult.offset] == velxfr::verifyrec::kResultError)
        return fail("FILEAUD reported an error");
    say("done");
    return 0;
}

int encode(const std::vector<std::string>& a) {
    if (a.size() != 2) return fail("encode SOURCE BACKUP");
    say("start");
    if (velencode_encode_file(a[0].c_str(), a[1].c_str()) == 0) return fail("the backup failed");
    say("done");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("get | save | fileaud | encode ...");
    const std::string what = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (what == "get") return get(args);
    if (what == "save") return save(args);
    if (what == "fileaud") return fileaud(args);
    if (what == "encode") return encode(args);
    return fail("unknown operation " + what);
}
