// A gathered write lands its pieces in order, and a full disk is a failure.
#include "velos/gathered_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "velos/open_file.h"

namespace {

using velxfr::test::read_file;
using velxfr::test::TempDir;

TEST(GatheredWrite, PiecesLandInOrderAndAFullDiskFails) {
    TempDir dir;
    const std::string path = dir.file("OUT");
    velos::OpenFile out;
    ASSERT_TRUE(out.create_new(path).ok());
    const std::string a = "first\r\n", b = "second", c = "\r\n";
    const velos::WritePiece pieces[] = {{a.data(), a.size()}, {b.data(), b.size()}, {c.data(), c.size()}};
    std::size_t written = 0;
    ASSERT_TRUE(velos::write_pieces(out.fd(), pieces, 3, written).ok());
    EXPECT_EQ(written, a.size() + b.size() + c.size());
    ASSERT_TRUE(out.close().ok());
    EXPECT_EQ(read_file(path), "first\r\nsecond\r\n");

    const std::vector<velos::WritePiece> too_many(velos::kMaxWritePieces + 1, pieces[0]);
    ASSERT_TRUE(out.open_for_writing(path).ok());
    EXPECT_EQ(velos::write_pieces(out.fd(), too_many.data(), too_many.size(), written).error(), EINVAL);
    EXPECT_EQ(written, 0u);

    ASSERT_TRUE(out.open_for_writing("/dev/full").ok());
    EXPECT_EQ(velos::write_pieces(out.fd(), pieces, 3, written).error(), ENOSPC);
    EXPECT_EQ(written, 0u);
}

}  // namespace
