#include "velos/background_writeback.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace velos {
namespace {

// One writer is reused for file after file: each begin() must follow a stop()
// of the one before, and nothing may touch a file after its stop().
TEST(BackgroundWriteback, ServesOneFileAfterAnother) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("writeback-" + std::to_string(::getpid()))).string();
    BackgroundWriteback writeback;
    writeback.start(0, 4096);  // before begin(): nothing to do
    for (int round = 0; round < 3; ++round) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        writeback.begin(fd);
        const std::string block(1 << 16, 'x');
        for (std::uint64_t at = 0; at < 8 * block.size(); at += block.size()) {
            ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
            writeback.start(at, at + block.size());
        }
        writeback.stop();
        writeback.stop();          // twice is harmless
        writeback.start(0, 4096);  // after stop(): the fd may be gone
        EXPECT_EQ(::close(fd), 0);
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace velos
