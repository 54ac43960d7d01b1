// Every operation against both real servers, plain and over TLS.
#include <gtest/gtest.h>

#include "ftp_servers.h"
#include "support/temp_dir.h"

namespace velftp_test {
namespace {

using velxfr::test::pattern_bytes;
using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::write_file;

// Gives each test its own server and a client connected to it, once for every server setup listed
// at the end. A failed assertion in SetUp keeps the test body from running.
class TransferTest : public ::testing::TestWithParam<ServerSetup> {
 protected:
  void SetUp() override {
    server_ = std::make_unique<FtpServer>(GetParam());
    ASSERT_TRUE(server_->ok()) << server_->error();
    ASSERT_TRUE(client_.open(*server_)) << client_.reply();
  }
  velftp_handle h() const { return client_.handle(); }

  // Members are destroyed in reverse order, so the client goes away while its server still exists.
  std::unique_ptr<FtpServer> server_;
  Client client_;
  TempDir local_{"velftp-local"};
};

TEST_P(TransferTest, BinaryPutAndGetAreByteExact) {
  // An empty file, a single byte, and 3 MiB, which is 48 stretches of 64 KiB.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3u << 20}}) {
    SCOPED_TRACE(size);
    const std::string content = pattern_bytes(size, static_cast<unsigned>(size));
    const auto source = local_.write("up.bin", content);
    // server_name gives the name sent in commands and stored_path the same file on the server's
    // disk, so "B1" must be passed to both.
    const std::string name = server_->server_name("B" + std::to_string(size));
    ASSERT_EQ(velftp_put_file(h(), source.c_str(), name.c_str(), VELFTP_TYPE_BINARY, 0), 0)
        << client_.reply();
    velftp_transfer_stats stats{};
    ASSERT_EQ(velftp_transfer_status(h(), &stats), 0);
    EXPECT_EQ(stats.expected_bytes, size);
    EXPECT_EQ(stats.transferred_bytes, size);
    // Looks at the stored file itself; a put and a get that garbled bytes in matching ways would
    // pass a round trip.
    EXPECT_EQ(read_file(server_->stored_path("B" + std::to_string(size))), content);

    // put takes its type as an argument, but get uses the one set here.
    ASSERT_EQ(velftp_transfer_type(h(), VELFTP_TYPE_BINARY), 0) << client_.reply();
    const auto target = local_ / "down.bin";
    ASSERT_EQ(velftp_get_file(h(), target.c_str(), name.c_str(), 0, 0), 0) << client_.reply();
    EXPECT_EQ(read_file(target), content);
    ASSERT_EQ(velftp_transfer_status(h(), &stats), 0);
    EXPECT_EQ(stats.transferred_bytes, size);
    // For a get this size comes from the server's announcement. In the empty round 0 could also
    // mean unknown.
    EXPECT_EQ(stats.expected_bytes, size);
  }
  // A get writes to a temporary file beside its target, so a leftover would show up here.
  EXPECT_EQ(other_files(local_.path(), {"up.bin", "down.bin"}), std::vector<std::string>{});
}

TEST_P(TransferTest, AsciiPutSendsCrLfAndGetKeepsIt) {
  // Only REC2 ends in a bare LF: 17 bytes here become 18 on the server.
  const auto source = local_.write("text.txt", "REC1\r\nREC2\nREC3\r\n");
  const std::string name = server_->server_name("TEXT");
  ASSERT_EQ(velftp_put_file(h(), source.c_str(), name.c_str(), VELFTP_TYPE_ASCII, 0), 0)
      << client_.reply();
  EXPECT_EQ(read_file(server_->stored_path("TEXT")), "REC1\r\nREC2\r\nREC3\r\n");
  velftp_transfer_stats stats{};
  ASSERT_EQ(velftp_transfer_status(h(), &stats), 0);
  EXPECT_EQ(stats.expected_bytes, stats.transferred_bytes);  // local bytes, as the engine compares

  // Written straight to the server's disk, so the get is checked independently of the put above.
  ASSERT_TRUE(write_file(server_->stored_path("RESULT"), "R1\r\nR2\r\n"));
  ASSERT_EQ(velftp_transfer_type(h(), VELFTP_TYPE_ASCII), 0);
  const auto target = local_ / "result.txt";
  ASSERT_EQ(velftp_get_file(h(), target.c_str(), server_->server_name("RESULT").c_str(), 0, 0), 0)
      << client_.reply();
  // The CR LF pairs stay, even though the type is ASCII.
  EXPECT_EQ(read_file(target), "R1\r\nR2\r\n");
}

INSTANTIATE_TEST_SUITE_P(Servers, TransferTest,
                         ::testing::Values(ServerSetup{ServerKind::Velsim, false},
                                           ServerSetup{ServerKind::Velsim, true},
                                           ServerSetup{ServerKind::Vsftpd, false},
                                           ServerSetup{ServerKind::Vsftpd, true}),
                         [](const ::testing::TestParamInfo<ServerSetup>& param_info) {
                           return setup_name(param_info.param);
                         });

}  // namespace
}  // namespace velftp_test
