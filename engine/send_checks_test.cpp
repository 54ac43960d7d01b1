// The checks a send makes before anything goes to the server, on a session
// of its own: file sizes and their notices, the verification module and what
// it hands back, the submission list; and the texts of the transfer report.
// The verification module is the test module SENDAUD, told by each data file
// what to answer.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_checks.h"
#include "engine/session.h"
#include "engine/startup.h"
#include "engine/transfer_report.h"
#include "engine/upload.h"
#include "shared/call_record.h"
#include "shared/config_record.h"
#include "support/temp_dir.h"
#include "velpanels/script.h"

namespace velxfr::engine {
namespace {

namespace sc = gs::script;
using test::TempDir;

// Builds a count-table entry of exactly 17 characters: a ten-character date, one class character
// and a six-digit count. entry17("03/15/2010", 'A', 12) gives 03/15/2010A000012. The test module
// ignores an ENTRY line of another length, so a shorter date would make the entry vanish without
// an error.
std::string entry17(const std::string& date, char cls, int count) {
    return date + cls + digits_text(static_cast<std::uint64_t>(count), 6);
}

// Works on a zeroed call record without run_startup. A test writes its files, points entries at
// them with entry(), calls check() once its settings are in place, and reads the outcome from the
// call record, the summary text and `out`.
class FileChecks : public ::testing::Test {
protected:
    // The defaults go into the working settings before a test changes anything, because entry()
    // and verify_with() edit the panel fields and a later load would overwrite those edits.
    void SetUp() override {
        s = std::make_unique<Session>(callrec::Span(call.data(), call.size()));
        s->config = config::default_record();
        load_working_settings(*s);
        s->file_type_count = 6;
        // Four different byte values, so the decimal number that TELL reports shows that the bytes
        // kept their order.
        s->handle = 0x01020304;
        s->clear_summary();  // as start-up leaves it
    }

    // Entry k sends file type `type` from dir/name.
    void entry(int k, int type, const std::string& name) {
        // The entry number and the file type are separate: the call record says which type entry k
        // sends, while the folder and name are stored under the type. Two entries of one type
        // would therefore share one file.
        callrec::set_entry_type(call, k, static_cast<std::int16_t>(type));
        set_text(s->spec_setting_span(config::spec_field(type, config::kUploadFolder)), dir.path().string(), '\0');
        set_text(s->spec_setting_span(config::spec_field(type, config::kUploadName)), name);
    }
    // Switches verification on in the working settings only; s->config keeps its defaults. A
    // shorter name set after a longer one is padded with NULs, so nothing of the old name remains.
    void verify_with(std::string_view module) {
        s->spec_setting_span(config::kVerifyFiles)[0] = '1';
        set_text(s->spec_setting_span(config::kVerifyModule), module, '\0');
    }

    // Runs the checks; every step must be used.
    void check(std::vector<sc::Step> steps = {}) {
        // The script has to exist before check_files runs, since it answers the notices. A test
        // that passes no steps expects the checks to finish without any notice.
        sc::Session panels(std::move(steps));
        check_files(*s, out);
        EXPECT_FALSE(panels.failed()) << panels.error() << "\n" << panels.transcript();
        EXPECT_EQ(panels.steps_left(), 0u) << panels.transcript();
    }

    std::string summary() const { return std::string(s->summary_text()); }
    std::int16_t result(int k) const { return callrec::entry_result(call, k); }
    std::int32_t overall() const { return callrec::overall_result(call); }
    // Asks the main panel's control block, where a disabled control is recorded, and not the
    // settings themselves.
    bool file_settings_disabled() const {
        return s->main.control().is_disabled(s->main.definition(), panels::kMainFileSettings);
    }
    // Copies the used entries into strings so that a failed comparison prints them readably. Each
    // string is 18 characters: the file type digit, then the 17 characters of the module's entry.
    std::vector<std::string> submissions() const {
        std::vector<std::string> list;
        for (const auto& e : out.submissions.used()) list.emplace_back(e.begin(), e.end());
        return list;
    }

    // A message box over the main panel that the script answers with Ok. The text is the complete
    // notice, including the path where the notice has one.
    static sc::Step notice(const std::string& text) {
        return sc::message(gs::Reply::ok).with_style("10").with_text(text).over("FTPSCRN");
    }

    TempDir dir{"send-checks"};
    // Must stay declared before `s`: the Session holds a span over this array, and members are
    // destroyed in reverse order, so the record outlives the session that refers to it.
    std::array<char, callrec::kSize> call{};
    std::unique_ptr<Session> s;
    SendChecks out;
};

// Entry 1 has type 3 and entry 2 type 1, so the expected lines show that files are taken in entry
// order, not type order. The summary gives case.dat in upper case although the file on disk is
// lower case.
TEST_F(FileChecks, WithoutVerificationEveryFileIsAddedAndCounted) {
    dir.write("case.dat", std::string(1234567, 'x'));
    dir.write("PROV.DAT", "12345");
    entry(1, 3, "PROV.DAT");
    entry(2, 1, "case.dat");
    check();
    EXPECT_EQ(summary(),
              "Adding - PROV.DAT   Size:               5\r\n"
              "Adding - CASE.DAT   Size:       1,234,567\r\n");
    // 5 + 1,234,567 bytes. The list below stays empty because its entries come from a verification
    // module, and none runs here.
    EXPECT_EQ(out.total_bytes, 1234572u);
    EXPECT_EQ(out.submissions.count, 0);
    EXPECT_EQ(overall(), 0);
    EXPECT_EQ(result(1), 0);
    EXPECT_EQ(result(2), 0);
}

// Three ways for a file to be unusable share one result code and one summary text; only the
// notices tell a missing file from an empty one.
TEST_F(FileChecks, MissingEmptyOrFolderIsMinusThreeAndLaterEntriesAreStillChecked) {
    dir.write("EMPTY.DAT", "");
    std::filesystem::create_directory(dir / "FOLDER.DAT");
    dir.write("GOOD.DAT", "abc");
    entry(1, 1, "missing.dat");
    entry(2, 2, "EMPTY.DAT");
    entry(3, 3, "FOLDER.DAT");
    entry(4, 4, "GOOD.DAT");
    // The folder gets no notice of its own.
    check({notice((dir / "missing.dat").string() + " does not exist!"), notice("EMPTY.DAT has a File Size of Zero!")});
    // The summary shows the name alone in upper case, while the notice for the same missing file
    // has the full path as it was entered.
    EXPECT_EQ(summary(),
              "ERROR - MISSING.DAT does not exist or\r\nFilesize is equal to zero!\r\n"
              "ERROR - EMPTY.DAT does not exist or\r\nFilesize is equal to zero!\r\n"
              "ERROR - FOLDER.DAT does not exist or\r\nFilesize is equal to zero!\r\n"
              "Adding - GOOD.DAT   Size:               3\r\n");
    EXPECT_EQ(result(1), -3);
    EXPECT_EQ(result(2), -3);
    EXPECT_EQ(result(3), -3);
    EXPECT_EQ(result(4), 0);
    // One bad entry is enough to make the overall result -1, and run_send_transaction then sends
    // nothing, not even GOOD.DAT. The total still counts that file's 3 bytes.
    EXPECT_EQ(overall(), -1);
    EXPECT_EQ(out.total_bytes, 3u);
}

// With an empty folder the path becomes "/" plus the name, so the check looks in the root
// directory. The test needs a machine without a /CASE.DAT there.
TEST_F(FileChecks, SettingsWithoutAFolderNameNoFile) {
    callrec::set_entry_type(call, 1, 2);
    set_text(s->spec_setting_span(config::spec_field(2, config::kUploadName)), "CASE.DAT");
    check({notice("/CASE.DAT does not exist!")});
    EXPECT_EQ(result(1), -3);
}

// Runs the three known verdicts in one call: blank for verified, E for an error and U for a file
// the module has rewritten. Only E makes an entry fail, with -2, and that alone turns the overall
// result to -1.
TEST_F(FileChecks, VerificationResults) {
    verify_with("sendaud");  // the name is taken in upper case
    const std::string ok = "RESULT _\nENTRY " + entry17("03/15/2010", 'A', 12) + "\nSAY  (12 records)\n";
    const std::string bad = "RESULT E\nENTRY " + entry17("03/16/2010", 'P', 3) + "\n";
    // REWRITE makes the module write NEW.TRN beside the data file and put that name in the call
    // record; the verdict U goes with it.
    const std::string old = "RESULT U\nREWRITE NEW.TRN\nENTRY " + entry17("03/17/2010", 'M', 7) + "\n";
    dir.write("OK.DAT", ok);
    dir.write("BAD.DAT", bad);
    dir.write("OLD.DAT", old);
    entry(1, 3, "OK.DAT");
    entry(2, 4, "BAD.DAT");
    entry(3, 1, "OLD.DAT");
    check();

    // 11 bytes: nine letters, CR and LF. The summary shows the original size on the Verifying line
    // and this one on the Converted line.
    const std::size_t rewritten = std::string("rewritten\r\n").size();
    EXPECT_EQ(summary(), "Verifying - OK.DAT   Size: " + size_text(ok.size()) + "\r\n" +
                             " (12 records)\r\n"  // the module's own line
                             "   (Ok)\r\n"
                             "Verifying - BAD.DAT   Size: " +
                             size_text(bad.size()) + "\r\n" +
                             "     (Error)\r\n"
                             "Verifying - OLD.DAT   Size: " +
                             size_text(old.size()) + "\r\n" + "  Converted to NEW.TRN   Size: " + size_text(rewritten) +
                             "\r\n");
    EXPECT_EQ(result(1), 0);
    EXPECT_EQ(result(2), -2);
    EXPECT_EQ(result(3), 0);
    EXPECT_EQ(overall(), -1);
    // The rewritten file is what the send counts, and what it will send.
    EXPECT_EQ(out.total_bytes, ok.size() + bad.size() + rewritten);
    // OLD.DAT was entry 3 but type 1, so the new name is looked up under type 1. The checks change
    // the working settings, which is why run_send_transaction saves and restores them around a
    // send.
    EXPECT_EQ(settings::upload_pc_path(s->specs, 1), (dir / "NEW.TRN").string());
    // Off after a call in which a file was rewritten; the TELL test below, without a rewrite,
    // finds it still on.
    EXPECT_TRUE(file_settings_disabled());
    // Count-table entries of every verdict go to the list, each behind its type.
    EXPECT_EQ(submissions(),
              (std::vector<std::string>{"3" + entry17("03/15/2010", 'A', 12), "4" + entry17("03/16/2010", 'P', 3),
                                        "1" + entry17("03/17/2010", 'M', 7)}));
}

// Z is a result code with no meaning here, and it must count as a failure rather than pass
// unnoticed. The 9 in the size is the length of "RESULT Z" and its line feed.
TEST_F(FileChecks, AVerdictOutsideTheThreeIsAnError) {
    verify_with("SENDAUD");
    dir.write("IN.DAT", "RESULT Z\n");
    entry(1, 1, "IN.DAT");
    check();
    EXPECT_TRUE(summary().ends_with("   Size:               9\r\n     (Error)\r\n")) << summary();
    EXPECT_EQ(result(1), -2);
    EXPECT_EQ(overall(), -1);
}

// TELL reports the record as it was on entry, since the module builds that text before it blanks
// the result. The blank result is therefore the caller's own. The handle 16909060 is 0x01020304 in
// decimal, and size 5 is "TELL" with its line feed.
TEST_F(FileChecks, VerificationCallRecordAsTheModuleGetsIt) {
    verify_with("SENDAUD");
    dir.write("IN.DAT", "TELL\n");
    entry(1, 5, "IN.DAT");
    check();
    EXPECT_NE(summary().find("mode=1 type=5 folder=" + dir.path().string() +
                             " name=IN.DAT size=5 handle=16909060 flags=22 result=' '\r\n"),
              std::string::npos)
        << summary();
    EXPECT_FALSE(file_settings_disabled());
}

// SENDNOEN is the test module built without its entry, so it loads but cannot be called. The other
// names fail at loading, and an empty name is shown as (none).
TEST_F(FileChecks, AModuleThatCannotRunIsAVerificationErrorNamingIt) {
    struct Case {
        std::string module;
        std::string line;
    } cases[] = {
        {"NOSUCH", "     Verification module NOSUCH cannot be loaded!\r\n"},
        {"SENDNOEN", "     Verification module SENDNOEN has no entry SENDNOEN!\r\n"},
        {"", "     Verification module (none) cannot be loaded!\r\n"},
        {"../X", "     Verification module ../X cannot be loaded!\r\n"},
    };
    // This file would pass if a module ran, so each error below comes from the module and not from
    // the data.
    dir.write("IN.DAT", "RESULT _\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // All cases share one session. Clearing the summary and both results first keeps a -2 or
        // -1 left by the previous case from satisfying the next one.
        s->clear_summary();
        s->set_overall(0);
        callrec::set_entry_result(call, 1, 0);
        verify_with(c.module);
        entry(1, 2, "IN.DAT");
        check();
        EXPECT_EQ(summary(), "Verifying - IN.DAT   Size:               9\r\n" + c.line + "     (Error)\r\n");
        EXPECT_EQ(result(1), -2);
        EXPECT_EQ(overall(), -1);
    }
}

// Two files offer 60 entries for a list of 40. The first file fills indexes 0 to 29, the second
// adds its first ten at 30 to 39, and the other twenty are dropped without an error, so the
// overall result stays 0.
TEST_F(FileChecks, SubmissionListKeepsFortyEntries) {
    verify_with("SENDAUD");
    std::string first, second;
    for (int i = 1; i <= 30; ++i) {
        first += "ENTRY " + entry17("01/01/2024", 'A', i) + "\n";
        second += "ENTRY " + entry17("02/02/2024", 'B', i) + "\n";
    }
    dir.write("ONE.DAT", first);
    dir.write("TWO.DAT", second);
    entry(1, 1, "ONE.DAT");
    entry(2, 2, "TWO.DAT");
    check();
    const auto list = submissions();
    ASSERT_EQ(list.size(), 40u);
    EXPECT_EQ(list[29], "1" + entry17("01/01/2024", 'A', 30));
    EXPECT_EQ(list[30], "2" + entry17("02/02/2024", 'B', 1));
    EXPECT_EQ(list[39], "2" + entry17("02/02/2024", 'B', 10));
    EXPECT_EQ(overall(), 0);
}

// Sizes fill 15 characters and KiB figures 10. KiB round to the nearest, with 1,535 giving 1 and
// 1,536 giving 2, but a file that is not empty never shows less than 1. The last KiB figure is
// really 976,562,500; its picture holds eight digits, so the leading 9 is lost.
TEST(SendReport, SizeAndKibTexts) {
    const struct {
        std::uint64_t value;
        std::string size, kib;
    } cases[] = {
        {0, "              0", "         0"},
        {1, "              1", "         1"},
        {511, "            511", "         1"},
        {1023, "          1,023", "         1"},
        {1535, "          1,535", "         1"},
        {1536, "          1,536", "         2"},
        {1'048'576, "      1,048,576", "     1,024"},
        {524'288, "        524,288", "       512"},
        // Beyond their pictures both keep the low digits.
        {999'999'999'999, "999,999,999,999", "76,562,500"},
        {1'000'000'000'000, "              0", "76,562,500"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(size_text(c.value), c.size) << c.value;
        EXPECT_EQ(kib_text(c.value), c.kib) << c.value;
    }
    // Both arguments are in bytes, the second per second, and both go through the KiB rounding:
    // 1,048,576 becomes 1,024 and 524,288 becomes 512.
    EXPECT_EQ(transfer_successful_text(1'048'576, 524'288),
              "  Transfer Successful -      1,024KiB to VEL (       512KiB/sec)\r\n\r\n");
}

// The server's reply is added unchanged after the code. The unequal-bytes text puts the
// transferred count, here 0, on a line of its own before the code.
TEST(SendReport, FailureTextsCarryTheCodeAndTheReply) {
    EXPECT_EQ(transfer_error_text("/up/CASE.DAT", 451, "451 Transfer aborted."),
              "  Error transferring /up/CASE.DAT\r\nResult Code: 000000451\r\n451 Transfer aborted.\r\n\r\n");
    EXPECT_EQ(bytes_not_equal_text("/up/CASE.DAT", 0, 250, "250 Transfer completed successfully."),
              "  Bytes Transferred not equal - /up/CASE.DAT\r\n000000000\r\nResult Code: 000000250\r\n"
              "250 Transfer completed successfully.\r\n\r\n");
    // The minus sign takes one of the nine places, so a negative code keeps the same width with
    // eight digits.
    EXPECT_EQ(nine_digits(-1), "-00000001");
    EXPECT_EQ(nine_digits(1004), "000001004");
}

// The record length picks the site parameters: 0450 gives fixed blocks of that length, 0000 the
// undefined format. The override changes only the transfer type, and only matters for 0450, since
// 0000 is already binary.
TEST(SendUploadForm, RecordLengthAndOverride) {
    const std::string fb = "RECFM=FB LRECL=0450 BLOCKSIZE=0 PRIMARY=15 SECONDARY=25 TRACKS";
    const std::string u = "RECFM=U BLOCKSIZE=26640 PRIMARY=15 SECONDARY=25 TRACKS";
    const struct {
        std::string recl;
        bool override_type;
        std::int32_t type;
        std::string site;
    } cases[] = {
        {"0450", false, VELFTP_TYPE_ASCII, fb},
        {"0450", true, VELFTP_TYPE_BINARY, fb},
        {"0000", false, VELFTP_TYPE_BINARY, u},
        {"0000", true, VELFTP_TYPE_BINARY, u},
    };
    for (const auto& c : cases) {
        const UploadForm form = upload_form(FieldView(c.recl.data(), 4), c.override_type);
        EXPECT_EQ(form.transfer_type, c.type) << c.recl << c.override_type;
        EXPECT_EQ(form.site_parameters, c.site);
    }
}

}  // namespace
}  // namespace velxfr::engine
