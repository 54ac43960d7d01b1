// Every operation against both real servers, plain and over TLS.
#include <gtest/gtest.h>
#include <algorithm>

#include "ftp_servers.h"
#include "support/temp_dir.h"

namespace velxfr::test {
namespace {

using velxfr::test::pattern_bytes;
using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::write_file;

// Runs the same puts, gets, listings and failures for each server setup listed at the end. SetUp
// starts a server and opens a client session before each test; the tests then use the public
// velftp calls and check the far side by reading or writing the server's storage directly.
// server_name gives the name to send, stored_path the file behind it. Members are destroyed in
// reverse order, so the client goes before the server it talks to.
class Transfer : public ::testing::TestWithParam<ServerSetup> {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use server_ and
    // h() without checking them again.
    void SetUp() override {
        server_ = std::make_unique<FtpServer>(GetParam());
        ASSERT_TRUE(server_->ok()) << server_->error();
        ASSERT_TRUE(client_.open(*server_)) << client_.reply();
    }
    velftp_handle h() const { return client_.handle(); }

    std::unique_ptr<FtpServer> server_;
    Client client_;
    TempDir local_{"velftp-local"};
};

TEST_P(Transfer, BinaryPutAndGetAreByteExact) {
    // No data at all, the smallest file, and 3 MiB (3145728 bytes), which is long enough to travel
    // in many pieces.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3u << 20}}) {
        SCOPED_TRACE(size);
        const std::string content = pattern_bytes(size, static_cast<unsigned>(size));
        const auto source = local_.write("up.bin", content);
        const std::string name = server_->server_name("B" + std::to_string(size));
        ASSERT_EQ(velftp_put_file(h(), source.c_str(), name.c_str(), VELFTP_TYPE_BINARY, 0), 0) << client_.reply();
        velftp_transfer_stats stats{};
        // The figures can still be read after the transfer has ended. For the empty file both are
        // 0, just like the zeroed struct, so there only the return code shows that the call
        // worked.
        ASSERT_EQ(velftp_transfer_status(h(), &stats), 0);
        EXPECT_EQ(stats.expected_bytes, size);
        EXPECT_EQ(stats.transferred_bytes, size);
        EXPECT_EQ(read_file(server_->stored_path("B" + std::to_string(size))), content);

        // The put names its transfer type, the get below does not, so the type is set on the
        // session first.
        ASSERT_EQ(velftp_transfer_type(h(), VELFTP_TYPE_BINARY), 0) << client_.reply();
        const auto target = local_ / "down.bin";
        ASSERT_EQ(velftp_get_file(h(), target.c_str(), name.c_str(), 0, 0), 0) << client_.reply();
        EXPECT_EQ(read_file(target), content);
        ASSERT_EQ(velftp_transfer_status(h(), &stats), 0);
        EXPECT_EQ(stats.transferred_bytes, size);
        EXPECT_EQ(stats.expected_bytes, size);
    }
    // The three rounds reuse the same two names, so anything else in the folder is a leftover,
    // such as a temporary file that was never removed.
    EXPECT_EQ(other_files(local_.path(), {"up.bin", "down.bin"}), std::vector<std::string>{});
}

TEST_P(Transfer, AsciiPutSendsCrLfAndGetKeepsIt) {
    // The line ends are mixed on purpose. REC2 has a bare LF and must gain a CR, while the other
    // two must not get a second one: 17 local bytes become 18 stored ones.
    const auto source = local_.write("text.txt", "REC1\r\nREC2\nREC3\r\n");
    const std::string name = server_->server_name("TEXT");
    ASSERT_EQ(velftp_put_file(h(), source.c_str(), name.c_str(), VELFTP_TYPE_ASCII, 0), 0) << client_.reply();
    EXPECT_EQ(read_file(server_->stored_path("TEXT")), "REC1\r\nREC2\r\nREC3\r\n");
    velftp_transfer_stats stats{};
    ASSERT_EQ(velftp_transfer_status(h(), &stats), 0);
    EXPECT_EQ(stats.expected_bytes, stats.transferred_bytes);  // local bytes, as the engine compares

    // Written straight into the server's storage, so the get is tested without relying on the put
    // before it.
    ASSERT_TRUE(write_file(server_->stored_path("RESULT"), "R1\r\nR2\r\n"));
    ASSERT_EQ(velftp_transfer_type(h(), VELFTP_TYPE_ASCII), 0);
    const auto target = local_ / "result.txt";
    ASSERT_EQ(velftp_get_file(h(), target.c_str(), server_->server_name("RESULT").c_str(), 0, 0), 0) << client_.reply();
    EXPECT_EQ(read_file(target), "R1\r\nR2\r\n");
}

TEST_P(Transfer, ListingAndDelete) {
    // OTHER must not match the pattern, so the listing has to count 3 of these 4 files.
    for (const char* base : {"LST.A1", "LST.B2", "LST.C3", "OTHER"}) {
        ASSERT_TRUE(write_file(server_->stored_path(base), base));
    }
    const std::string pattern = server_->pattern("LST.");
    // The return value is the number of entries, which makes 0 a valid answer for an empty
    // listing, as used further down.
    ASSERT_EQ(velftp_open_listing(h(), pattern.c_str(), 1), 3) << client_.reply();
    std::vector<std::string> names;
    while (velftp_next_entry(h()) == 0) {
        char name[50] = {};
        ASSERT_GT(velftp_entry_name(h(), name, sizeof name), 0);
        names.push_back(name);
    }
    // Names must come back in this order and in the same form that server_name builds for sending.
    EXPECT_EQ(names, (std::vector<std::string>{server_->server_name("LST.A1"), server_->server_name("LST.B2"),
                                               server_->server_name("LST.C3")}));
    // The loop has already met the end once; asking again must still report the end.
    EXPECT_NE(velftp_next_entry(h()), 0);
    EXPECT_EQ(velftp_close_listing(h()), 0);

    // A listed name is good for delete as it stands.
    ASSERT_EQ(velftp_delete_file(h(), names[1].c_str()), 0) << client_.reply();
    EXPECT_FALSE(std::filesystem::exists(server_->stored_path("LST.B2")));
    // The file is gone by now, so a second delete must fail. The listing after it shows that the
    // session survived and that one of the three entries is missing.
    EXPECT_LT(velftp_delete_file(h(), names[1].c_str()), 0);
    EXPECT_EQ(velftp_open_listing(h(), pattern.c_str(), 1), 2);
    velftp_close_listing(h());

    // Nothing matching is no error (velsim answers 550, vsftpd an empty list).
    EXPECT_EQ(velftp_open_listing(h(), server_->pattern("NONE.").c_str(), 1), 0) << client_.reply();
    EXPECT_NE(velftp_next_entry(h()), 0);
    // Filled with "x" first, so that the empty string below proves the call cleared the buffer.
    char name[50] = "x";
    EXPECT_LE(velftp_entry_name(h(), name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    velftp_close_listing(h());
    EXPECT_EQ(velftp_is_connected(h()), 1);
}

TEST_P(Transfer, FailedGetLeavesNoFileAndKeepsTheOldOne) {
    const auto target = local_ / "result.txt";
    // No local copy exists yet, so this half shows that a failed get creates nothing. The second
    // half repeats it with a copy in place, which must keep its content.
    ASSERT_EQ(velftp_get_file(h(), target.c_str(), server_->server_name("MISSING").c_str(), 0, 0), -1);
    // The wording is checked for the simulator only; for vsftpd the -1 is enough.
    if (server_->kind() == ServerKind::Velsim) {
        EXPECT_NE(client_.reply().find("not found"), std::string::npos) << client_.reply();
    }
    EXPECT_EQ(other_files(local_.path(), {}), std::vector<std::string>{});

    ASSERT_TRUE(write_file(target, "previous copy"));
    ASSERT_EQ(velftp_get_file(h(), target.c_str(), server_->server_name("MISSING").c_str(), 0, 0), -1);
    EXPECT_EQ(read_file(target), "previous copy");
    EXPECT_EQ(other_files(local_.path(), {"result.txt"}), std::vector<std::string>{});
    // A folder that does not exist fails before the server is asked.
    EXPECT_EQ(velftp_get_file(h(), (local_ / "no/such/x").c_str(), server_->server_name("MISSING").c_str(), 0, 0), -1);
    // The remote name is missing too, so -1 alone would not tell which side failed. The code shows
    // that it was the local one.
    EXPECT_EQ(velftp_last_result_code(h()), VELFTP_ERROR_LOCAL_FILE);
    // A missing local file is refused before anything lands on the server.
    EXPECT_EQ(
        velftp_put_file(h(), (local_ / "absent").c_str(), server_->server_name("NEVER").c_str(), VELFTP_TYPE_BINARY, 0),
        -1);
    EXPECT_FALSE(std::filesystem::exists(server_->stored_path("NEVER")));
    EXPECT_EQ(velftp_is_connected(h()), 1);
}

// What the status callback sees: its events in order, the handle it is
// given, and a NOOP sent from inside it on the same handle.
struct CallbackLog {
    velftp_handle handle = -1;
    std::vector<int32_t> events;
    std::vector<int32_t> values;
    std::vector<uint32_t> transferred;
    bool send_noop = false;
    // 99 means that no NOOP has been sent yet; record_event tests for it.
    int32_t noop_result = 99;
};

// Runs inside the put or get call, on the handle that is busy with the transfer. Each event and
// its value are appended, then the byte count if the status call succeeds, so transferred can be
// shorter than events. user_data must point to a CallbackLog that outlives the transfer.
int32_t record_event(velftp_handle handle, int32_t event, int32_t value, void* user_data) {
    auto* log = static_cast<CallbackLog*>(user_data);
    log->handle = handle;
    log->events.push_back(event);
    log->values.push_back(value);
    velftp_transfer_stats stats{};
    if (velftp_transfer_status(handle, &stats) == 0) log->transferred.push_back(stats.transferred_bytes);
    // Only the first progress event sends a NOOP, because its result replaces the 99.
    if (log->send_noop && event == VELFTP_EVENT_TRANSFER_PROGRESS && log->noop_result == 99) {
        log->noop_result = velftp_send_command(handle, "NOOP", "");
    }
    return 0;
}

TEST_P(Transfer, CallbackSeesProgressAndMaySendNoop) {
    CallbackLog log;
    log.send_noop = true;
    for (const int32_t event :
         {VELFTP_EVENT_TRANSFER_START, VELFTP_EVENT_TRANSFER_PROGRESS, VELFTP_EVENT_TRANSFER_END}) {
        ASSERT_EQ(velftp_register_event_callback(h(), event, record_event, &log), 0);
    }
    const std::size_t size = 2u << 20;
    const std::string content = pattern_bytes(size, 7);
    const auto source = local_.write("big.bin", content);
    const std::string name = server_->server_name("BIG");
    ASSERT_EQ(velftp_put_file(h(), source.c_str(), name.c_str(), VELFTP_TYPE_BINARY, 0), 0) << client_.reply();
    EXPECT_EQ(log.handle, h());
    ASSERT_GE(log.events.size(), 3u);
    EXPECT_EQ(log.events.front(), VELFTP_EVENT_TRANSFER_START);
    EXPECT_EQ(log.events.back(), VELFTP_EVENT_TRANSFER_END);
    // The end event carries the total byte count as its value, here 2097152.
    EXPECT_EQ(log.values.back(), static_cast<int32_t>(size));
    EXPECT_EQ(log.transferred.back(), size);
    // Often enough for a smooth gauge, not for every buffer.
    EXPECT_GE(log.events.size(), 8u);
    // For 2 MiB the limit is 32 + 8 = 40 events, about one for each 64 KiB plus a small allowance.
    EXPECT_LE(log.events.size(), size / (64 * 1024) + 8);
    EXPECT_TRUE(std::is_sorted(log.transferred.begin(), log.transferred.end()));
    EXPECT_EQ(log.noop_result, 0);  // answered after the transfer's own reply
    EXPECT_EQ(read_file(server_->stored_path("BIG")), content);

    // The NOOP's reply was read in turn: the next command gets its own reply.
    EXPECT_EQ(velftp_send_command(h(), "NOOP", ""), 200) << client_.reply();
    ASSERT_EQ(velftp_transfer_type(h(), VELFTP_TYPE_BINARY), 0) << client_.reply();
    // Assigning in place clears the record but keeps its address, which the registered callbacks
    // still hold, so they need no new registration. It also puts noop_result back to 99, so the
    // get sends a NOOP of its own.
    log = CallbackLog{};
    log.send_noop = true;
    const auto target = local_ / "big.out";
    ASSERT_EQ(velftp_get_file(h(), target.c_str(), name.c_str(), 0, 0), 0) << client_.reply();
    EXPECT_EQ(log.noop_result, 0);
    EXPECT_EQ(read_file(target), content);
    EXPECT_EQ(velftp_send_command(h(), "NOOP", ""), 200) << client_.reply();
}

// GoogleTest needs a distinct name for each setup, made of letters, digits and underscores;
// setup_name has to keep to that.
INSTANTIATE_TEST_SUITE_P(
    Servers, Transfer,
    ::testing::Values(ServerSetup{ServerKind::Velsim, false}, ServerSetup{ServerKind::Velsim, true},
                      ServerSetup{ServerKind::Vsftpd, false}, ServerSetup{ServerKind::Vsftpd, true}),
    [](const ::testing::TestParamInfo<ServerSetup>& param_info) { return setup_name(param_info.param); });

}  // namespace
}  // namespace velxfr::test
