/*
 * Checks the shared history log and CSV log: where the files go, how they are first created, and
 * what bytes each append leaves on disk. Tests that touch files work in a TempDir of their own and
 * compare what they read back with exact text. Inputs are mostly fixed-width fields padded with
 * blanks or NULs. The CSV file is also read by Python's csv module, so its quoting is judged by an
 * independent parser.
 */
#include "shared/logs.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace velxfr::logs {
namespace {

using velxfr::test::read_file;
using velxfr::test::TempDir;
using velxfr::test::write_file;

// Passes the string's full size, so padding and embedded NULs stay part of the field.
FieldView view_of(const std::string& s) {
    return FieldView(s.data(), s.size());
}

TEST(SharedLogPath, FolderOrCurrentDirectory) {
    struct Case {
        std::string folder;  // 100 characters once padded
        std::string expected;
    };
    const std::string cwd = "/home/office/vel";
    // The two /srv/logs rows are 9 + 91 and 10 + 90 characters and must give the same path: a
    // trailing slash is not doubled. Blanks and NULs alike mean no folder, so cwd is used.
    const Case cases[] = {
        {std::string(100, ' '), "/home/office/vel/VELXFR-H.LOG"},
        {std::string(100, '\0'), "/home/office/vel/VELXFR-H.LOG"},
        {"/srv/logs" + std::string(91, '\0'), "/srv/logs/VELXFR-H.LOG"},
        {"/srv/logs/" + std::string(90, '\0'), "/srv/logs/VELXFR-H.LOG"},
        {std::string(100, 'd'), std::string(100, 'd') + "/VELXFR-H.LOG"},  // 113: fits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(history_log_path(view_of(c.folder), cwd), c.expected);
    }
    EXPECT_EQ(csv_log_path(view_of(cases[1].folder), cwd), "/home/office/vel/FTPLOG.CSV");
    // A current directory read into a NUL-padded buffer is used up to its NUL.
    EXPECT_EQ(history_log_path(view_of(cases[1].folder), std::string("/w\0\0", 4)), "/w/VELXFR-H.LOG");
    // Longer than the 120-character path fields: kept whole, never cut into another name.
    const std::string deep = "/" + std::string(130, 'p');
    // 131 characters of folder plus 13 for the slash and name make 144.
    EXPECT_EQ(history_log_path(view_of(cases[1].folder), deep), deep + "/VELXFR-H.LOG");
}

TEST(SharedLogFiles, FirstStartCreatesBothAndLaterStartsKeepThem) {
    TempDir dir;
    const std::string hist = dir.file("VELXFR-H.LOG"), csv = dir.file("FTPLOG.CSV");
    const CreateResult first = create_logs_if_missing(hist, csv);
    EXPECT_EQ(first.history.status, WriteStatus::written);
    EXPECT_EQ(first.csv.status, WriteStatus::written);
    // An absent file would not compare equal to "", so this also proves that the empty log was
    // created.
    EXPECT_EQ(read_file(hist), "");
    const std::string header = read_file(csv).value_or("");
    EXPECT_EQ(header, std::string(kCsvHeader) + "\r\n");  // no trailing blanks

    // Differs from a new, empty log, so a second start that truncated the file would show.
    write_file(hist, "old entry\r\n");
    const CreateResult again = create_logs_if_missing(hist, csv);
    EXPECT_EQ(again.history.status, WriteStatus::exists);
    EXPECT_EQ(again.csv.status, WriteStatus::exists);
    EXPECT_EQ(read_file(hist), "old entry\r\n");
    EXPECT_EQ(read_file(csv), header);
}

TEST(SharedLogFiles, AMissingLogFolderIsReportedNotFatal) {
    TempDir dir;
    // Nothing creates "gone", so both paths lie in a missing folder, and neither creating nor
    // appending may make it.
    const std::string hist = dir.file("gone/VELXFR-H.LOG"), csv = dir.file("gone/FTPLOG.CSV");
    const CreateResult created = create_logs_if_missing(hist, csv);
    EXPECT_FALSE(created.history.ok());
    EXPECT_FALSE(created.csv.ok());
    const std::array<char, 3> text{'a', 'b', '\0'};
    const WriteResult w = append_transcript(hist, text);
    EXPECT_EQ(w.status, WriteStatus::failed);
    EXPECT_EQ(w.error, ENOENT);
}

TEST(SharedHistoryLog, TranscriptIsWholeAndStopsAtTheFirstNul) {
    TempDir dir;
    const std::string hist = dir.file("VELXFR-H.LOG");
    std::string full(5000, 'x');
    // Puts a line end at every 100th position, the first at 0. The last i is 4900, so i + 1 stays
    // in range.
    for (std::size_t i = 0; i < full.size(); i += 100) full[i] = '\r', full[i + 1] = '\n';
    ASSERT_TRUE(append_transcript(hist, full).ok());
    EXPECT_EQ(read_file(hist), full + "\r\n\r\n");

    std::string cut(5000, '\0');
    // Replaces 27 NULs with 27 characters, so the size stays 5000 and the first NUL is at index
    // 27, ahead of the z.
    cut.replace(0, 27, "Transaction #: 000000123 ok");
    cut[40] = 'z';  // after the first NUL: not part of the text
    ASSERT_TRUE(append_transcript(hist, cut).ok());
    EXPECT_EQ(read_file(hist), full + "\r\n\r\n" + "Transaction #: 000000123 ok\r\n\r\n");
}

TEST(SharedHistoryLog, DeletionEntry) {
    TempDir dir;
    const std::string hist = dir.file("VELXFR-H.LOG");
    // 12 + 18 = 30 characters; the entry must drop the NULs and leave one blank before "file".
    const std::string description = "Case Records" + std::string(18, '\0');
    const Deletion d{"12/19/2026", "10:30", view_of(description), "12/18/2026", "16:05"};
    ASSERT_TRUE(append_deletion(hist, d).ok());
    EXPECT_EQ(read_file(hist),
              "Transaction: DELETION       Date: 12/19/2026  Time: 10:30\r\n"
              "  Case Records file submitted on 12/18/2026 at 16:05\r\n"
              "  deleted from FTP Server!\r\n"
              "\r\n"
              "\r\n");
    // A long description cannot make a line longer than 80 characters.
    const std::string long_description(30, 'L');
    // Uncut, the second line would be 2 + 60 + 38 = 100 characters, so the limit has to act; a
    // single 30-character description gives only 70.
    const std::string text = deletion_entry_text(
        {"12/19/2026", "10:30", view_of(long_description + long_description), "12/18/2026", "16:05"});
    // Steps past the first line and its CR LF, so the next find measures the second line without
    // its line end.
    const std::size_t second = text.find("\r\n") + 2;
    EXPECT_EQ(text.find("\r\n", second) - second, 80u);
}

TEST(SharedCsvLog, ReturnCodes) {
    // The text is three characters wide: a minus sign and two digits, or three digits. 150 shows
    // the upper limit, 099.
    const std::pair<int, const char*> cases[] = {
        {-1, "-01"}, {1, "001"}, {0, "000"}, {-2, "-02"}, {-3, "-03"}, {2, "002"}, {-99, "-99"}, {150, "099"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(return_code_text(code), text) << code;
}

// Holds the strings that row() makes views of, so a fixture must outlive its rows. The entry is 17
// characters: a date of 10, one letter and a number of 6, which become three columns.
struct RowFixture {
    std::string transaction = "000000123";
    std::string description = "Case Records" + std::string(18, ' ');
    std::string name = std::string("VELCASE.TRN") + std::string(9, '\0');
    std::string entry = "03/15/2010A000012";

    CsvRow row(int code, std::string_view type = kTranTypeSend) const {
        return CsvRow{view_of(transaction), "12/19/2026",   type, view_of(description),
                      view_of(name),        view_of(entry), code};
    }
};

TEST(SharedCsvLog, DataLineColumnsAsLaidOut) {
    const RowFixture f;
    const std::string line = csv_line(f.row(-2, kTranTypeReceive));
    // 109 characters of data plus CR LF.
    ASSERT_EQ(line.size(), 111u);
    const std::string expected =
        "000000123,12/19/2026,\"RECV\",\"Case Records                  \",\"VELCASE.TRN         \","
        "03/15/2010,\"A\",000012,-02";
    ASSERT_EQ(expected.size(), kCsvDataLength);
    EXPECT_EQ(line, expected + "\r\n");
}

// Reads a CSV file with Python's csv module; one row per line, fields
// separated by a unit separator.
std::vector<std::string> parse_with_python(const std::string& path) {
    // newline='' hands the CR LF to the csv module unchanged. Joining with \x1f rather than a
    // comma keeps commas inside a field apart from column breaks.
    const std::string script =
        "import csv,sys\n"
        "with open(sys.argv[1], newline='') as f:\n"
        "    for row in csv.reader(f):\n"
        "        print('\\x1f'.join(row))\n";
    TempDir dir;
    const std::string script_path = dir.file("read.py");
    write_file(script_path, script);
    const std::string command = std::string(VELXFR_PYTHON) + " " + script_path + " " + path;
    std::vector<std::string> rows;
    FILE* p = ::popen(command.c_str(), "r");
    // An empty result then fails the caller's row count check.
    if (p == nullptr) return rows;
    std::string current;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c = std::fgetc(p); c != EOF; c = std::fgetc(p)) {
        if (c == '\n') {
            rows.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(c);
        }
    }
    // Waits for Python to end; a script that raised an exception gives a nonzero status.
    EXPECT_EQ(::pclose(p), 0);
    return rows;
}

std::vector<std::string> split(const std::string& row) {
    // Starting with one empty field makes n separators give n + 1 fields, empty ones included.
    std::vector<std::string> out(1);
    for (const char c : row) {
        if (c == '\x1f')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

TEST(SharedCsvLog, AStandardCsvReaderSeesNineColumns) {
    TempDir dir;
    const std::string hist = dir.file("VELXFR-H.LOG"), csv = dir.file("FTPLOG.CSV");
    (void)create_logs_if_missing(hist, csv);

    RowFixture plain;
    RowFixture awkward;  // text that would break the columns if written raw
    awkward.description = "Case \"New\", \r\n" + std::string(15, '\0');
    // Splits as 10 + 1 + 6: a date with a comma in it, a NUL for the letter, and a number that
    // starts with a quote. Each of these must come out as a blank.
    awkward.entry = std::string("03/15,2010\0", 11) + "\"00001";
    // The literal is in two pieces because \0 followed by 123 would be read as the octal escape
    // \012 and a 3. The length 9 keeps the NULs.
    awkward.transaction = std::string(
        "0000\0\0"
        "123",
        9);
    const CsvRow rows[] = {plain.row(1), plain.row(-1, kTranTypeReceive), awkward.row(0)};
    ASSERT_TRUE(append_csv_lines(csv, rows).ok());

    const std::vector<std::string> parsed = parse_with_python(csv);
    // The header and three rows. A line break left inside a field would add a row here.
    ASSERT_EQ(parsed.size(), 4u);
    const std::vector<std::string> header = split(parsed[0]);
    ASSERT_EQ(header.size(), 9u);
    EXPECT_EQ(header[0], "Transaction #");
    EXPECT_EQ(header[8].substr(0, 11), "Return Code");  // the record's padding follows

    const std::vector<std::string> first = split(parsed[1]);
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[0], "000000123");
    EXPECT_EQ(first[1], "12/19/2026");
    EXPECT_EQ(first[2], "SEND");
    EXPECT_EQ(first[3], plain.description);
    EXPECT_EQ(first[4], "VELCASE.TRN         ");  // NULs became blanks
    EXPECT_EQ(first[5], "03/15/2010");
    EXPECT_EQ(first[6], "A");
    EXPECT_EQ(first[7], "000012");
    EXPECT_EQ(first[8].substr(0, 3), "001");
    EXPECT_EQ(split(parsed[2])[8].substr(0, 3), "-01");

    const std::vector<std::string> odd = split(parsed[3]);
    ASSERT_EQ(odd.size(), 9u);
    EXPECT_EQ(odd[0], "0000  123");
    // Double quotes become apostrophes and the CR LF becomes blanks, while the comma may stay
    // because this column is quoted.
    EXPECT_EQ(odd[3], "Case 'New',                   ");
    EXPECT_EQ(odd[5], "03/15 2010");
    EXPECT_EQ(odd[6], " ");
    EXPECT_EQ(odd[7], " 00001");
    EXPECT_EQ(odd[8].substr(0, 3), "000");
}

}  // namespace
}  // namespace velxfr::logs
