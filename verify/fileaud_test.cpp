// FILEAUD as the engine meets it: FILEAUD.SO loaded by its file, the entry
// called with the engine's three areas, the module released after each call.
#include "verify/fileaud.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "shared/verify_record.h"
#include "velos/module.h"
#include "verify/test_fixture.h"

namespace velxfr::fileaud {
namespace {

namespace fs = std::filesystem;
using namespace velxfr::test;

// Runs each test with the harness folder as current directory, because the module creates UPLOAD
// and DOWNLOAD there. The old directory is restored afterwards, so the next test does not start in
// this one's folder.
class Entry : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        fs::current_path(h_.dir());
    }
    void TearDown() override { fs::current_path(old_cwd_); }

    // One engine call: load, call, release.
    void call(std::string& record, std::string& summary, std::vector<gs::script::Step> steps = {}) {
        // Being local, the module is released when this helper returns, so a second call loads it
        // afresh. A failing ASSERT leaves the helper, not the test that called it.
        velos::Module module;
        ASSERT_TRUE(module.load_path(std::string(VELXFR_DIST_DIR) + "/FILEAUD.SO").ok());
        auto* entry = module.entry<fileaud_entry>(FILEAUD_ENTRY_NAME);
        ASSERT_NE(entry, nullptr);
        std::string status(FILEAUD_STATUS_RECORD_SIZE, ' ');
        // The session has to exist before the entry runs, since its steps answer the panels the
        // module shows.
        gs::script::Session session(std::move(steps));
        entry(record.data(), status.data(), summary.data());
        EXPECT_FALSE(session.failed()) << session.error();
        // A step left over means that a panel the test expected did not appear.
        EXPECT_EQ(session.steps_left(), 0u);
        EXPECT_EQ(status, std::string(FILEAUD_STATUS_RECORD_SIZE, ' '));  // not the module's to touch
    }

    Harness h_;
    fs::path old_cwd_;
};

std::string up_to_nul(const std::string& s) {
    // Without a NUL, find returns npos and the whole string comes back.
    return s.substr(0, s.find('\0'));
}

TEST_F(Entry, TwoCallsInARowShareNoState) {
    // BAD.DAT holds six records (header, three A, one B, trailer) while its trailer claims nine,
    // so it fails. GOOD.DAT holds the three its trailer counts.
    h_.write("BAD.DAT", file(1, "header\nA date=20100315 *3\nB date=20100315\ntrailer count=9"));
    h_.write("GOOD.DAT", file(1, "header marker\nM date=20100316 marker\ntrailer count=3 marker"));
    std::string summary(FILEAUD_SUMMARY_SIZE, '\0');
    // Leaves a NUL right after "Start\n", the place where the module has to append.
    summary.replace(0, 6, "Start\n");

    std::string record = call_record('1', 1, h_.dir().string(), "BAD.DAT", fs::file_size(h_.dir() / "BAD.DAT"));
    call(record, summary, {error_ok()});
    EXPECT_EQ(record[verifyrec::kResult.offset], 'E');
    const verifyrec::View view(record.data(), verifyrec::kSize);
    EXPECT_EQ(verifyrec::entries_in_use(view), 2);

    // The engine reuses its record: only mode, type, folder, name and size change.
    const std::string next = call_record('2', 1, h_.dir().string(), "GOOD.DAT", fs::file_size(h_.dir() / "GOOD.DAT"));
    // Copies just the fields in front of the entry count, so the first call's count of 2 is still
    // in the record. Finding 1 afterwards shows that the module resets it. The length stays the
    // same, and the view made earlier reads the second call's values.
    record.replace(0, verifyrec::kEntriesInUse.offset, next, 0, verifyrec::kEntriesInUse.offset);
    call(record, summary);
    EXPECT_EQ(record[verifyrec::kResult.offset], ' ');
    EXPECT_EQ(verifyrec::entries_in_use(view), 1);
    // Seventeen characters: a ten-character date, the type letter and a six-digit count.
    EXPECT_EQ(record.substr(verifyrec::count_entry_field(1).offset, 17), "03/16/2010M000001");
    // The file that failed before its upload is not sent, and its lines say so.
    EXPECT_EQ(up_to_nul(summary),
              "Start\n"
              "  (     3 Demographic records found, not submitted, dated 03/15/2010)\r\n"
              "  (     1 Guardian records found, not submitted, dated 03/15/2010)\r\n"
              "  (     1 MH records submitted to VEL on 03/16/2010)\r\n");
}

// The entry with room for the reason: one line, cut to the room given, and
// empty for a file that passed.
TEST_F(Entry, ReasonEntryTellsWhyInTheRoomGiven) {
    h_.write("BAD.DAT", file(1, "header marker\nA date=20100315 marker\ntrailer count=7 marker"));
    h_.write("GOOD.DAT", file(1, "header marker\nA date=20100315 marker\ntrailer count=3 marker"));
    // Loaded once for the three cases, unlike in call(), so they also run one after another in the
    // same loaded module.
    velos::Module module;
    ASSERT_TRUE(module.load_path(std::string(VELXFR_DIST_DIR) + "/FILEAUD.SO").ok());
    auto* entry = module.entry<fileaud_reason_entry>(FILEAUD_REASON_ENTRY_NAME);
    ASSERT_NE(entry, nullptr);
    const std::string full =
        "Trailer count check failed: the trailer (record 3) counts 7 records, the file holds 3; the pass ran to the "
        "last record, record 3.";
    // The same failing file is tried with ample room and with 12 bytes, where 11 characters,
    // "Trailer cou", and the NUL fit. The good file must give an empty line.
    const struct {
        const char* file;
        int room;
        std::string reason;
    } cases[] = {{"BAD.DAT", FILEAUD_REASON_SIZE, full}, {"BAD.DAT", 12, full.substr(0, 11)}, {"GOOD.DAT", 400, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.room));
        std::string record = call_record('2', 1, h_.dir().string(), c.file, fs::file_size(h_.dir() / c.file));
        std::string summary(FILEAUD_SUMMARY_SIZE, '\0');
        std::string status(FILEAUD_STATUS_RECORD_SIZE, ' ');
        // One byte more than the module is told about; its 'x' must survive the call.
        std::string reason(static_cast<std::size_t>(c.room) + 1, 'x');
        entry(record.data(), status.data(), summary.data(), reason.data(), c.room);
        EXPECT_EQ(up_to_nul(reason), c.reason);
        EXPECT_EQ(reason[static_cast<std::size_t>(c.room)], 'x') << "nothing written past the room given";
    }
}

TEST_F(Entry, RewriteNamesTheNewFileForTheEngine) {
    // The file starts with a detail and has no header, while its trailer count of 3 matches the
    // two details plus the trailer. The pass therefore succeeds with a rewrite, result 'U', rather
    // than an error.
    h_.write("PROV.DAT", file(3, "detail date=20100315 *2\ntrailer count=3"));
    std::string summary(FILEAUD_SUMMARY_SIZE, '\0');
    std::string record = call_record('1', 3, h_.dir().string(), "PROV.DAT", fs::file_size(h_.dir() / "PROV.DAT"));
    call(record, summary);
    EXPECT_EQ(record[verifyrec::kResult.offset], 'U');
    // The folder field is 100 characters wide, so the path is cut at its NUL before comparing.
    EXPECT_EQ(up_to_nul(record.substr(verifyrec::kFolder.offset, 100)), (h_.dir() / "UPLOAD").string());
    EXPECT_TRUE(fs::exists(h_.dir() / "UPLOAD" / "VELPROV.TRN"));
    EXPECT_EQ(up_to_nul(summary), "  (      2 data records submitted to VEL on 03/15/2010)\r\n");
}

}  // namespace
}  // namespace velxfr::fileaud
