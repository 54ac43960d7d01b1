// The status callback as the engine registers it after a logon: XFRGAUGE's
// TRANSINIT is called during a real download with the session's status
// record, and without XFRGAUGE the download runs just the same.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "engine/session.h"
#include "engine/status_callback.h"
#include "support/temp_dir.h"
#include "tests/engine/engine_fixture.h"
#include "velpanels/script.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;

// Both cases run the same download from one simulator and differ only in the folder the process
// stands in while the callback is registered. Each case builds its own record, session and script
// session, so no dialog of the first case can count in the second.
TEST(EngineStatusCallback, TransinitFollowsADownloadOnlyWhenXfrgaugeIsThere) {
    TempDir work("engine-gauge");
    const std::string content = pattern_bytes(100000);
    const fs::path seed = work.write("result.txt", content);
    auto sim = start_velsim({"--user", "VELP001:SECRET1", "--seed", "'VELP.RSLT.VELP001'=" + seed.string()});
    ASSERT_NE(sim, nullptr);
    ASSERT_TRUE(fs::exists(fs::path(VELXFR_DIST_DIR) / "XFRGAUGE.SO"));

    const struct {
        const char* name;
        fs::path folder;  // where XFRGAUGE is looked for besides the caller's folder
        bool shown;
    } cases[] = {{"with XFRGAUGE", VELXFR_DIST_DIR, true}, {"without XFRGAUGE", work.path(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<char, callrec::kSize> record{};
        engine::Session s{callrec::Span(record)};
        ASSERT_EQ(s.status_record[status::kShowFlag.offset], '1');
        // Direction and description go into the status record before the download, because the
        // dialog text checked below is made from them: "Receiving" and "CASE".
        field_span(s.status_record, status::kDirection)[0] = status::kDirectionDownload;
        set_text(field_span(s.status_record, status::kDescription), "CASE", '\0');

        (void)velftp_initialise("", 0);
        s.handle = velftp_connect("127.0.0.1", sim->port(), 0, 0, 30, 0, 0);
        ASSERT_EQ(velftp_log_on(s.handle, "VELP001", "SECRET1", 0), 0);
        const fs::path before = fs::current_path();
        // The folder is changed for the registering alone and put back right after, so the second
        // case starts from the same place as the first.
        fs::current_path(c.folder);
        engine::register_status_callback(s);
        fs::current_path(before);

        // The script session must exist before the get starts, as it is asked afterwards which
        // dialogs were shown.
        gs::script::Session panels({});
        const fs::path local = work / "RESULT.TXT";
        EXPECT_NE(velftp_get_file(s.handle, local.c_str(), "'VELP.RSLT.VELP001'", 0, 0), -1);
        (void)velftp_disconnect(s.handle);
        velftp_release();

        // The content is checked in both cases, before the split, since the download must not
        // depend on the gauge.
        EXPECT_EQ(read_or_empty(local), content);
        std::vector<const gs::script::Entry*> dialogs = panels.shows("TRANSDLG");
        if (!c.shown) {
            EXPECT_TRUE(dialogs.empty());
            continue;
        }
        // An assertion rather than an expectation, because front() and back() below need at least
        // one entry.
        ASSERT_FALSE(dialogs.empty());
        EXPECT_EQ(dialogs.front()->function, 1);
        // 100,000 of 100,000 bytes gives 100, so the last dialog must show the finished transfer.
        EXPECT_EQ(dialogs.back()->field(1), "100");
        EXPECT_EQ(dialogs.back()->field(2), "Receiving CASE file from VEL...");
        // Each number is set right in 13 places: six blanks and the seven characters of 100,000.
        EXPECT_EQ(dialogs.back()->field(3), "      100,000 bytes of       100,000 bytes transferred...");
    }
}

}  // namespace
}  // namespace velxfr::test
