#include "velencode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "velos/process.h"
#include "velos/testing/temp_dir.h"

namespace {

using velos::testing::read_file;
using velos::testing::TempDir;
using velos::testing::write_file;

// Records that look like the result files, with a binary tail: compressible
// but not trivially so.
std::string sample(std::size_t size, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::string text;
  text.reserve(size);
  while (text.size() < size) {
    text += "REC" + std::to_string(rng() % 100000) + " CASE ";
    for (int i = 0; i < 8; ++i) text += static_cast<char>(rng() & 0xff);
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

bool zstd(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"zstd", "-q", "-f"};
  argv.insert(argv.end(), args.begin(), args.end());
  int code = -1;
  return velos::run_and_wait(argv, &code).ok() && code == 0;
}

TEST(Velencode, RoundTripKeepsEveryByte) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3} * 1024 * 1024 + 17}) {
    SCOPED_TRACE(size);
    TempDir dir;
    const std::string content = sample(size);
    write_file(dir / "RESULTS.TXT", content);
    ASSERT_NE(velencode_encode_file((dir / "RESULTS.TXT").c_str(), (dir / "R.RSLT").c_str()), 0);
    const std::string backup = read_file(dir / "R.RSLT");
    ASSERT_GE(backup.size(), 4u);
    EXPECT_EQ(backup.substr(0, 4), std::string("\x28\xb5\x2f\xfd", 4));  // a zstd frame
    ASSERT_NE(velencode_decode_file((dir / "R.RSLT").c_str(), (dir / "BACK.TXT").c_str()), 0);
    EXPECT_TRUE(read_file(dir / "BACK.TXT") == content);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"RESULTS.TXT", "R.RSLT", "BACK.TXT"}));
  }
}

TEST(Velencode, ZstdToolReadsOursAndWeReadItsOutput) {
  TempDir dir;
  const std::string content = sample(200000, 7);
  write_file(dir / "IN.TXT", content);

  ASSERT_NE(velencode_encode_file((dir / "IN.TXT").c_str(), (dir / "OURS.RSLT").c_str()), 0);
  ASSERT_TRUE(zstd({"-d", dir / "OURS.RSLT", "-o", dir / "OURS.OUT"}));
  EXPECT_TRUE(read_file(dir / "OURS.OUT") == content);

  ASSERT_TRUE(zstd({dir / "IN.TXT", "-o", dir / "TOOL.RSLT"}));
  ASSERT_NE(velencode_decode_file((dir / "TOOL.RSLT").c_str(), (dir / "TOOL.OUT").c_str()), 0);
  EXPECT_TRUE(read_file(dir / "TOOL.OUT") == content);
}

TEST(Velencode, BadBackupFailsAndLeavesTargetUntouched) {
  TempDir dir;
  const std::string content = sample(300000, 3);
  write_file(dir / "IN.TXT", content);
  ASSERT_NE(velencode_encode_file((dir / "IN.TXT").c_str(), (dir / "GOOD.RSLT").c_str()), 0);
  const std::string good = read_file(dir / "GOOD.RSLT");
  ASSERT_TRUE(zstd({"--no-check", dir / "IN.TXT", "-o", dir / "NOCHECK.ZST"}));
  const std::string unchecked = read_file(dir / "NOCHECK.ZST");

  std::string flipped = good;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
  std::string bad_checksum = good;
  bad_checksum.back() = static_cast<char>(bad_checksum.back() ^ 1);

  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"byte flipped inside", flipped},
      {"checksum wrong", bad_checksum},
      {"checksum cut off", good.substr(0, good.size() - 4)},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"header only", good.substr(0, 6)},
      {"empty file", ""},
      {"trailing bytes", good + "extra"},
      {"second frame appended", good + good},
      {"plain text", "CASE RECORD 1\r\nCASE RECORD 2\r\n"},
      {"frame without checksum", unchecked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "BAD.RSLT", c.bytes);
    write_file(dir / "TARGET.DAT", "old content");
    EXPECT_EQ(velencode_decode_file((dir / "BAD.RSLT").c_str(), (dir / "TARGET.DAT").c_str()), 0);
    EXPECT_EQ(read_file(dir / "TARGET.DAT"), "old content");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"IN.TXT", "GOOD.RSLT", "NOCHECK.ZST", "BAD.RSLT", "TARGET.DAT"}));
  }
}

TEST(Velencode, MissingSourceOrUnwritableTargetFails) {
  TempDir dir;
  write_file(dir / "IN.TXT", "data");
  ASSERT_NE(velencode_encode_file((dir / "IN.TXT").c_str(), (dir / "OK.RSLT").c_str()), 0);
  write_file(dir / "TARGET", "old");

  const struct {
    const char* name;
    std::string source, target;
  } cases[] = {
      {"missing source", dir / "NONE.TXT", dir / "TARGET"},
      {"source is a folder", dir.path(), dir / "TARGET"},
      {"target folder missing", dir / "IN.TXT", dir / "NO/SUCH/FOLDER/OUT"},
      {"target folder is a file", dir / "IN.TXT", dir / "IN.TXT/OUT"},
      {"target is a folder", dir / "IN.TXT", dir.path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string backup = c.source == dir / "IN.TXT" ? dir / "OK.RSLT" : c.source;
    EXPECT_EQ(velencode_encode_file(c.source.c_str(), c.target.c_str()), 0);
    EXPECT_EQ(velencode_decode_file(backup.c_str(), c.target.c_str()), 0);
    EXPECT_EQ(read_file(dir / "TARGET"), "old");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"IN.TXT", "OK.RSLT", "TARGET"}));
  }
  EXPECT_EQ(velencode_encode_file(nullptr, (dir / "X").c_str()), 0);
  EXPECT_EQ(velencode_decode_file((dir / "OK.RSLT").c_str(), nullptr), 0);
}

TEST(Velencode, EncodeReplacesAnExistingBackupWhole) {
  TempDir dir;
  write_file(dir / "IN.TXT", sample(5000));
  write_file(dir / "B.RSLT", "an older backup that is longer than the new one will be" + std::string(100000, 'x'));
  ASSERT_NE(velencode_encode_file((dir / "IN.TXT").c_str(), (dir / "B.RSLT").c_str()), 0);
  ASSERT_NE(velencode_decode_file((dir / "B.RSLT").c_str(), (dir / "OUT").c_str()), 0);
  EXPECT_TRUE(read_file(dir / "OUT") == sample(5000));
}

}  // namespace
