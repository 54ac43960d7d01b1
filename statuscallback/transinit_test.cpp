// The real XFRGAUGE.SO, registered as the engine registers it, on a real
// session with the VEL simulator during a put.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "shared/fixed_width.h"
#include "shared/panels/transdlg.h"
#include "shared/status_record.h"
#include "support/temp_dir.h"
#include "support/velsim_server.h"
#include "velftp.h"
#include "velos/module.h"
#include "velpanels/script.h"

namespace {

using velxfr::test::TempDir;
using velxfr::test::VelsimServer;

// Runs a one-megabyte put from end to end: the loaded module's callback takes its statistics from
// the live session, draws on the scripted panels and keeps its count in the local record.
TEST(XfrgaugeVelsim, TransInitRefreshesTransDlgDuringAPut) {
    VelsimServer sim({"--user", "VELT001:SECRET1"});
    ASSERT_TRUE(sim.ok()) << sim.error();

    velos::Module module;
    ASSERT_TRUE(module.load_path(std::string(VELXFR_DIST_DIR) + "/XFRGAUGE.SO").ok());
    // entry() is given the function type itself, hence the pointer is stripped from the callback
    // type.
    auto* transinit = module.entry<std::remove_pointer_t<velftp_event_callback>>("TRANSINIT");
    ASSERT_NE(transinit, nullptr);

    velftp_initialise("", 0);
    const velftp_handle h = velftp_connect("127.0.0.1", sim.port(), 0, 0, 30, 0, 0);
    ASSERT_EQ(velftp_is_connected(h), 1);
    ASSERT_EQ(velftp_log_on(h, "VELT001", "SECRET1", 0), 0);

    // Plays the engine's part. Zero-filling starts the keep-alive count at 0, and the
    // registrations below pass on this array's address, so it has to outlive the transfer.
    std::array<char, velxfr::status::kSize> record{};
    record[velxfr::status::kDirection.offset] = '1';
    velxfr::set_text(velxfr::field_span(record, velxfr::status::kDescription), "Case File", '\0');
    record[velxfr::status::kShowFlag.offset] = '1';
    for (const std::int32_t event : {2048, 1024, 512})
        ASSERT_EQ(velftp_register_event_callback(h, event, transinit, record.data()), 0);

    TempDir local("xfrgauge");
    const std::size_t size = 1u << 20;
    const std::string content = velxfr::test::pattern_bytes(size);
    const auto source = local.write("CASE.TRN", content);

    // Opened before the put, because the callback draws while velftp_put_file is still running.
    gs::script::Session panels({});
    ASSERT_EQ(velftp_put_file(h, source.c_str(), "'VELT.DATA.CASE'", VELFTP_TYPE_BINARY, 0), 0);
    EXPECT_EQ(velxfr::test::read_file(sim.root() / "VELT.DATA.CASE"), content);

    const auto shows = panels.shows("TRANSDLG");
    // A lower bound, as the number of progress events is not fixed here.
    ASSERT_GE(shows.size(), 3u);  // start, progress, end
    for (const auto* s : shows) EXPECT_EQ(s->function, gs::kShowAndReturn);
    // 1,048,576 of 1,048,576 bytes is per-mille 1000, and (1000 + 5) / 10 gives 100.
    EXPECT_EQ(shows.back()->field(velxfr::panels::kTransDlgGauge), "100");
    EXPECT_EQ(shows.back()->field(velxfr::panels::kTransDlgLine1), "Transferring Case File file to VEL...");
    EXPECT_EQ(shows.back()->field(velxfr::panels::kTransDlgLine2),
              "    1,048,576 bytes of     1,048,576 bytes transferred...");
    EXPECT_FALSE(panels.failed()) << panels.error();
    EXPECT_EQ(velxfr::status::keep_alive_count(record), 0);  // well under 120 seconds

    // No record given: nothing to show, and no crash.
    EXPECT_EQ(transinit(h, 1024, 0, nullptr), 0);
    // shows was taken before the call with the null record, so equal sizes prove that it drew
    // nothing.
    EXPECT_EQ(panels.shows("TRANSDLG").size(), shows.size());

    // The session is in order afterwards.
    EXPECT_EQ(velftp_send_command(h, "NOOP", ""), 200);
    // Ends the session while record and module are still in scope, since the registered callback
    // refers to both.
    velftp_disconnect(h);
    velftp_release();
}

}  // namespace
