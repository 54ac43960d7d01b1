// Whole sends: VELXFR.SO called in mode '1' with FILEAUD loaded for real,
// the panels answered by the scripted back end, velsim as the server. Each
// test checks what the user saw (summary text, notices, result codes) and
// what reached the server (SITE, the data set names, the bytes), and what
// the run left in the logs and the configuration.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "shared/call_record.h"
#include "shared/config_record.h"
#include "shared/logs.h"
#include "support/child_process.h"
#include "tests/engine/engine_fixture.h"
#include "velpanels/script.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;
namespace sc = gs::script;
using sc::Step;

inline constexpr std::uint16_t kMainOk = 1, kMainExit = 2, kMainFileSettings = 3, kMainConnect = 5;
inline constexpr char kProvider[] = "PR012345";
// A U, the day of the year (366) and the time (1030). It takes the place of '#' in the server
// names.
inline constexpr char kStamp[] = "U3661030";  // 10:30 on 31 December 2024, a leap year

// ---- data files ------------------------------------------------------------

// A record of `length` blanks with texts at positions counted from 1.
std::string record(std::size_t length, std::initializer_list<std::pair<std::size_t, std::string>> texts) {
    std::string r(length, ' ');
    // A text at position 23 starts at index 22 and overwrites blanks, so the length is kept.
    // Positions start at 1, and a text must end within the record or it would make the record
    // longer.
    for (const auto& [position, text] : texts) r.replace(position - 1, text.size(), text);
    return r;
}
// Ends every record with CRLF, the last one too, so n records of 450 characters make n * 452
// bytes.
std::string lines(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) out += r + "\r\n";
    return out;
}
std::vector<std::string> times(std::size_t n, const std::string& r) {
    return std::vector<std::string>(n, r);
}
// Joins lists of records so that a file can be written as header + details + trailer. The left
// side is a copy, so appending to it changes nothing for the caller.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Case (type 1): 450-character records, the record tag at 23, the date key
// at 395, the trailer's count at 24. This one has no header.
std::string case_file_without_header() {
    const std::string demographic = record(450, {{1, "123456789"}, {23, "A"}, {395, "20241230"}});
    const std::string guardian = record(450, {{1, "123456789"}, {23, "B"}, {395, "20241230"}});
    // Two A records, one B and the trailer itself make the count of 4. The log is expected to show
    // the two classes apart, as 2 and 1.
    return lines(times(2, demographic) + times(1, guardian) + times(1, record(450, {{23, "T"}, {24, "00000004"}})));
}
// SERV/MH Billable (type 2) with its header "A" at 23.
std::string serv_file() {
    // One detail between header and trailer: the trailer's 3 counts all the records, while the log
    // counts the detail alone.
    return lines({record(450, {{23, "A"}}), record(450, {{23, "S"}, {357, "20241230"}}),
                  record(450, {{23, "T"}, {24, "00000003"}})});
}
// FFS PROV (type 3), already carrying the provider's submission marker:
// it is only counted.
std::string prov_file_marked() {
    // The marker stands at 373 in every record, header and trailer included. Five records give the
    // trailer's 0000005, of which the log counts the three details.
    const std::string marker = "F12345";
    return lines(times(1, record(400, {{24, "HEADER "}, {373, marker}})) +
                 times(3, record(400, {{1, "P1"}, {365, "20241230"}, {373, marker}})) +
                 times(1, record(400, {{24, "TRAILER"}, {31, "0000005"}, {373, marker}})));
}

// ---- the CSV log, read back with Python's csv module -----------------------

std::vector<std::vector<std::string>> read_csv(const fs::path& file) {
    // Lets an independent parser judge the quoting. Python prints each row with its fields joined
    // by the byte 0x1F, which unlike a comma does not occur in the logged text, so splitting the
    // row again is simple.
    ChildProcess python;
    const bool started = python.start({VELXFR_PYTHON, "-c",
                                       "import csv, sys\n"
                                       "for row in csv.reader(open(sys.argv[1], newline='', encoding='ascii')):\n"
                                       "    print('\\x1f'.join(row), flush=True)\n",
                                       file.string()});
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(started);
    std::vector<std::vector<std::string>> rows;
    // Ends when there is no further line, or none within 20 seconds. Rows lost that way show up in
    // the row checks of the tests.
    while (auto line = python.read_line(std::chrono::seconds(20))) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t sep; (sep = line->find('\x1f', start)) != std::string::npos; start = sep + 1)
            fields.push_back(line->substr(start, sep - start));
        // The text after the last separator is a field as well, even if it is empty; a row without
        // a separator gives one field.
        fields.push_back(line->substr(start));
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Fills up with blanks to the width of a log column. A text longer than the width would be cut.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// ---- the fixture -----------------------------------------------------------

class Send : public EngineWithServer {
protected:
    using EngineWithServer::EngineWithServer;

    void SetUp() override {
        EngineWithServer::SetUp();
        describe_transfers(cfg);
        fs::create_directory(dir / "data");
    }

    // File type `type` sends data/name with the record length `recl` to
    // 'VELP.<qualifier>.@.#'.
    void file_type(int type, const std::string& name, const std::string& recl, const std::string& qualifier) {
        set_text(field_span(cfg, config::spec_field(type, config::kUploadFolder)), (dir / "data").string(), '\0');
        set_text(field_span(cfg, config::spec_field(type, config::kUploadName)), name);
        // The record length also picks the allocation sent with SITE: 0450 gives RECFM=FB
        // LRECL=0450, and 0000 gives RECFM=U.
        set_text(field_span(cfg, config::spec_field(type, config::kRecordLength)), recl);
        // '@' becomes the provider and '#' the time stamp, so type 1 arrives as
        // VELP.CASE.PR012345.U3661030. data_set() and data_set_exists() look for that name.
        set_text(field_span(cfg, config::spec_field(type, config::kUploadServerName)), "'VELP." + qualifier + ".@.#'");
    }
    void verify_files(bool on) {
        field_span(cfg, config::kVerifyFiles)[0] = on ? '1' : '0';
        set_text(field_span(cfg, config::kVerifyModule), "FILEAUD", '\0');
    }
    fs::path data(const std::string& name) const { return dir / "data" / name; }

    // Verification on; a Case file without a header (rewritten), a SERV
    // file with one (rewritten) and an FFS PROV file already marked (counted).
    void three_verified_types() {
        // The three files take different ways through FILEAUD: types 1 and 2 are sent from new
        // files in the UPLOAD folder, type 3 is sent as it stands. A test that uses fewer types
        // simply lists fewer entries.
        verify_files(true);
        file_type(1, "CASE.DAT", "0450", "CASE");
        file_type(2, "SERV.DAT", "0525", "SERV");
        file_type(3, "PROV.DAT", "0400", "PROV");
        ASSERT_TRUE(write_file(data("CASE.DAT"), case_file_without_header()));
        ASSERT_TRUE(write_file(data("SERV.DAT"), serv_file()));
        ASSERT_TRUE(write_file(data("PROV.DAT"), prov_file_marked()));
    }

    // Logs on, presses Ok, gives `during` (notices and questions of the
    // transaction) and leaves the main panel.
    void send(CallRecord& call, std::vector<Step> during = {}) {
        // Everything set in cfg before this point takes part in the run; a later change does not.
        write_config(cfg);
        // The script follows the panels in the order they appear. The expect() on the summary text
        // makes sure that the logon worked before Ok is pressed.
        std::vector<Step> steps{
            sc::panel("FTPLOGON").set(1, "VELP001").set(2, "SECRET1").press("&Ok"),
            sc::panel("FTPSCRN").expect(1, "Click OK to begin File Verification and Transfer...").press(kMainOk)};
        steps.insert(steps.end(), during.begin(), during.end());
        steps.push_back(sc::panel("FTPSCRN").press(kMainExit));
        run(call, std::move(steps));
        // Keeps back() off an empty list. On failure only send() is left, and shown stays empty.
        ASSERT_FALSE(main_shows.empty());
        shown = main_shows.back().field(1);
    }

    static Step notice(const std::string& text) {
        // The notice has to stand over the main panel, so one that came up elsewhere would not
        // match.
        return sc::message(gs::Reply::ok).with_style("10").with_text(text).over("FTPSCRN");
    }
    // Comes up after a pass in which a file was not sent. Yes sends the failed files again, cancel
    // ends the run with their results at -1.
    static Step retransmit(gs::Reply reply) {
        return sc::message(reply).with_style("23").with_text("Do you wish to re-transmit these files?");
    }

    std::string data_set(const std::string& qualifier) const {
        return read_or_empty(sim->root() / ("VELP." + qualifier + "." + kProvider + "." + kStamp));
    }
    // Looks for the file and not at its bytes, as an empty data set is still one that is there.
    bool data_set_exists(const std::string& qualifier) const {
        return fs::exists(sim->root() / ("VELP." + qualifier + "." + kProvider + "." + kStamp));
    }
    std::vector<std::string> commands(std::string_view cmd) const { return log_of(*sim, cmd); }
    // The member has the same name as the free function and hides it, so the call needs the test::
    // in front.
    std::vector<std::string> transfer_commands() const { return test::transfer_commands(*sim); }
    // Read from the saved file and not from cfg, which keeps the number from before the run.
    std::string transaction_number() const { return saved_config().substr(config::kTransactionNumber.offset, 9); }

    std::string shown;  // the summary text on the last main panel
};

std::string header_text() {
    return "Transaction #: 000000042    Date: 12/31/2024  Time: 10:30\r\n"
           "Click OK to begin File Verification and Transfer...\r\n\r\n";
}

// ---- sends -------------------------------------------------------------------

TEST_F(Send, ThreeVerifiedTypesOneRewrittenSentInTypeOrder) {
    three_verified_types();
    // Given as 3, 1, 2 so that the entry order and the type order differ, and the text can show
    // which one each stage follows.
    CallRecord call = make_call(kProvider, '1', {{3, 0}, {1, 0}, {2, 0}});
    send(call);

    for (int k = 1; k <= 3; ++k) EXPECT_EQ(callrec::entry_result(call, k), 1) << "entry " << k;
    EXPECT_EQ(callrec::overall_result(call), 0);

    // What the user saw: the checks in entry order, the sends in type order.
    const std::string case_trn = read_or_empty(dir / "UPLOAD" / "VELCASE.TRN");
    const std::string serv_trn = read_or_empty(dir / "UPLOAD" / "VELSERV.TRN");
    // The expected sizes and bytes are taken from the files FILEAUD wrote. If these were empty,
    // the comparisons with the server's data sets further down would prove nothing.
    ASSERT_FALSE(case_trn.empty());
    ASSERT_FALSE(serv_trn.empty());
    const std::string prov = prov_file_marked();
    // Sizes stand right-aligned in 15 places with their digits grouped: 13 is written as thirteen
    // blanks and the number.
    const auto size = [](std::size_t n) { return format_grouped(n, 15); };
    EXPECT_TRUE(shown.starts_with(header_text() + "Verifying - PROV.DAT   Size: " + size(prov.size()) + "\r\n"))
        << shown;
    // Fixed pieces of the summary in the order they must come. What lies between them, such as the
    // transfer rates, depends on the machine and is not compared. The total adds up the rewritten
    // files of types 1 and 2, not the originals.
    const std::vector<std::string> in_order{
        "   (Ok)\r\n",
        "Verifying - CASE.DAT   Size: " + size(case_file_without_header().size()) + "\r\n",
        "  Converted to VELCASE.TRN   Size: " + size(case_trn.size()) + "\r\n",
        "Verifying - SERV.DAT   Size: " + size(serv_file().size()) + "\r\n",
        "  Converted to VELSERV.TRN   Size: " + size(serv_trn.size()) + "\r\n",
        "\r\nTransferring " + size(prov.size() + case_trn.size() + serv_trn.size()) + " Bytes to VEL... \r\n\r\n",
        "Transferring Case                           file to VEL...\r\n  Transfer Successful - ",
        "Transferring SERV/MH Billable               file to VEL...\r\n  Transfer Successful - ",
        "Transferring FFS PROV                       file to VEL...\r\n  Transfer Successful - ",
        "KiB/sec)\r\n\r\nTransfer Completed Successfully... Click Exit!\r\n",
    };
    std::size_t at = 0;
    for (const std::string& part : in_order) {
        // Each search starts behind the last find, so a piece that stands too early does not
        // count. The ASSERT has to stop here, since a position computed from npos would make no
        // sense.
        const auto found = shown.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << part << "\n" << shown;
        at = found + part.size();
    }
    // The last piece must also be the end of the text, so nothing may follow the closing line.
    EXPECT_EQ(at, shown.size());

    // What reached the server: the rewritten files for types 1 and 2, the
    // marked file as it stands for type 3.
    EXPECT_EQ(transfer_commands(), (std::vector<std::string>{"SITE", "STOR", "SITE", "STOR", "SITE", "STOR"}));
    const auto sites = commands("SITE");
    const auto stors = commands("STOR");
    ASSERT_EQ(stors.size(), 3u);
    // Both lists are in type order, like the sends, although the entries began with type 3.
    const char* qualifiers[] = {"CASE", "SERV", "PROV"};
    const char* recls[] = {"0450", "0525", "0400"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(has(sites[i], std::string("\"arg\": \"RECFM=FB LRECL=") + recls[i] +
                                      " BLOCKSIZE=0 PRIMARY=15 SECONDARY=25 TRACKS\""));
        EXPECT_TRUE(has(stors[i], std::string("\"arg\": \"'VELP.") + qualifiers[i] + ".PR012345.U3661030'\""))
            << stors[i];
        // Type A is a text transfer, used here for all three fixed-length files.
        EXPECT_TRUE(has(stors[i], "\"type\": \"A\""));
    }
    EXPECT_EQ(data_set("CASE"), case_trn);
    EXPECT_EQ(data_set("SERV"), serv_trn);
    EXPECT_EQ(data_set("PROV"), prov);

    // The run's end: transcript, one CSV line per count-table entry, the next
    // number; the user's own settings still name the original files.
    EXPECT_EQ(history(), shown + "\r\n\r\n");
    // Row 0 holds the headings; the rows behind it are compared as a whole, so an extra or missing
    // line is noticed as well.
    const auto rows = read_csv(dir / "FTPLOG.CSV");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"Transaction #", "Current Date", "TranType", "PC Filename", "TranFile Name",
                                        "Submit Date", "Record Type", "Submission Count", "Return Code"}));
    // The return code reads as a number: nothing follows it on the line.
    const std::vector<std::vector<std::string>> data_rows(rows.begin() + 1, rows.end());
    // The fields that differ from row to row are the arguments. The submit date comes from the
    // records' 20241230, and 001 is the result of a file that was sent.
    const auto row = [](const char* description, const char* name, const char* cls, const char* count) {
        return std::vector<std::string>{
            "000000042", "12/31/2024", "SEND", padded(description, 30), padded(name, 20), "12/30/2024",
            cls,         count,        "001"};
    };
    // The rows follow the entry order, with one row for each record class: Case has two, and FFS
    // PROV shows a blank class. The names are those of the user's files, not of the VEL*.TRN files
    // that were really sent.
    EXPECT_EQ(data_rows, (std::vector<std::vector<std::string>>{
                             row("FFS PROV", "PROV.DAT", " ", "000003"),
                             row("Case", "CASE.DAT", "A", "000002"),
                             row("Case", "CASE.DAT", "B", "000001"),
                             row("SERV/MH Billable", "SERV.DAT", "M", "000001"),
                         }));
    EXPECT_EQ(transaction_number(), "000000043");
    const Field case_spec = config::spec_field(1, config::kUploadFolder);
    // Compares the same 120 characters, from type 1's upload folder on, in the saved settings and
    // in cfg, the copy the test set up before the run.
    EXPECT_EQ(saved_config().substr(case_spec.offset, 120), std::string(cfg.data() + case_spec.offset, 120));

    // One transaction per call: Ok and Connect are off afterwards, and so is
    // File Settings, which would show the rewritten file's name.
    const auto& last = main_shows.back();
    EXPECT_TRUE(last.is_disabled(kMainOk));
    EXPECT_TRUE(last.is_disabled(kMainConnect));
    EXPECT_TRUE(last.is_disabled(kMainFileSettings));
}

TEST_F(Send, IdentityGivenDuringVerificationIsKeptInTheConfiguration) {
    three_verified_types();
    // An empty address is what makes the FTPIDSET panel come up while type 1 is being verified.
    set_text(field_span(cfg, config::kPrimaryEmail), "");
    CallRecord call = make_call(kProvider, '1', {{1, 0}});
    send(call, {sc::panel("FTPIDSET")
                    .set(1, kProvider)
                    .set(2, "clerk@provider.example")
                    .set(3, "backup@provider.example")
                    .press("&Save")});

    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    // The end-of-run save of the transaction number keeps what FILEAUD saved.
    const std::string saved = saved_config();
    // 22 and 23 are the lengths of the two addresses typed in above; what follows them in the
    // fields is not compared.
    EXPECT_EQ(saved.substr(config::kPrimaryEmail.offset, 22), "clerk@provider.example");
    EXPECT_EQ(saved.substr(config::kSecondaryEmail.offset, 23), "backup@provider.example");
    EXPECT_EQ(transaction_number(), "000000043");
}

TEST_F(Send, WithoutVerificationTheTranscriptIsWholeAndNoCsvLineIsWritten) {
    verify_files(false);
    file_type(1, "CASE.DAT", "0450", "CASE");
    file_type(4, "BILL.DAT", "0400", "BILL");
    ASSERT_TRUE(write_file(data("CASE.DAT"), "case record\r\n"));
    ASSERT_TRUE(write_file(data("BILL.DAT"), "bill record\r\n"));
    CallRecord call = make_call(kProvider, '1', {{4, 0}, {1, 0}});
    send(call);

    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(callrec::entry_result(call, 2), 1);
    EXPECT_EQ(callrec::overall_result(call), 0);
    // Without verification the files are listed as "Adding", in entry order, so type 4 comes
    // first; the sends then begin with type 1. Each text is 11 characters and a CRLF, 13 bytes,
    // which makes 26 in all.
    EXPECT_TRUE(shown.starts_with(header_text() + "Adding - BILL.DAT   Size:              13\r\n"
                                                  "Adding - CASE.DAT   Size:              13\r\n"
                                                  "\r\nTransferring              26 Bytes to VEL... \r\n\r\n"
                                                  "Transferring Case "))
        << shown;
    EXPECT_TRUE(shown.ends_with("Transfer Completed Successfully... Click Exit!\r\n")) << shown;
    EXPECT_EQ(history(), shown + "\r\n\r\n");
    // The data lines come from the counts of a verification. Without one the log is started, but
    // has only its headings.
    EXPECT_EQ(read_or_empty(dir / "FTPLOG.CSV"), logs::csv_header_line());
    EXPECT_EQ(data_set("CASE"), "case record\r\n");
    EXPECT_EQ(data_set("BILL"), "bill record\r\n");
    EXPECT_EQ(transaction_number(), "000000043");
    EXPECT_FALSE(fs::exists(dir / "UPLOAD"));  // FILEAUD was never called
}

TEST_F(Send, OneMissingFileAmongThreeSendsNothing) {
    three_verified_types();
    // Has to follow three_verified_types(), which writes the file; its settings stay in place.
    fs::remove(data("SERV.DAT"));
    CallRecord call = make_call(kProvider, '1', {{1, 0}, {2, 0}, {3, 0}});
    send(call, {notice(data("SERV.DAT").string() + " does not exist!")});

    EXPECT_EQ(callrec::entry_result(call, 1), 0);
    // -3 is a file that is missing or empty, while the good files keep 0 because they were never
    // sent. Unlike the -3 of a receive, it makes the overall result -1.
    EXPECT_EQ(callrec::entry_result(call, 2), -3);
    EXPECT_EQ(callrec::entry_result(call, 3), 0);
    EXPECT_EQ(callrec::overall_result(call), -1);
    // The good files are checked, the missing one reported, and the
    // transaction stops there.
    const auto case_at = shown.find("Verifying - CASE.DAT");
    const auto error_at = shown.find("ERROR - SERV.DAT does not exist or\r\nFilesize is equal to zero!\r\n");
    const auto prov_at = shown.find("Verifying - PROV.DAT");
    EXPECT_LT(case_at, error_at);
    EXPECT_LT(error_at, prov_at);
    // npos is the largest value there is, so the two comparisons above fail when the first or
    // second text is missing, but not when the third is. That one needs this check.
    EXPECT_NE(prov_at, std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("   (Ok)\r\n\r\nTransfer aborted due to Errors!\r\n\r\n")) << shown;
    EXPECT_FALSE(has(shown, "Transferring"));
    EXPECT_TRUE(transfer_commands().empty());
    EXPECT_TRUE(fs::is_empty(sim->root()));

    // The transaction still counts: transcript, CSV lines of the verified
    // files (not sent: return code 000), a new number.
    EXPECT_EQ(history(), shown + "\r\n\r\n");
    const auto rows = read_csv(dir / "FTPLOG.CSV");
    ASSERT_EQ(rows.size(), 4u);  // the header, Case A and B, FFS PROV
    // Column 9 is the return code. at() throws on a row that is too short instead of reading past
    // its end.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].at(8), "000");
    EXPECT_EQ(transaction_number(), "000000043");
}

// A file that fails its check says why, with its numbers, under "(Error)",
// on FILEAUD's panel and in the history log; its lines do not claim it was
// submitted, and nothing is sent.
TEST_F(Send, FileWithAWrongTrailerCountSaysWhyAndIsNotSubmitted) {
    three_verified_types();
    std::string bad = case_file_without_header();
    bad.replace(bad.rfind("00000004"), 8, "00000009");
    ASSERT_TRUE(write_file(data("CASE.DAT"), bad));
    const std::string reason =
        "Trailer count check failed: the trailer (record 4) counts 9 records, the file holds 4; the pass ran to "
        "the last record, record 4.";
    CallRecord call = make_call(kProvider, '1', {{1, 0}, {3, 0}});
    send(call, {error_panel("CASE record count in trailer does not equal \r\nthe number of records written!\r\n\r\n"
                            "File: " +
                            data("CASE.DAT").string() + "\r\n" + reason)});

    EXPECT_EQ(callrec::entry_result(call, 1), -2);
    EXPECT_EQ(callrec::entry_result(call, 2), 0);
    EXPECT_EQ(callrec::overall_result(call), -1);
    EXPECT_TRUE(has(shown,
                    "  (     2 Demographic records found, not submitted, dated 12/30/2024)\r\n"
                    "  (     1 Guardian records found, not submitted, dated 12/30/2024)\r\n"
                    "     (Error)\r\n"
                    "       " +
                        reason + "\r\nVerifying - PROV.DAT"))
        << shown;
    EXPECT_FALSE(has(shown, "Demographic records submitted")) << shown;
    EXPECT_TRUE(has(shown, "data records submitted to VEL on 12/30/2024)\r\n   (Ok)\r\n")) << shown;
    EXPECT_TRUE(shown.ends_with("Transfer aborted due to Errors!\r\n\r\n")) << shown;
    EXPECT_TRUE(transfer_commands().empty());
    EXPECT_EQ(history(), shown + "\r\n\r\n");
}

TEST_F(Send, EmptyFileAndFolderNamedLikeTheFileCountAsMissing) {
    verify_files(true);
    file_type(1, "CASE.DAT", "0450", "CASE");
    file_type(3, "PROV.DAT", "0400", "PROV");
    ASSERT_TRUE(write_file(data("CASE.DAT"), ""));
    // The path exists but is a folder, so a test for existence alone would let it through.
    fs::create_directory(data("PROV.DAT"));
    CallRecord call = make_call(kProvider, '1', {{1, 0}, {3, 0}});
    // Only the empty file has a notice of its own.
    send(call, {notice("CASE.DAT has a File Size of Zero!")});

    EXPECT_EQ(callrec::entry_result(call, 1), -3);
    EXPECT_EQ(callrec::entry_result(call, 2), -3);
    EXPECT_EQ(callrec::overall_result(call), -1);
    // Nothing was transferred, so no rate appears and the whole summary can be compared.
    EXPECT_EQ(shown, header_text() +
                         "ERROR - CASE.DAT does not exist or\r\nFilesize is equal to zero!\r\n"
                         "ERROR - PROV.DAT does not exist or\r\nFilesize is equal to zero!\r\n"
                         "\r\nTransfer aborted due to Errors!\r\n\r\n");
    EXPECT_TRUE(transfer_commands().empty());
    EXPECT_EQ(read_or_empty(dir / "FTPLOG.CSV"), logs::csv_header_line());
}

class SendRecordFormats : public Send, public ::testing::WithParamInterface<bool> {};

TEST_P(SendRecordFormats, UndefinedAndFixedLengthWithAndWithoutTheTypeOverride) {
    const bool override_type = GetParam();
    // The override is switched between '1' and a blank; the test runs once with each.
    field_span(cfg, config::kUploadTypeOverride)[0] = override_type ? '1' : ' ';
    verify_files(false);
    file_type(1, "CASE.DAT", "0450", "CASE");
    // Type 5 has the record length 0000, which stands for undefined-length records and is sent in
    // binary. The entries list it first, but the sends go in type order, so index 0 in sites and
    // stors is type 1.
    file_type(5, "INCM.DAT", "0000", "INCM");
    const std::string binary = pattern_bytes(3000);
    ASSERT_TRUE(write_file(data("CASE.DAT"), "case\r\n"));
    ASSERT_TRUE(write_file(data("INCM.DAT"), binary));
    CallRecord call = make_call(kProvider, '1', {{5, 0}, {1, 0}});
    send(call);

    const auto sites = commands("SITE");
    const auto stors = commands("STOR");
    ASSERT_EQ(sites.size(), 2u);
    ASSERT_EQ(stors.size(), 2u);
    // The allocation follows the record length whatever the override says.
    EXPECT_TRUE(has(sites[0], "\"arg\": \"RECFM=FB LRECL=0450 BLOCKSIZE=0 PRIMARY=15 SECONDARY=25 TRACKS\""));
    EXPECT_TRUE(has(sites[1], "\"arg\": \"RECFM=U BLOCKSIZE=26640 PRIMARY=15 SECONDARY=25 TRACKS\""));
    // The override moves type 1 from text to binary. Type 5 is binary either way, so its 3,000
    // bytes must arrive unchanged in both runs.
    EXPECT_TRUE(has(stors[0], override_type ? "\"type\": \"I\"" : "\"type\": \"A\"")) << stors[0];
    EXPECT_TRUE(has(stors[1], "\"type\": \"I\"")) << stors[1];
    EXPECT_EQ(data_set("CASE"), "case\r\n");
    EXPECT_EQ(data_set("INCM"), binary);
    EXPECT_EQ(callrec::overall_result(call), 0);
}

// Bool() supplies false and true; the function turns them into the endings Off and On of the test
// names.
INSTANTIATE_TEST_SUITE_P(TypeOverride, SendRecordFormats, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "On" : "Off"; });

// A send the server spoils, answered Yes: the second pass sends only what
// failed, and every attempt stays in the report.
struct RetransmitCase {
    const char* name;
    std::vector<std::string> velsim_options;
    bool logs_on_again;                 // the fault closed the session: Yes logs on first
    std::vector<std::string> commands;  // SITE, STOR and DELE as they reached the server
    std::vector<std::string> stored;    // the data sets of the STORs, in order
    std::string failure;                // shown before the second pass; {file} is CASE.DAT's path
};

// Test listings show the case by name.
void PrintTo(const RetransmitCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<RetransmitCase> retransmits() {
    return {
        // The first STOR fails with 451 after its data.
        {"FailingOnce",
         {"--fail-stor", "1"},
         false,
         {"SITE", "STOR", "DELE", "SITE", "STOR", "SITE", "STOR"},
         {"CASE", "SERV", "CASE"},
         "  Error transferring {file}\r\nResult Code: 000000451\r\n451 Transfer aborted"},
        // The server hangs up instead of answering the first STOR; the rest
        // of the pass fails without a try.
        {"LosingTheConnection",
         {"--hang-up-on", "STOR"},
         true,
         {"SITE", "STOR", "SITE", "STOR", "SITE", "STOR"},
         {"CASE", "CASE", "SERV"},
         "The connection to VEL was lost"},
    };
}

class Retransmit : public Send, public ::testing::WithParamInterface<RetransmitCase> {
protected:
    Retransmit() : Send(GetParam().velsim_options) {}
};

TEST_P(Retransmit, YesAfterAFaultSendsOnlyWhatFailedAgain) {
    const RetransmitCase& c = GetParam();
    verify_files(false);
    file_type(1, "CASE.DAT", "0450", "CASE");
    file_type(2, "SERV.DAT", "0525", "SERV");
    const std::string content(20'000, 'c');
    ASSERT_TRUE(write_file(data("CASE.DAT"), content));
    ASSERT_TRUE(write_file(data("SERV.DAT"), "serv\r\n"));
    CallRecord call = make_call(kProvider, '1', {{1, 0}, {2, 0}});
    std::vector<Step> during{retransmit(gs::Reply::yes)};
    if (c.logs_on_again) during.push_back(sc::panel("FTPLOGON").set(1, "VELP001").set(2, "SECRET1").press("&Ok"));
    send(call, during);

    EXPECT_EQ(callrec::entry_result(call, 1), 1);
    EXPECT_EQ(callrec::entry_result(call, 2), 1);
    EXPECT_EQ(callrec::overall_result(call), 0);
    EXPECT_EQ(transfer_commands(), c.commands);
    const auto stors = commands("STOR");
    ASSERT_EQ(stors.size(), c.stored.size());
    for (std::size_t i = 0; i < stors.size(); ++i)
        EXPECT_TRUE(has(stors[i], "VELP." + c.stored[i] + ".PR012345")) << stors[i];
    EXPECT_EQ(commands("PASS").size(), c.logs_on_again ? 2u : 1u);
    EXPECT_EQ(data_set("CASE"), content);
    EXPECT_EQ(data_set("SERV"), "serv\r\n");
    std::string failure = c.failure;
    if (const auto at = failure.find("{file}"); at != std::string::npos)
        failure.replace(at, 6, data("CASE.DAT").string());
    const auto failed_at = shown.find(failure);
    EXPECT_NE(failed_at, std::string::npos) << shown;
    EXPECT_LT(failed_at, shown.rfind("Transferring Case "));
    EXPECT_FALSE(has(shown, "Not connected")) << shown;
    EXPECT_TRUE(shown.ends_with("KiB/sec)\r\n\r\nTransfer Completed Successfully... Click Exit!\r\n")) << shown;
    EXPECT_EQ(main_shows.back().field(4), "Connected");
}

INSTANTIATE_TEST_SUITE_P(ServerFaults, Retransmit, ::testing::ValuesIn(retransmits()),
                         [](const ::testing::TestParamInfo<RetransmitCase>& p) { return std::string(p.param.name); });

// Every STOR fails with 451 after its data.
class SendAlwaysFailing : public Send, public ::testing::WithParamInterface<bool> {
protected:
    SendAlwaysFailing() : Send({"--fail-stor", "9"}) {}
};

TEST_P(SendAlwaysFailing, CancelEndsWithTheFailureAndTheRemainsDeletedUnlessKept) {
    const bool keep = GetParam();
    // The flag that keeps result files on the server in a receive also decides here whether the
    // remains of a failed send are deleted.
    field_span(cfg, config::kKeepServerFiles)[0] = keep ? '1' : ' ';
    verify_files(false);
    file_type(1, "CASE.DAT", "0450", "CASE");
    const std::string content(9000, 'c');
    ASSERT_TRUE(write_file(data("CASE.DAT"), content));
    CallRecord call = make_call(kProvider, '1', {{1, 0}});
    send(call, {retransmit(gs::Reply::cancel)});

    EXPECT_EQ(callrec::entry_result(call, 1), -1);
    EXPECT_EQ(callrec::overall_result(call), -1);
    EXPECT_TRUE(
        shown.ends_with("451 Transfer aborted due to file error: data set VELP.CASE.PR012345.U3661030 "
                        "not written.\r\n\r\nDone... Click Exit!\r\n"))
        << shown;
    if (keep) {
        // No DELE follows the failed STOR when the files are to be kept.
        EXPECT_EQ(transfer_commands(), (std::vector<std::string>{"SITE", "STOR"}));
        EXPECT_EQ(data_set("CASE"), content);  // what arrived stays for the user to sort out
    } else {
        EXPECT_EQ(transfer_commands(), (std::vector<std::string>{"SITE", "STOR", "DELE"}));
        EXPECT_FALSE(data_set_exists("CASE"));
    }
    EXPECT_EQ(history(), shown + "\r\n\r\n");
    // A failed transaction uses up its number as well.
    EXPECT_EQ(transaction_number(), "000000043");
}

INSTANTIATE_TEST_SUITE_P(KeepServerFiles, SendAlwaysFailing, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Kept" : "Deleted"; });

// The server hangs up instead of answering the first STOR.
TEST_F(Send, LostConnectionCancelledLogonAfterYesLeavesTheFilesFailed) {
    ASSERT_NO_FATAL_FAILURE(serve({"--hang-up-on", "STOR"}));
    verify_files(false);
    file_type(1, "CASE.DAT", "0450", "CASE");
    ASSERT_TRUE(write_file(data("CASE.DAT"), "case\r\n"));
    CallRecord call = make_call(kProvider, '1', {{1, 0}});
    send(call, {retransmit(gs::Reply::yes), sc::panel("FTPLOGON").press("&Cancel")});

    EXPECT_EQ(callrec::entry_result(call, 1), -1);
    EXPECT_EQ(callrec::overall_result(call), -1);
    EXPECT_TRUE(shown.ends_with("Done... Click Exit!\r\n")) << shown;
    EXPECT_EQ(main_shows.back().field(4), "DisConnected");
    EXPECT_EQ(transaction_number(), "000000043");
}

TEST_F(Send, WithoutALogonOkCannotStartATransaction) {
    verify_files(false);
    file_type(1, "CASE.DAT", "0450", "CASE");
    ASSERT_TRUE(write_file(data("CASE.DAT"), "case\r\n"));
    write_config(cfg);
    CallRecord call = make_call(kProvider, '1', {{1, 0}});
    // Written out here because send() logs on and presses Ok, and in this state Ok cannot be
    // pressed.
    run(call, {sc::panel("FTPLOGON").press("&Cancel"),
               sc::panel("FTPSCRN").expect(1, "Logon required for Transfer!").press(kMainExit)});

    // One showing of the main panel is all there is. The test stops if there are none, as the next
    // line reads the first.
    ASSERT_EQ(main_shows.size(), 1u);
    EXPECT_TRUE(main_shows[0].is_disabled(kMainOk));
    EXPECT_EQ(callrec::entry_result(call, 1), 0);
    // -5 tells the caller that no transaction took place, as opposed to -1 for one that failed.
    // The entry keeps its initial 0.
    EXPECT_EQ(callrec::overall_result(call), -5);
    EXPECT_TRUE(transfer_commands().empty());
    EXPECT_EQ(history(), "");
    // With no transaction started, the number is not used up and the transcript stays empty.
    EXPECT_EQ(transaction_number(), "000000042");
}

}  // namespace
}  // namespace velxfr::test
