/*
 * Encodes, decodes and restores real files in temporary folders and checks the return codes
 * together with what is on disk afterwards. Inputs come from fixed-seed generators, so a failure
 * repeats with the same bytes. Most tests first make a good backup with the encoder, then spoil
 * the backup, the target or the surroundings before the call under test. Comparing the folder's
 * list of names is what catches a staged temporary file left behind, which the return code would
 * not show.
 */
#include "velencode.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <future>
#include <random>
#include <string>

#include "support/temp_dir.h"
#include "velos/process.h"

namespace {

using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::write_file;

// Records that look like the result files, with a binary tail: compressible
// but not trivially so.
std::string sample(std::size_t size, unsigned seed = 1) {
    // The same size and seed give the same bytes, which lets a test call this again instead of
    // keeping the first string.
    std::mt19937 rng(seed);
    std::string text;
    text.reserve(size);
    while (text.size() < size) {
        text += "REC" + std::to_string(rng() % 100000) + " CASE ";
        for (int i = 0; i < 8; ++i) text += static_cast<char>(rng() & 0xff);
        text += "\r\n";
    }
    // The loop stops at the first whole record that reaches the size, so the last one may
    // overshoot and is cut here. A size of 0 never enters the loop and gives an empty string.
    text.resize(size);
    return text;
}

// Runs the standard zstd tool as an independent judge of the format. True needs both a successful
// launch and exit code 0; -f lets it replace an output file that exists, where it would otherwise
// refuse or ask.
bool zstd(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"zstd", "-q", "-f"};
    argv.insert(argv.end(), args.begin(), args.end());
    int code = -1;
    return velos::run_and_wait(argv, &code).ok() && code == 0;
}

// Bytes nothing compresses: the backup is as long as the file.
std::string random_bytes(std::size_t size) {
    // One generator step per byte, of which the low 8 bits are kept. The fixed seed makes repeated
    // calls with one size equal.
    std::mt19937_64 rng(3);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// The sizes choose the paths taken. 0 and 1 byte stay in the calling thread and are written at the
// commit, while 3 MiB + 17 ends in a partly filled buffer. 17 MiB + 5 passes the writeback step
// twice, near 8 and 16 MiB, and leaves a rest. That case is random because compressible records
// would shrink the backup and the encoder's writer would see fewer steps.
TEST(Velencode, RoundTripKeepsEveryByte) {
    // Sizes across the MiB reads and writes and the 8 MiB writeback steps.
    const struct {
        std::size_t size;
        bool random;
    } cases[] = {{0, false}, {1, false}, {3 * 1024 * 1024 + 17, false}, {17 * 1024 * 1024 + 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        const std::string content = c.random ? random_bytes(c.size) : sample(c.size);
        write_file(dir.file("RESULTS.TXT"), content);
        ASSERT_NE(velencode_encode_file((dir.file("RESULTS.TXT")).c_str(), (dir.file("R.RSLT")).c_str()), 0);
        const std::string backup = read_file(dir.file("R.RSLT")).value_or("");
        ASSERT_GE(backup.size(), 4u);
        // The magic number 0xFD2FB528 stored low byte first, the same order in which
        // read_backup_header() puts it together.
        EXPECT_EQ(backup.substr(0, 4), std::string("\x28\xb5\x2f\xfd", 4));  // a zstd frame
        ASSERT_NE(velencode_decode_file((dir.file("R.RSLT")).c_str(), (dir.file("BACK.TXT")).c_str()), 0);
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data,
        // as EXPECT_EQ would.
        EXPECT_TRUE(read_file(dir.file("BACK.TXT")) == content);
        EXPECT_EQ(dir.names(), (std::set<std::string>{"RESULTS.TXT", "R.RSLT", "BACK.TXT"}));
    }
}

TEST(Velencode, ZstdToolReadsOursAndWeReadItsOutput) {
    TempDir dir;
    const std::string content = sample(200000, 7);
    write_file(dir.file("IN.TXT"), content);

    ASSERT_NE(velencode_encode_file((dir.file("IN.TXT")).c_str(), (dir.file("OURS.RSLT")).c_str()), 0);
    ASSERT_TRUE(zstd({"-d", dir.file("OURS.RSLT"), "-o", dir.file("OURS.OUT")}));
    EXPECT_TRUE(read_file(dir.file("OURS.OUT")) == content);

    // No option is needed for the checksum: the tool adds one by default, and the decoder refuses
    // a frame whose descriptor lacks that bit.
    ASSERT_TRUE(zstd({dir.file("IN.TXT"), "-o", dir.file("TOOL.RSLT")}));
    ASSERT_NE(velencode_decode_file((dir.file("TOOL.RSLT")).c_str(), (dir.file("TOOL.OUT")).c_str()), 0);
    EXPECT_TRUE(read_file(dir.file("TOOL.OUT")) == content);
}

// The cases stop the decoder at different points. Some fail in the header, before a target is
// opened: a short file, a wrong magic number, a missing checksum bit. The others fail after
// decoding has begun, when staged output may already exist, so an untouched target there shows
// that nothing is renamed before the whole frame has been verified.
TEST(Velencode, BadBackupFailsAndLeavesTargetUntouched) {
    TempDir dir;
    const std::string content = sample(300000, 3);
    write_file(dir.file("IN.TXT"), content);
    ASSERT_NE(velencode_encode_file((dir.file("IN.TXT")).c_str(), (dir.file("GOOD.RSLT")).c_str()), 0);
    const std::string good = read_file(dir.file("GOOD.RSLT")).value_or("");
    ASSERT_TRUE(zstd({"--no-check", dir.file("IN.TXT"), "-o", dir.file("NOCHECK.ZST")}));
    const std::string unchecked = read_file(dir.file("NOCHECK.ZST")).value_or("");

    std::string flipped = good;
    // XOR with a non-zero value is certain to change the byte. Whether zstd rejects the block or
    // the content checksum disagrees at the end, the call fails.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
    std::string bad_checksum = good;
    // The content checksum is the last 4 bytes of the frame, so here the content itself decodes in
    // full and only the final comparison fails.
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
        write_file(dir.file("BAD.RSLT"), c.bytes);
        // Written again for each case, so that a target damaged by one case cannot affect the
        // next.
        write_file(dir.file("TARGET.DAT"), "old content");
        EXPECT_EQ(velencode_decode_file((dir.file("BAD.RSLT")).c_str(), (dir.file("TARGET.DAT")).c_str()), 0);
        EXPECT_EQ(read_file(dir.file("TARGET.DAT")), "old content");
        EXPECT_EQ(dir.names(), (std::set<std::string>{"IN.TXT", "GOOD.RSLT", "NOCHECK.ZST", "BAD.RSLT", "TARGET.DAT"}));
    }
}

TEST(Velencode, MissingSourceOrUnwritableTargetFails) {
    TempDir dir;
    write_file(dir.file("IN.TXT"), "data");
    ASSERT_NE(velencode_encode_file((dir.file("IN.TXT")).c_str(), (dir.file("OK.RSLT")).c_str()), 0);
    write_file(dir.file("TARGET"), "old");

    const struct {
        const char* name;
        std::string source, target;
    } cases[] = {
        {"missing source", dir.file("NONE.TXT"), dir.file("TARGET")},
        {"source is a folder", dir.path(), dir.file("TARGET")},
        {"target folder missing", dir.file("IN.TXT"), dir.file("NO/SUCH/FOLDER/OUT")},
        {"target folder is a file", dir.file("IN.TXT"), dir.file("IN.TXT/OUT")},
        {"target is a folder", dir.file("IN.TXT"), dir.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Decoding plain IN.TXT would fail as a foreign file and prove nothing about the target.
        // The cases with a bad target therefore decode a valid backup, and those with a bad source
        // keep it.
        const std::string backup = c.source == dir.file("IN.TXT") ? dir.file("OK.RSLT") : c.source;
        EXPECT_EQ(velencode_encode_file(c.source.c_str(), c.target.c_str()), 0);
        EXPECT_EQ(velencode_decode_file(backup.c_str(), c.target.c_str()), 0);
        EXPECT_EQ(read_file(dir.file("TARGET")), "old");
        EXPECT_EQ(dir.names(), (std::set<std::string>{"IN.TXT", "OK.RSLT", "TARGET"}));
    }
    // A null source is never opened and so counts as unusable; a null target is refused before the
    // source is touched.
    EXPECT_EQ(velencode_encode_file(nullptr, (dir.file("X")).c_str()), 0);
    EXPECT_EQ(velencode_decode_file((dir.file("OK.RSLT")).c_str(), nullptr), 0);
}

TEST(Velencode, EncodeReplacesAnExistingBackupWhole) {
    TempDir dir;
    write_file(dir.file("IN.TXT"), sample(5000));
    // The old file is over 100,000 bytes and the new backup far shorter. Were it overwritten in
    // place without truncation, the old tail would follow the frame and the decode below would
    // refuse it as trailing bytes.
    write_file(dir.file("B.RSLT"),
               "an older backup that is longer than the new one will be" + std::string(100000, 'x'));
    ASSERT_NE(velencode_encode_file((dir.file("IN.TXT")).c_str(), (dir.file("B.RSLT")).c_str()), 0);
    ASSERT_NE(velencode_decode_file((dir.file("B.RSLT")).c_str(), (dir.file("OUT")).c_str()), 0);
    EXPECT_TRUE(read_file(dir.file("OUT")) == sample(5000));
}

// A write that fails part-way (here: the file size limit, as a full disk
// would) fails the call whichever thread met it, and leaves no target and
// no temporary file; the calling process goes on.
TEST(Velencode, WriteFailingPartWayFailsAndLeavesNothing) {
    TempDir dir;
    // Random content keeps the backup above 9 MiB too, so encoding and decoding both run into the
    // 3 MiB limit, well after the writing thread has started with the first full buffer.
    const std::string content = random_bytes(9 * 1024 * 1024 + 3);
    write_file(dir.file("IN.TXT"), content);
    ASSERT_NE(velencode_encode_file(dir.file("IN.TXT").c_str(), dir.file("OK.RSLT").c_str()), 0);
    // The size limit and the ignored signal belong to the whole process, so they are set in a
    // child and vanish with it.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ kills the process. Ignored, it lets the write return EFBIG, an
        // ordinary error for the writer to report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t{3} << 20, rlim_t{3} << 20};
        int failures = 0;
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            // Each refused call adds 1, and the sum is the exit code, since a gtest failure
            // recorded in the child would not reach the parent. 2 means both failed as they
            // should; 0 can also mean that the limit could not be set.
            failures += velencode_encode_file(dir.file("IN.TXT").c_str(), dir.file("NEW.RSLT").c_str()) == 0;
            failures += velencode_decode_file(dir.file("OK.RSLT").c_str(), dir.file("OUT.TXT").c_str()) == 0;
        }
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"IN.TXT", "OK.RSLT"}));
}

// A FIFO named like a backup or a result: opened for reading it would wait
// for a writer that never comes. Each call must come back at once, refused.
TEST(Velencode, AFifoIsRefusedAtOnceAsSourceOrBackup) {
    TempDir dir;
    const std::string fifo = dir.file("CASE_01022027@0930.RSLT");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write_file(dir.file("TARGET.DAT"), "old content");
    const struct {
        const char* name;
        std::int32_t (*call)(const char*, const char*);
        std::int32_t refused;
    } cases[] = {{"encode", velencode_encode_file, 0},
                 {"decode", velencode_decode_file, 0},
                 {"restore", velencode_restore_file, VELENCODE_DAMAGED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // launch::async puts the call on another thread, so the wait below can time out. The
        // future's destructor waits for that thread, so a call still blocked would hang the test
        // itself.
        auto call =
            std::async(std::launch::async, [&] { return c.call(fifo.c_str(), dir.file("TARGET.DAT").c_str()); });
        if (call.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "blocked on the FIFO";
            // A writer lets the blocked open() go, so the test can end.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // Opening a FIFO for writing with O_NONBLOCK fails with ENXIO when no reader is there,
            // so the descriptor can be -1.
            if (writer >= 0) ::close(writer);
        }
        EXPECT_EQ(call.get(), c.refused);
        EXPECT_EQ(read_file(dir.file("TARGET.DAT")), "old content");
    }
    EXPECT_EQ(dir.names(), (std::set<std::string>{"CASE_01022027@0930.RSLT", "TARGET.DAT"}));
}

// The restore says why it failed; velencode_decode_file only that it did.
TEST(Velencode, RestoreTellsADamagedBackupFromATargetThatCannotBeWritten) {
    TempDir dir;
    const std::string content = sample(300000, 4);
    write_file(dir.file("IN.TXT"), content);
    ASSERT_NE(velencode_encode_file(dir.file("IN.TXT").c_str(), dir.file("GOOD.RSLT").c_str()), 0);
    std::string good = read_file(dir.file("GOOD.RSLT")).value_or("");
    // The frame declares its content size right after the descriptor (a
    // single-segment frame has no window byte); one less is a lie.
    ASSERT_GE(good.size(), 9u);
    // For 300000 bytes the size field takes 4 bytes, so header_size() gives 5 + 0 + 0 + 4 = 9, the
    // minimum asserted above. With a window byte present, index 5 would not be the size.
    ASSERT_EQ(static_cast<unsigned char>(good[4]) & 0x20, 0x20) << "a single-segment frame";
    std::string lying = good;
    // 300000 is 0x493E0, so the lowest byte is 0xE0 and taking one away needs no borrow: the frame
    // now declares 299999. Either the target counts past that limit or zstd finds the mismatch,
    // and both end as VELENCODE_DAMAGED.
    lying[5] = static_cast<char>(lying[5] - 1);
    write_file(dir.file("LYING.RSLT"), lying);
    write_file(dir.file("TEXT.RSLT"), "CASE RECORD 1\r\n");
    write_file(dir.file("TARGET.DAT"), "old content");

    const struct {
        const char* name;
        std::string backup, target;
        std::int32_t outcome;
    } cases[] = {
        {"whole", dir.file("GOOD.RSLT"), dir.file("OUT.DAT"), VELENCODE_DONE},
        {"not a backup", dir.file("TEXT.RSLT"), dir.file("TARGET.DAT"), VELENCODE_DAMAGED},
        {"content past the declared size", dir.file("LYING.RSLT"), dir.file("TARGET.DAT"), VELENCODE_DAMAGED},
        {"target folder missing", dir.file("GOOD.RSLT"), dir.file("NO/SUCH/OUT.DAT"), VELENCODE_WRITE_FAILED},
    };
    // The backup's header is read before the target is opened, so the missing folder is reported
    // as a write failure only because its backup is good.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velencode_restore_file(c.backup.c_str(), c.target.c_str()), c.outcome);
    }
    EXPECT_TRUE(read_file(dir.file("OUT.DAT")) == content);
    EXPECT_EQ(read_file(dir.file("TARGET.DAT")), "old content");
    EXPECT_EQ(dir.names(),
              (std::set<std::string>{"IN.TXT", "GOOD.RSLT", "LYING.RSLT", "TEXT.RSLT", "TARGET.DAT", "OUT.DAT"}));
}

}  // namespace
