// VEL's settings file brought into a data folder: the Windows paths mapped,
// the checks before anything changes, the old file kept, the logs and
// backups copied without replacing newer ones.
#include "launcher/settings_import.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace velxfr::launcher {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Stops at the first NUL, so the padding behind a folder stays out of the comparison.
std::string folder_at(const config::Record& r, Field f) {
    return std::string(text_to_nul(field_view(r, f)));
}

// A Windows installation's record: folders under C:\VELXFR and elsewhere.
config::Record windows_record() {
    // The default record gives every field a valid start; what follows overwrites just the fields
    // the tests look at.
    config::Record r = config::default_record();
    set_text(field_span(r, config::description_field(1)), "Case", '\0');
    set_text(field_span(r, config::description_field(2)), "Service", '\0');
    set_text(field_span(r, config::description_field(3)), "Provider", '\0');
    set_text(field_span(r, config::spec_field(1, config::kUploadFolder)), "C:\\VELXFR\\UPLOAD", '\0');
    // Drive and folder are in lower case here: the prefix is compared without regard to case,
    // while "Results\Case" behind it must keep its own letters.
    set_text(field_span(r, config::spec_field(1, config::kDownloadFolder)), "c:\\velxfr\\Results\\Case", '\0');
    set_text(field_span(r, config::spec_field(2, config::kUploadFolder)), "D:\\AGENCY\\DATA", '\0');
    // A share has no drive letter, so it can't be matched against an installation folder on a
    // drive.
    set_text(field_span(r, config::spec_field(3, config::kDownloadFolder)), "\\\\server\\share", '\0');
    // It begins with the installation's own components, so a plain prefix test would accept it;
    // the ".." is what must get it refused.
    set_text(field_span(r, config::spec_field(3, config::kUploadFolder)), "C:\\VELXFR\\..\\WINDOWS", '\0');
    // Neither a drive nor a backslash: this one doesn't count as a Windows path and must pass
    // through untouched.
    set_text(field_span(r, config::spec_field(4, config::kUploadFolder)), "/home/office/data", '\0');
    set_text(field_span(r, config::kBackupFolder), "C:\\VELXFR\\BACKUP", '\0');
    // The installation folder itself, with nothing behind it, which has to become the data folder
    // with no trailing part.
    set_text(field_span(r, config::kLogFolder), "C:\\VELXFR", '\0');
    // Inside the installation, yet blanked all the same: the manual is never mapped.
    set_text(field_span(r, config::kManualPath), "C:\\VELXFR\\ftpmanual.html");
    set_text(field_span(r, config::kProviderId), "DEM12345");
    set_text(field_span(r, config::kUserId), "VELDEMO");
    set_text(field_span(r, config::kHostName), "mainframe.vel.example");
    set_text(field_span(r, config::kTransactionNumber), "000000417");
    return r;
}

// Mapping rewrites the record in place, so a copy is taken first to prove which fields were left
// alone.
TEST(WindowsPaths, InsideTheInstallationMappedOthersLeftBlankTheRestUnchanged) {
    config::Record r = windows_record();
    const config::Record before = r;
    const PathMapping m = map_windows_paths(r, "/home/office/.local/share/velxfr");
    // Found from type 1's upload folder: C:\VELXFR\UPLOAD ends in UPLOAD, and dropping that last
    // component leaves C:\VELXFR.
    EXPECT_EQ(m.install_folder, "C:\\VELXFR");
    const std::string data = "/home/office/.local/share/velxfr";
    EXPECT_EQ(folder_at(r, config::spec_field(1, config::kUploadFolder)), data + "/UPLOAD");
    EXPECT_EQ(folder_at(r, config::spec_field(1, config::kDownloadFolder)), data + "/Results/Case");
    EXPECT_EQ(folder_at(r, config::kBackupFolder), data + "/BACKUP");
    EXPECT_EQ(folder_at(r, config::kLogFolder), data);
    // Another drive, a share and a way out of the installation: blank, and listed.
    for (const Field f : {config::spec_field(2, config::kUploadFolder), config::spec_field(3, config::kDownloadFolder),
                          config::spec_field(3, config::kUploadFolder)})
        EXPECT_TRUE(is_all_nul(field_view(r, f)));
    // The list follows the order of the types, upload before download: type 2's upload folder,
    // then type 3's upload and download folders. That is why entry 0 is the Service one.
    ASSERT_EQ(m.left_blank.size(), 3u);
    EXPECT_EQ(m.left_blank[0].what, "Service upload folder");
    EXPECT_EQ(m.left_blank[0].windows, "D:\\AGENCY\\DATA");
    EXPECT_TRUE(m.manual_left_blank);
    EXPECT_TRUE(is_all_nul(field_view(r, config::kManualPath)));
    // A Linux path, the texts, the user ID and the transaction number stay.
    EXPECT_EQ(folder_at(r, config::spec_field(4, config::kUploadFolder)), "/home/office/data");
    for (const Field f : {config::kProviderId, config::kUserId, config::kHostName, config::kTransactionNumber,
                          config::kDescriptions, config::spec_field(1, config::kUploadName)})
        EXPECT_EQ(std::string(text_to_nul(field_view(r, f))), std::string(text_to_nul(field_view(before, f))));
    const std::string shown = describe_mapping(m);
    EXPECT_NE(shown.find("C:\\VELXFR\\UPLOAD  ->  " + data + "/UPLOAD"), std::string::npos) << shown;
    EXPECT_NE(shown.find("D:\\AGENCY\\DATA"), std::string::npos) << shown;
}

// A folder ending in UPLOAD outranks the fallback C:\VELXFR, even though the log folder here names
// exactly that fallback.
TEST(WindowsPaths, TheInstallationIsWhereFileaudMadeItsFolders) {
    config::Record r = config::default_record();
    set_text(field_span(r, config::spec_field(1, config::kUploadFolder)), "D:\\APPS\\XFER\\UPLOAD", '\0');
    set_text(field_span(r, config::spec_field(1, config::kDownloadFolder)), "D:\\APPS\\XFER\\IN", '\0');
    set_text(field_span(r, config::kLogFolder), "C:\\VELXFR", '\0');
    const PathMapping m = map_windows_paths(r, "/data");
    EXPECT_EQ(m.install_folder, "D:\\APPS\\XFER");
    EXPECT_EQ(folder_at(r, config::spec_field(1, config::kDownloadFolder)), "/data/IN");
    EXPECT_TRUE(is_all_nul(field_view(r, config::kLogFolder)));  // not inside D:\APPS\XFER
    // A mapped path too long for its field is left blank, never cut.
    config::Record deep = config::default_record();
    // The data folder has 99 characters, so "/B" behind it makes a path of 101, more than the
    // field can take. The path lies within the fallback installation C:\VELXFR, so its length
    // alone is what blanks it.
    set_text(field_span(deep, config::kBackupFolder), "C:\\VELXFR\\B", '\0');
    EXPECT_EQ(map_windows_paths(deep, "/" + std::string(98, 'x')).left_blank.size(), 1u);
}

// A fresh pair of folders for each test: `windows` plays the folder copied from the old machine,
// `data` the user's data folder.
class Import : public ::testing::Test {
protected:
    void SetUp() override {
        // Making BACKUP makes its parent as well. The data folder is left unmade on purpose, so a
        // test can tell whether planning touched it.
        fs::create_directories(windows / "BACKUP");
        record = windows_record();
    }
    // The name of the settings file can be varied to test the search in any letter case.
    void write_windows_copy(const std::string& config_name = "VELXFR.CFG") {
        // The size is passed along because the record is full of NULs; a string built from the
        // pointer alone would end at the first one.
        ASSERT_TRUE(write_file(windows / config_name, std::string(record.data(), record.size())));
        ASSERT_TRUE(write_file(windows / "VELXFR-H.LOG", "Transaction # 000000416\r\nsent\r\n"));
        // In lower case, while the tests look for the copy as FTPLOG.CSV: the import has to find
        // one name and write the other.
        ASSERT_TRUE(write_file(windows / "ftplog.csv", "TRAN #,DATE\r\n000000416,01/02/2026\r\n"));
        ASSERT_TRUE(write_file(windows / "BACKUP" / "CASE_01022026@0930.RSLT", "backup"));
    }
    // Must stay declared before `windows` and `data`, which are initialised from it in declaration
    // order.
    TempDir dir{"import"};
    fs::path windows = dir / "from-windows";
    fs::path data = dir / "data";
    config::Record record{};
};

TEST_F(Import, AWindowsFolderKeepsTheOldFileAndCopiesLogsAndBackups) {
    write_windows_copy("velxfr.cfg");  // a copy that lowered the names
    fs::create_directories(data);
    // The bytes are copied into the string within the same expression, while the record behind the
    // pointer still exists.
    ASSERT_TRUE(write_file(data / "VELXFR.CFG", std::string(config::default_record().data(), config::kSize)));
    ImportPlan plan;
    std::string why;
    ASSERT_TRUE(plan_import(windows.string(), data.string(), plan, why)) << why;
    // The history log, the CSV log and the one backup; the settings file itself isn't among the
    // copies.
    EXPECT_EQ(plan.copies.size(), 3u);
    const std::string shown = describe_plan(plan);
    EXPECT_NE(shown.find("DEM12345"), std::string::npos) << shown;
    EXPECT_NE(shown.find("417"), std::string::npos) << shown;

    const ImportOutcome o = apply_import(plan, (data / "VELXFR.CFG").string());
    ASSERT_TRUE(o.saved);
    // The message is evaluated just when the check fails, so front() isn't called on an empty
    // list.
    EXPECT_TRUE(o.problems.empty()) << o.problems.front();
    ASSERT_TRUE(o.kept_as.find("VELXFR.CFG.before-import-") != std::string::npos);
    EXPECT_EQ(read_file(o.kept_as).value_or(""), std::string(config::default_record().data(), config::kSize));
    const std::string saved = read_file(data / "VELXFR.CFG").value_or("");
    // Asserted before the next line, since substr throws when the offset lies beyond the end of a
    // short file.
    ASSERT_EQ(saved.size(), config::kSize);
    EXPECT_EQ(saved.substr(config::kTransactionNumber.offset, 9), "000000417");
    // Both come from type 1's mapped folders; "Results/Case" shows that missing parents are made
    // too.
    EXPECT_TRUE(fs::is_directory(data / "UPLOAD"));
    EXPECT_TRUE(fs::is_directory(data / "Results" / "Case"));
    // Logs byte for byte (CR LF kept), under the names the engine looks for.
    EXPECT_EQ(read_file(data / "VELXFR-H.LOG").value_or(""), "Transaction # 000000416\r\nsent\r\n");
    EXPECT_EQ(read_file(data / "FTPLOG.CSV").value_or(""), "TRAN #,DATE\r\n000000416,01/02/2026\r\n");
    EXPECT_EQ(read_file(data / "BACKUP" / "CASE_01022026@0930.RSLT").value_or(""), "backup");
}

TEST_F(Import, NeverOverANewerFileAndAnOlderOneIsKept) {
    write_windows_copy();
    fs::create_directories(data);
    // Written after the imported log, so this one counts as the newer and has to survive.
    ASSERT_TRUE(write_file(data / "VELXFR-H.LOG", "newer history here\r\n"));
    ASSERT_TRUE(write_file(data / "FTPLOG.CSV", "older csv\r\n"));
    // The time is set back a day explicitly, because files written moments apart would not make
    // this one the older.
    const auto old = fs::last_write_time(windows / "ftplog.csv") - std::chrono::hours(24);
    fs::last_write_time(data / "FTPLOG.CSV", old);
    ImportPlan plan;
    std::string why;
    // This time the path names the file rather than its folder; the logs beside it must be found
    // just the same.
    ASSERT_TRUE(plan_import((windows / "VELXFR.CFG").string(), data.string(), plan, why)) << why;
    const ImportOutcome o = apply_import(plan, (data / "VELXFR.CFG").string());
    ASSERT_TRUE(o.saved);
    EXPECT_TRUE(o.kept_as.empty());  // there was no VELXFR.CFG to keep
    // The history log alone: the older CSV log is replaced, which isn't a skip.
    ASSERT_EQ(o.skipped.size(), 1u);
    EXPECT_EQ(read_file(data / "VELXFR-H.LOG").value_or(""), "newer history here\r\n");
    EXPECT_EQ(read_file(data / "FTPLOG.CSV").value_or(""), "TRAN #,DATE\r\n000000416,01/02/2026\r\n");
    bool kept = false;
    // The kept file's name holds the time of the import, which the test can't know, so it looks
    // for the prefix and the old content.
    for (const auto& e : fs::directory_iterator(data))
        kept = kept || (e.path().filename().string().starts_with("FTPLOG.CSV.before-import-") &&
                        read_file(e.path()).value_or("") == "older csv\r\n");
    EXPECT_TRUE(kept);
}

// Each way a record can be refused must give its own reason, and planning must leave no trace in
// the data folder.
TEST_F(Import, ABadRecordChangesNothing) {
    struct Case {
        const char* name;
        std::string content;
        const char* why;
    };
    // Nine characters replace nine, so the size stays right and the letter in the number is the
    // sole thing wrong.
    std::string bad_number(record.data(), record.size());
    bad_number.replace(config::kTransactionNumber.offset, 9, "00000041x");
    // `why` is a part of the expected text. Two extra bytes for CR LF turn 2721 into 2723, the
    // usual mark of a copy made in text mode.
    const Case cases[] = {
        {"short", "VELXFR", "6 bytes long instead of 2721"},
        {"CR LF added", std::string(record.data(), record.size()) + "\r\n", "2723 bytes long"},
        {"transaction number", bad_number, "transaction number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so one bad record at a time is in the folder.
        ASSERT_TRUE(write_file(windows / "VELXFR.CFG", c.content));
        ImportPlan plan;
        std::string why;
        EXPECT_FALSE(plan_import(windows.string(), data.string(), plan, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    std::string why;
    ImportPlan plan;
    // Nothing makes this folder, so it stands for a path that doesn't exist.
    EXPECT_FALSE(plan_import((dir / "empty").string(), data.string(), plan, why));
    // Checked after all four refusals, so none of them may have created the folder.
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace velxfr::launcher
