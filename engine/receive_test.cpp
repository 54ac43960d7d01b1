// The receive side's own decisions: the backup names, the "no results"
// reply, the received-size line, and the restore of a chosen backup (which
// type it belongs to, when it is refused, what a damaged one leaves).
// Whole receives against the simulator are in tests/engine.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "engine/download.h"
#include "engine/restore.h"
#include "engine/result_backup.h"
#include "engine/session.h"
#include "shared/result_codes.h"
#include "support/temp_dir.h"
#include "velencode.h"

namespace velxfr::engine {
namespace {

namespace fs = std::filesystem;
using Record37 = std::array<char, callrec::kSize>;

TEST(ResultBackupName, BaseNameEndsAtTheFirstDotUnderscoreOrAt) {
    const clock::Values run = clock::make_values({2026, 12, 19, 10, 30});
    EXPECT_EQ(backup_file_name("RESULTS.TXT", run), "RESULTS_12192026@1030.RSLT");
    EXPECT_EQ(backup_file_name("CASE.RES", run), "CASE_12192026@1030.RSLT");
    EXPECT_EQ(backup_file_name("CASE_01.RES", run), "CASE_12192026@1030.RSLT");
    EXPECT_EQ(backup_file_name("PR@1.X_Y", run), "PR_12192026@1030.RSLT");
    EXPECT_EQ(backup_file_name("NODOT", run), "NODOT_12192026@1030.RSLT");
}

// The match depends on case, so "Not Found" is treated like any other failed reply.
TEST(Download, OnlyLowerCaseNotFoundMeansNoResults) {
    EXPECT_TRUE(is_no_result_reply("550 Data set 'VELR.CASE.PR012345' not found"));
    EXPECT_FALSE(is_no_result_reply("550 Data set 'VELR.CASE.PR012345' Not Found"));
    EXPECT_FALSE(is_no_result_reply("426 Connection closed; transfer aborted."));
}

TEST(Download, ReceivedLineInRoundedKibRightAligned) {
    // The two sizes lie on either side of the rounding point: a remainder of 511 bytes stays at
    // 1,234 and 512 goes up to 1,235. The rate, 2048 bytes a second, gives 2.
    EXPECT_EQ(received_text(1234 * 1024 + 511, 2048), "       1,234KiB received from VEL (         2KiB/sec)\r\n");
    EXPECT_EQ(received_text(1234 * 1024 + 512, 2048), "       1,235KiB received from VEL (         2KiB/sec)\r\n");
    // A short result is never "0KiB"; nothing at all still is.
    EXPECT_EQ(received_text(792, 0), "           1KiB received from VEL (         0KiB/sec)\r\n");
}

// A session without panels or server: the restore's decisions only.
class Restore : public ::testing::Test {
protected:
    // Types 1 and 3 get a folder and a name, with type 2 between them, so a found type shows which
    // name matched and not merely that one did. The results folder is created here because the
    // decoder's target lies in it.
    void SetUp() override {
        s.file_type_count = 6;
        s.config = config::default_record();
        s.clear_summary();
        fs::create_directory(dir / "results");
        name_type(1, "CASE.RES");
        name_type(3, "PROV.RES");
    }
    void name_type(int type, const std::string& name) {
        set_text(s.spec_setting_span(config::spec_field(type, config::kDownloadFolder)), (dir / "results").string(),
                 '\0');
        set_text(s.spec_setting_span(config::spec_field(type, config::kDownloadName)), name);
    }
    // Entries count from 1. The write goes to the record the session was built over, so the
    // restore sees it without further steps.
    void entry(int k, std::int16_t type, std::int16_t code) {
        callrec::set_entry_type(call, k, type);
        callrec::set_entry_result(call, k, code);
    }
    // A backup the encoder made of `content`.
    std::string backup(const std::string& file, const std::string& content) {
        const fs::path source = dir.write("source.tmp", content);
        fs::create_directories((dir / file).parent_path());
        // The encoder returns nonzero on success. EXPECT is used because ASSERT returns without a
        // value and cannot stand in a function that returns a string.
        EXPECT_NE(velencode_encode_file(source.c_str(), dir.file(file).c_str()), 0);
        return dir.file(file);
    }
    std::string summary() { return std::string(s.summary_text()); }

    test::TempDir dir{"restore"};
    // Has to come before the session, which works on this record and must not outlive it.
    Record37 call{};
    Session s{call};
};

TEST_F(Restore, TypeFoundAnywhereInThePathFolderIncluded) {
    EXPECT_EQ(restore_type_of(s, "/b/CASE_12192026@1030.RSLT"), 1);
    // Type 3 has to be reached past types 1 and 2, as the types are tried in rising order and the
    // first match wins.
    EXPECT_EQ(restore_type_of(s, "/b/PROV_12192026@1030.RSLT"), 3);
    // The folder's own name holds PROV: whatever file is chosen there.
    EXPECT_EQ(restore_type_of(s, "/PROVBACK/X_12192026@1030.RSLT"), 3);
    // The search depends on case: "case" does not match the base "CASE".
    EXPECT_EQ(restore_type_of(s, "/b/case_12192026@1030.RSLT"), 0);
    // A name without "." keeps its trailing blanks in the match.
    name_type(2, "SERVRES");
    EXPECT_EQ(restore_type_of(s, "/b/SERVRES_12192026@1030.RSLT"), 0);
}

// An entry that already has the type is used again, here one whose download found nothing. Success
// shows in three places: the entry's code, the file and the summary line.
TEST_F(Restore, NoResultsEntryBecomesRestored) {
    entry(1, 1, result::kMissing);
    restore_backup_file(s, backup("bk/CASE_12192026@1030.RSLT", "case results\r\n"));
    EXPECT_EQ(callrec::entry_result(call, 1), result::kRestored);
    EXPECT_EQ(test::read_file(dir / "results" / "CASE.RES"), "case results\r\n");
    EXPECT_EQ(summary(), "Extracted CASE.RES file for Update...\r\n");
}

TEST_F(Restore, UnusedEntryTakesTheType) {
    // Entry 1 belongs to another type and is passed over. Entry 2 still has type 0, which marks it
    // as unused, so it receives both the type and the code.
    entry(1, 3, result::kDone);
    restore_backup_file(s, backup("bk/CASE_12192026@1030.RSLT", "x\r\n"));
    EXPECT_EQ(callrec::entry_type(call, 2), 1);
    EXPECT_EQ(callrec::entry_result(call, 2), result::kRestored);
}

TEST_F(Restore, TypeReceivedInThisCallIsNeverOverwritten) {
    // The unused entry 1 comes first; the received type in entry 2 still wins.
    entry(2, 1, result::kDone);
    ASSERT_TRUE(test::write_file(dir / "results" / "CASE.RES", "fresh\r\n"));
    restore_backup_file(s, backup("bk/CASE_12192026@1030.RSLT", "old\r\n"));
    EXPECT_EQ(test::read_file(dir / "results" / "CASE.RES"), "fresh\r\n");
    EXPECT_EQ(callrec::entry_type(call, 1), 0);
    EXPECT_EQ(callrec::entry_result(call, 2), result::kDone);
    // This refusal appears as a message on the main panel, so the summary checked next stays
    // empty.
    EXPECT_EQ(s.main.control().message_text(), kRestoreAbortedText);
    EXPECT_EQ(summary(), "");
}

TEST_F(Restore, NoDownloadFolderRestoresNothingAndSaysWhy) {
    entry(1, 1, result::kMissing);
    // Without a folder the target path is empty, and the restore stops before it calls the
    // decoder. The entry keeps its code, so the type does not count as restored.
    set_text(s.spec_setting_span(config::spec_field(1, config::kDownloadFolder)), "", '\0');
    restore_backup_file(s, backup("bk/CASE_12192026@1030.RSLT", "case results\r\n"));
    EXPECT_EQ(callrec::entry_result(call, 1), result::kMissing);
    EXPECT_EQ(summary(), "No Download PC Folder is set for CASE.RES - Restore Aborted!\r\n");
}

TEST_F(Restore, DamagedBackupLeavesTargetAndEntry) {
    entry(1, 1, result::kMissing);
    // A file is already there, so the test would notice a decoder that emptied or replaced the
    // target before finding the damage.
    ASSERT_TRUE(test::write_file(dir / "results" / "CASE.RES", "earlier\r\n"));
    std::string damaged = *test::read_file(backup("bk/CASE_12192026@1030.RSLT", std::string(5000, 'r')));
    // XOR with a nonzero value is certain to change the byte. The length stays the same, so the
    // damage lies in the content and the file is not merely cut short.
    damaged[damaged.size() / 2] ^= 0x55;
    // Written back under the same name, because the path has to hold "CASE" for the restore to get
    // as far as the decoder.
    ASSERT_TRUE(test::write_file(dir / "bk" / "CASE_12192026@1030.RSLT", damaged));
    restore_backup_file(s, dir.file("bk/CASE_12192026@1030.RSLT"));
    EXPECT_EQ(test::read_file(dir / "results" / "CASE.RES"), "earlier\r\n");
    EXPECT_EQ(callrec::entry_result(call, 1), result::kMissing);
    EXPECT_EQ(summary(),
              "Backup file could not be restored (damaged or not a result backup) - CASE.RES left unchanged!\r\n");
}

TEST_F(Restore, PathOfNoTypeChangesNothing) {
    // The whole path is searched, so the temporary folder's name must not hold a type's base name
    // either. With no type found the restore returns before it touches an entry, a file or the
    // summary.
    restore_backup_file(s, backup("bk/OTHER_12192026@1030.RSLT", "x\r\n"));
    EXPECT_EQ(callrec::entry_type(call, 1), 0);
    EXPECT_FALSE(fs::exists(dir / "results" / "CASE.RES"));
    EXPECT_EQ(summary(), "");
}

}  // namespace
}  // namespace velxfr::engine
