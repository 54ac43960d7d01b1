// One call of FILEAUD at a time, on files built from short descriptions.
#include "verify/verifier.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "shared/config_file.h"
#include "support/temp_dir.h"
#include "velos/clock.h"
#include "verify/layouts.h"
#include "verify/test_fixture.h"

namespace velxfr::fileaud {
namespace {

namespace fs = std::filesystem;
using namespace velxfr::test;
using gs::script::panel;

// Splits at CR LF alone, so a record the writer ended with a bare LF stays joined to the next one
// and the size checks of the tests see it. A text that ends in CR LF gives no empty last entry; an
// empty text gives no entries.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // A last piece without a line end is kept as a record of its own, so a cut-off output
            // still shows up in the count.
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// A file that cannot be read gives a text no record can equal, so a comparison fails with a
// readable value instead of ending the test with an exception.
std::string read(const fs::path& p) {
    return test::read_file(p).value_or("<missing>");
}

// Positions count from 1 as in the record layouts: position 445 with width 6 is offset 444 to 449.
// A record shorter than position - 1 makes substr throw.
std::string field(const std::string& rec, std::size_t position, std::size_t width) {
    return rec.substr(position - 1, width);
}

std::string marker() {
    return std::string(kMarker);
}

// ---- rewrite before an upload ---------------------------------------------

TEST(Rewrite, CaseWithHeaderIsCopiedWithTheMarkerInEveryRecord) {
    Harness h;
    // One header, two A, one B and the trailer make five records, which is what the trailer
    // counts. The header lacks the marker, so the pass copies the file instead of just counting
    // it.
    h.write("CASE.DAT", file(1, "header date=20100315\nA date=20100315 *2\nB date=20100315\ntrailer count=5"));
    const Outcome o = h.run('1', 1, "CASE.DAT");
    EXPECT_EQ(o.result(), 'U');
    EXPECT_EQ(o.folder(), (h.dir() / "UPLOAD").string());
    // The name field is compared whole: 11 characters of name, a NUL, then 8 blanks make 20.
    // Blanks left out or NULs in their place would pass a check through name(), which stops at the
    // first NUL.
    EXPECT_EQ(o.call.substr(verifyrec::kFileName.offset, 20), std::string("VELCASE.TRN\0        ", 20));
    const auto in = records(1, "header date=20100315\nA date=20100315 *2\nB date=20100315\ntrailer count=5");
    const auto out = lines_of(read(h.dir() / "UPLOAD" / "VELCASE.TRN"));
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The marker fills 445 to 450, the end of the 450 characters; the 444 before it must come
        // through unchanged, trailer count included, since no header was inserted.
        EXPECT_EQ(out[i].substr(0, 444), in[i].substr(0, 444)) << "record " << i;
        EXPECT_EQ(field(out[i], 445, 6), marker()) << "record " << i;
    }
    EXPECT_EQ(o.summary,
              "  (     2 Demographic records submitted to VEL on 03/15/2010)\r\n"
              "  (     1 Guardian records submitted to VEL on 03/15/2010)\r\n");
    // An entry is 17 characters: the date in 10, the tag letter in 1 and the count in 6 digits.
    // The header and trailer add to no count.
    EXPECT_EQ(o.count_table(), (std::vector<std::string>{"03/15/2010A000002", "03/15/2010B000001"}));
    EXPECT_TRUE(o.errors().empty());
}

// The input has three records and its trailer says 3. The inserted header makes four, so the
// trailer is raised to 4 while it is copied; the count check then reads the record as written and
// finds 4 against 4 records. Without the raise the pass would end in 'E'.
TEST(Rewrite, MissingHeaderIsInsertedAndTrailerRaised) {
    Harness h;
    // The trailer counts its own records only: details and itself.
    h.write("CASE.DAT", file(1, "A date=20100315 @1=123456789 @12=XY @440=QRSTU\nM date=20100315\ntrailer count=3"));
    const Outcome o = h.run('1', 1, "CASE.DAT");
    EXPECT_EQ(o.result(), 'U');
    EXPECT_TRUE(o.errors().empty());
    const auto out = lines_of(read(h.dir() / "UPLOAD" / "VELCASE.TRN"));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(field(out[0], 23, 1), "H");
    // The count of a type 1 trailer stands in positions 24 to 31, padded with zeros to 8 digits.
    EXPECT_EQ(field(out[3], 24, 8), "00000004");
    EXPECT_EQ(field(out[3], 445, 6), marker());
}

struct HeaderCase {
    // Keeps the parameter that gtest prints down to the type number instead of a dump of the
    // object's bytes.
    friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.type; }
    int type;
    std::string first;                                         // description of the first (detail) record
    std::vector<std::tuple<std::size_t, std::string>> fields;  // position, expected text
};

class GeneratedHeader : public ::testing::TestWithParam<HeaderCase> {};

// Sends one detail and a trailer through a pass before an upload and takes the generated header
// from the first output line. The listed fields are checked and then blanked in a copy, so
// whatever is left over in the copy is a character the header should not carry.
TEST_P(GeneratedHeader, CarriesIdentityAndPartsOfTheFirstRecord) {
    const HeaderCase& c = GetParam();
    Harness h;
    // The detail and the trailer make a count of 2; with the generated header the output holds
    // three records.
    h.write("IN.DAT", file(c.type, c.first + "\ntrailer count=2"));
    const Outcome o = h.run('1', c.type, "IN.DAT");
    ASSERT_EQ(o.result(), 'U') << (o.errors().empty() ? "" : o.errors()[0]);
    const auto out = lines_of(read(fs::path(o.folder()) / o.name()));
    ASSERT_EQ(out.size(), 3u);
    const std::string& header = out[0];
    // Type 2 is written at 450 + 75 = 525 characters, type 1 at its own 450, and types 3 to 5 at
    // 400.
    EXPECT_EQ(header.size(), c.type == 2 ? 525u : c.type == 1 ? 450u : 400u);
    std::string expected_blank = header;
    for (const auto& [position, text] : c.fields) {
        EXPECT_EQ(field(header, position, text.size()), text) << "position " << position;
        // Replaces the field by as many blanks, so the length stays and the later positions still
        // hold.
        expected_blank.replace(position - 1, text.size(), std::string(text.size(), ' '));
    }
    // Every position not listed is blank.
    EXPECT_EQ(expected_blank, std::string(header.size(), ' '));
}

// These must match what configuration() puts in the record. The e-mail fields are 40 wide, blanks
// included, which is why the next field starts 40 further on: 93 and 133 in types 3 to 5, 79 and
// 119 in type 1.
const std::string kId = "PR012345";
const std::string kTxn = "000000042";
const std::string kPrimary = "office@provider.example                 ";
const std::string kSecondary = "backup@provider.example                 ";

// FFS PROV, BILL and INCOME build their header alike from the same first
// record; they differ in what position 1 keeps and which letter goes to 382.
HeaderCase ffs_header(int type, std::string at1, std::string at382) {
    // The first record carries three different letters, p at 363, b at 364 and i at 297, so a
    // header that takes its letter from the wrong position is told apart. Those source positions
    // are not in the list, so they must be blank in the header itself.
    return HeaderCase{type,
                      "detail @1=ABCDEFGHI @363=p @364=b @297=i",
                      {{1, std::move(at1)},
                       {24, "HEADER"},
                       {76, kId},
                       {84, kTxn},
                       {93, kPrimary},
                       {133, kSecondary},
                       {373, marker()},
                       {382, std::move(at382)}}};
}

// In types 1 and 2 the header keeps positions 1 to 9, 12 to 13 and 440 to 444 of the first record.
// Type 1 also puts "jk" at 10, which is not listed and so must not reach the header. Position 23
// gets H in type 1 but A in type 2, in place of the detail's own letter.
INSTANTIATE_TEST_SUITE_P(
    Types, GeneratedHeader,
    ::testing::Values(HeaderCase{1,
                                 "A @1=ABCDEFGHI @10=jk @12=LM @440=NOPQR",
                                 {{1, "ABCDEFGHI"},
                                  {12, "LM"},
                                  {23, "H"},
                                  {62, kId},
                                  {70, kTxn},
                                  {79, kPrimary},
                                  {119, kSecondary},
                                  {440, "NOPQR"},
                                  {445, marker()}}},
                      HeaderCase{2,
                                 "S @1=ABCDEFGHI @12=LM @440=NOPQR",
                                 {{1, "ABCDEFGHI"},
                                  {12, "LM"},
                                  {23, "A"},
                                  {74, kId},
                                  {82, kTxn},
                                  {91, kPrimary},
                                  {131, kSecondary},
                                  {440, "NOPQR"},
                                  {445, marker()}}},
                      ffs_header(3, "ABCDEFGHI", "p"), ffs_header(4, "ABCDEFGHI", "b"),
                      // Type 5: position 9 keeps the low four bits of the first record's ('I' is 0x49).
                      ffs_header(5, "ABCDEFGH9", "i")),
    [](const auto& p) { return "type" + std::to_string(p.param.type); });

// The 75 characters of padding come after the marker, which ends at 450, so records with their
// marker still match the input layout up to there. Header, detail and trailer are all widened.
TEST(Rewrite, ServRecordsAreWrittenAt525) {
    Harness h;
    h.write("SERV.DAT", file(2, "header\nS date=20100315\ntrailer count=3"));
    const Outcome o = h.run('1', 2, "SERV.DAT");
    EXPECT_EQ(o.result(), 'U');
    const auto out = lines_of(read(h.dir() / "UPLOAD" / "VELSERV.TRN"));
    ASSERT_EQ(out.size(), 3u);
    for (const auto& r : out) {
        EXPECT_EQ(r.size(), 525u);
        EXPECT_EQ(r.substr(450), std::string(75, ' '));
    }
}

TEST(Rewrite, LongFileWithMixedLineEndsIsWrittenWhole) {
    // More than one read buffer of records, CR LF and bare LF lines and a
    // short line mixed, so that records changed in place and records built
    // anew alternate across refills.
    Harness h;
    // The count is 1 + 1500 + 1500 + 1 = 3002. The file brings its own header, so input and output
    // records pair up by index.
    const auto in =
        records(1, "header\nA date=20100315 @100=a *1500\nB date=20100315 @100=b *1500\ntrailer count=3002");
    std::string content;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Record 7 loses its last 150 characters and ends in CR LF, since 7 % 3 is 1; records 0,
        // 3, 6 and so on end in a bare LF.
        const std::string r = i == 7 ? in[i].substr(0, 300) : in[i];
        content += r + (i % 3 == 0 ? "\n" : "\r\n");
    }
    h.write("CASE.DAT", content);
    const Outcome o = h.run('1', 1, "CASE.DAT");
    ASSERT_EQ(o.result(), 'U');
    const auto out = lines_of(read(h.dir() / "UPLOAD" / "VELCASE.TRN"));
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A short line is filled with blanks to 450 before the marker goes in, so its 300
        // characters are followed by 144 blanks and the marker.
        std::string expected = i == 7 ? in[i].substr(0, 300) + std::string(150, ' ') : in[i];
        expected.replace(444, 6, marker());
        ASSERT_EQ(out[i], expected) << "record " << i;
    }
}

TEST(Rewrite, WholeLinesAndRebuiltLinesMakeTheSameFile) {
    // The same records as CR LF lines (changed where they were read) and as
    // bare LF lines (built anew one by one) must give the same file, over
    // more than one read buffer, whose ends split records.
    for (const int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        Harness h;
        const char* detail = type == 1 ? "A" : type == 2 ? "S" : "detail";
        auto in = records(type, std::string(detail) + " date=20100315 *2900\ntrailer count=2901");
        // Writes the record's index into positions 100 to 105 of each detail, so a lost, doubled
        // or swapped line changes the file. The trailer is left out, as its tag and count must
        // stay as they are.
        for (std::size_t i = 0; i + 1 < in.size(); ++i) in[i].replace(99, 6, digits_text(i, 6));
        std::string crlf, lf;
        for (const auto& r : in) {
            crlf += r + "\r\n";
            lf += r + "\n";
        }
        h.write("CRLF.DAT", crlf);
        h.write("LF.DAT", lf);
        const Outcome whole = h.run('1', type, "CRLF.DAT");
        // Read before the second run, because both runs write the same output name and the second
        // one replaces the file.
        const std::string whole_file = read(h.dir() / "UPLOAD" / whole.name());
        const Outcome rebuilt = h.run('1', type, "LF.DAT");
        ASSERT_EQ(whole.result(), 'U');
        ASSERT_EQ(rebuilt.result(), 'U');
        EXPECT_EQ(whole_file, read(h.dir() / "UPLOAD" / rebuilt.name()));
        // The input has 2901 records and gains a header. Type 1 gives 2902 * (450 + 2) = 1,311,704
        // bytes; type 2 gives 2902 * (450 + 75 + 2) = 1,529,354.
        EXPECT_EQ(whole_file.size(), (in.size() + 1) * (in[0].size() + (type == 2 ? 75 : 0) + 2));
        EXPECT_EQ(whole.summary, rebuilt.summary);
        EXPECT_EQ(whole.count_table(), rebuilt.count_table());
    }
}

// The first record decides: it is a header that holds the marker, so no output is opened, the
// result stays blank and the engine keeps its own file name. The counts are still made and the
// trailer is still checked.
TEST(Rewrite, FileAlreadyMarkedIsOnlyCounted) {
    Harness h;
    h.write("CASE.DAT", file(1, "header marker\nA date=20100315 marker\ntrailer count=3 marker"));
    const Outcome ok = h.run('1', 1, "CASE.DAT");
    EXPECT_EQ(ok.result(), ' ');
    EXPECT_FALSE(fs::exists(h.dir() / "UPLOAD" / "VELCASE.TRN"));
    EXPECT_EQ(ok.count_table(), (std::vector<std::string>{"03/15/2010A000001"}));

    h.write("CASE.DAT", file(1, "header marker\nA date=20100315 marker\ntrailer count=7 marker"));
    // The file holds 3 records against a count of 7. Before an upload a mismatch is shown to the
    // user, so the script needs a step that answers the panel.
    const Outcome bad = h.run('1', 1, "CASE.DAT", {error_ok()});
    EXPECT_EQ(bad.result(), 'E');
    // A count mismatch does not go through stop(), so its message carries no "Return Code" line.
    EXPECT_EQ(
        bad.errors(),
        (std::vector<std::string>{"CASE record count in trailer does not equal \r\nthe number of records written!"}));
}

// Trailer counts run on through the file: 1 + 2 + 1 = 4 for the first batch, then 4 + 1 + 1 + 1 =
// 7. A pass that rewrites keeps the date key it took first, while verify_loop blanks it after each
// trailer; hence 03/01 on the second line although its detail says 03/02.
TEST(Rewrite, BatchesAreReportedWithTheFirstDateKey) {
    Harness h;
    h.write("PROV.DAT", file(3,
                             "header\ndetail date=20100301 *2\ntrailer count=4\n"
                             "header\ndetail date=20100302\ntrailer count=7"));
    const Outcome o = h.run('1', 3, "PROV.DAT");
    EXPECT_EQ(o.result(), 'U');
    EXPECT_EQ(o.summary,
              "  (      2 data records submitted to VEL on 03/01/2010)\r\n"
              "  (      1 data records submitted to VEL on 03/01/2010)\r\n");
}

// The trailer says 9 for 3 records. The pass names the rewritten file first, then end_of_pass
// turns the result into 'E', so put_in_place is skipped and close_all abandons the staged file.
TEST(Rewrite, FailedPassLeavesTheOldOutputAndNoTemporaryFile) {
    Harness h;
    fs::create_directory(h.dir() / "UPLOAD");
    h.write("UPLOAD/VELCASE.TRN", "previous\r\n");
    h.write("CASE.DAT", file(1, "header\nA date=20100315\ntrailer count=9"));
    const Outcome o = h.run('1', 1, "CASE.DAT", {error_ok()});
    EXPECT_EQ(o.result(), 'E');
    EXPECT_EQ(read(h.dir() / "UPLOAD" / "VELCASE.TRN"), "previous\r\n");
    // One entry in the folder means the old file and no staged copy beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(h.dir() / "UPLOAD"), {}), 1);
}

// Found when the output is opened, so the call adds no lines and no entries
// for a file that is not put in place.
TEST(Rewrite, OutputThatCannotBeReplacedIsAWritingErrorWithNothingReported) {
    const struct {
        const char* what;
        bool folder;
        std::string_view status;
    } cases[] = {{"folder", true, "30"}, {"read-only file", false, "37"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        const fs::path target = h.dir() / "UPLOAD" / "VELPROV.TRN";
        // In the first case the output name itself is a folder; in the second just UPLOAD is made,
        // so that a file can be put there.
        fs::create_directories(c.folder ? target : target.parent_path());
        if (!c.folder) {
            h.write("UPLOAD/VELPROV.TRN", "previous\r\n");
            fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        h.write("PROV.DAT", file(3, "header\ndetail date=20100315\ntrailer count=3"));
        // The text given here is what the summary holds before the call. It must come back
        // unchanged, which shows that no line was added after its first NUL.
        const Outcome o = h.run('1', 3, "PROV.DAT", {error_ok()}, "Verifying - PROV.DAT\r\n");
        EXPECT_EQ(o.result(), 'E');
        EXPECT_EQ(o.errors(), std::vector<std::string>{"VERIFICATION ERROR: Writing FFS PROV Output file\r\n\r\n"
                                                       "Return Code: " +
                                                       std::string(c.status)});
        EXPECT_EQ(o.summary, "Verifying - PROV.DAT\r\n");
        EXPECT_TRUE(o.count_table().empty());
        if (!c.folder) {
            EXPECT_EQ(read(target), "previous\r\n");
        }
        // The target, folder or file, is the one entry left; a leftover staged file would make
        // two.
        EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), {}), 1);
    }
}

TEST(Rewrite, InputNamedLikeTheOutputIsReadWhole) {
    // The engine may hand back a file FILEAUD wrote before; staging the new
    // file keeps its input intact while it is read.
    Harness h;
    fs::create_directory(h.dir() / "UPLOAD");
    h.write("UPLOAD/VELBILL.TRN", file(4, "detail date=20100315 *30\ntrailer count=31"));
    // The call record is built by hand because run() looks in dir(), and this input lies in
    // UPLOAD, where the output goes too.
    const std::string call = call_record('1', 4, (h.dir() / "UPLOAD").string(), "VELBILL.TRN",
                                         fs::file_size(h.dir() / "UPLOAD" / "VELBILL.TRN"));
    const Outcome o = h.run_record(call);
    EXPECT_EQ(o.result(), 'U');
    // 31 input records and the inserted header. Fewer would mean that the output had overwritten
    // the input while it was being read.
    EXPECT_EQ(lines_of(read(h.dir() / "UPLOAD" / "VELBILL.TRN")).size(), 32u);
}

// Headers of FFS BILL and FFS INCOME stand where their generated header puts
// them, so a rewritten file verifies to the same counts again.
TEST(Rewrite, RewrittenBillAndIncomeFilesCountTheSameAgain) {
    for (int type : {4, 5}) {
        SCOPED_TRACE(type);
        Harness h;
        // Three details and the trailer; the first pass inserts a header and raises the count to
        // 5.
        h.write("IN.DAT", file(type, "detail date=20100315 *3\ntrailer count=4"));
        const Outcome first = h.run('1', type, "IN.DAT");
        ASSERT_EQ(first.result(), 'U');
        const fs::path out = fs::path(first.folder()) / first.name();
        // Copied under another name so that the later calls read a file that no pass writes to.
        fs::copy_file(out, h.dir() / "AGAIN.DAT");
        // In mode '1' the header already holds the marker and the file is just counted; in mode
        // '2' it goes through verify_loop. If the header were not recognised it would count as a
        // fourth detail.
        for (char mode : {'1', '2'}) {
            const Outcome again = h.run(mode, type, "AGAIN.DAT");
            EXPECT_NE(again.result(), 'E');
            EXPECT_EQ(again.summary, first.summary);
            EXPECT_EQ(again.count_table(), first.count_table());
        }
    }
}

// An FFS BILL or FFS INCOME file whose own header carries "HEADER " in 46-52
// is a file with a header: it gets no second one, its trailer stays, and the
// header is not counted as a detail.
TEST(Rewrite, BillAndIncomeHeaderIn46To52IsAHeader) {
    // The underscore stands for a blank, so the seven characters "HEADER " fill 46 to 52. The
    // record is otherwise a plain detail with a date, so this tag alone makes it a header.
    const std::string_view description = "detail @46=HEADER_ date=20100315\ndetail date=20100315 *2\ntrailer count=4";
    for (int type : {4, 5}) {
        for (char mode : {'1', '2'}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " mode " << mode);
            Harness h;
            h.write("IN.DAT", file(type, description));
            const Outcome o = h.run(mode, type, "IN.DAT");
            // The header has no marker, so mode '1' still copies the file to put it in, without
            // inserting anything.
            EXPECT_EQ(o.result(), mode == '1' ? 'U' : ' ');
            EXPECT_EQ(o.summary, "  (      2 data records submitted to VEL on 03/15/2010)\r\n");
            EXPECT_EQ(o.count_table(), std::vector<std::string>{"03/15/2010 000002"});
            if (mode != '1') continue;
            const auto in = records(type, description);
            const auto out = lines_of(read(fs::path(o.folder()) / o.name()));
            ASSERT_EQ(out.size(), in.size());
            // Compared up to 60 because the marker goes in further on; a generated header in front
            // would already differ here.
            EXPECT_EQ(out[0].substr(0, 60), in[0].substr(0, 60));  // the file's own header first
            EXPECT_EQ(field(out[3], 53, 7), "0000004");            // not raised
        }
    }
}

// ---- verify only ------------------------------------------------------------

TEST(VerifyOnly, DateChangeStartsANewGroup) {
    Harness h;
    // The third detail is first counted with the open group, then group_by_date sees the new date,
    // takes it out again, reports 2 and counts it in the next group. The trailer reports that
    // group with 1.
    h.write("PROV.DAT", file(3, "detail date=20100301 *2\ndetail date=20100302\ntrailer count=4"));
    const Outcome o = h.run('2', 3, "PROV.DAT");
    EXPECT_EQ(o.result(), ' ');
    EXPECT_EQ(o.summary,
              "  (      2 data records submitted to VEL on 03/01/2010)\r\n"
              "  (      1 data records submitted to VEL on 03/02/2010)\r\n");
    EXPECT_EQ(o.count_table(), (std::vector<std::string>{"03/01/2010 000002", "03/02/2010 000001"}));
    EXPECT_FALSE(fs::exists(h.dir() / "UPLOAD" / "VELPROV.TRN"));
}

TEST(VerifyOnly, DateGroupsSplitClassCountsToo) {
    Harness h;
    // The first trailer counts 1 + 1 + 1 + 2 + 1 = 6 and the second 6 + 2 = 8. After a trailer the
    // date key is blank again, so the A of 03/03 opens its group without first reporting an empty
    // one.
    h.write("CASE.DAT", file(1,
                             "header date=20100301\nA date=20100301\nB date=20100301\n"
                             "A date=20100302 *2\ntrailer count=6\nA date=20100303\ntrailer count=8"));
    const Outcome o = h.run('2', 1, "CASE.DAT");
    EXPECT_EQ(o.result(), ' ');
    EXPECT_EQ(o.count_table(), (std::vector<std::string>{"03/01/2010A000001", "03/01/2010B000001", "03/02/2010A000002",
                                                         "03/03/2010A000001"}));
}

TEST(VerifyOnly, ServMedicaidBillingDependsOnPosition47) {
    Harness h;
    // S and D each come once with D and once with X in position 47, so the tag letter alone cannot
    // decide the class. With Q there are five details, split 3 and 2; header and trailer bring the
    // count to 7.
    h.write("SERV.DAT", file(2,
                             "header\nS p47=D date=20100315\nS p47=X date=20100315\nD p47=X date=20100315\n"
                             "D p47=D date=20100315\nQ date=20100315\ntrailer count=7"));
    const Outcome o = h.run('2', 2, "SERV.DAT");
    EXPECT_EQ(o.result(), ' ');
    EXPECT_EQ(o.count_table(), (std::vector<std::string>{"03/15/2010S000003", "03/15/2010M000002"}));
    EXPECT_EQ(o.summary,
              "  (     3 Service Reporting records submitted to VEL on 03/15/2010)\r\n"
              "  (     2 Medicaid Billing records submitted to VEL on 03/15/2010)\r\n");
}

// The trailer is right when it is read, but the detail after it makes five records against 4. In
// mode '2' the mismatch shows no panel, so no step is scripted.
TEST(VerifyOnly, MismatchAfterDownloadIsSilentAndTablesTheOpenGroup) {
    Harness h;
    h.write("INC.DAT", file(5, "header\ndetail date=20100315 *2\ntrailer count=4\ndetail date=20100316"));
    const Outcome o = h.run('2', 5, "INC.DAT");
    EXPECT_EQ(o.result(), 'E');
    EXPECT_TRUE(o.errors().empty());
    // No trailer closes the group of 03/16. The result is already 'E' when run() calls close_all,
    // and that is what adds the entry for the open group.
    EXPECT_EQ(o.count_table(), (std::vector<std::string>{"03/15/2010 000002", "03/16/2010 000001"}));
}

TEST(VerifyOnly, ProductFolderNeverRewritesNorAsks) {
    // The current directory contains "/PLX/PLXW", which skips the folders and the identity check
    // and turns a mode '1' call into a plain verification.
    Harness h("PLX/PLXW/RUN");
    config::Record cfg = configuration();
    set_text(field_span(cfg, config::kProviderId), "");  // would ask anywhere else
    h.write_configuration(cfg);
    h.write("CASE.DAT", file(1, "A date=20100315\ntrailer count=2"));
    const Outcome o = h.run('1', 1, "CASE.DAT");
    EXPECT_EQ(o.result(), ' ');
    EXPECT_FALSE(o.showed("FTPIDSET"));
    EXPECT_FALSE(fs::exists(h.dir() / "UPLOAD"));
    EXPECT_FALSE(fs::exists(h.dir() / "DOWNLOAD"));
    // The call record still names the input's folder, so the engine goes on with the file it
    // already had.
    EXPECT_EQ(o.folder(), h.dir().string());
    ASSERT_FALSE(o.progress().empty());
    EXPECT_EQ(o.progress().back().line2, "Verifying: Processing record -       2");
}

// ---- progress ---------------------------------------------------------------

TEST(Progress, GaugeAndLinesEveryTenthRecord) {
    Harness h;
    h.write("CASE.DAT", file(1, "header\nA date=20100315 *28\ntrailer count=30"));
    // 30 records of 452 bytes: the size divided by 450 expects 30 (30.13).
    const Outcome o = h.run('1', 1, "CASE.DAT");
    const auto p = o.progress();
    // Refreshes come at records 10, 20 and 30, and the end of the pass adds one more. The gauge is
    // the share of 30 expected records, rounded: 33, 67, 100, 100.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].gauge, "033");
    EXPECT_EQ(p[1].gauge, "067");
    EXPECT_EQ(p[2].gauge, "100");
    EXPECT_EQ(p[3].gauge, "100");
    // The description is used up to its first NUL, its blanks included.
    EXPECT_EQ(p[0].line1, "Verifying Record count of Case" + std::string(26, ' ') + " file...");
    EXPECT_EQ(p[0].line2, "Verifying and Re-Writing: Processing record -      10");
    const auto shows = o.panels;
    const auto it = std::find_if(shows.begin(), shows.end(), [](const auto& e) { return e.panel == "TRANSDLG"; });
    EXPECT_EQ(it->function, 1);
}

TEST(Progress, LargeFileRefreshesAboutAThousandTimes) {
    Harness h;
    // 25,000 records: every 30th record refreshes (25 rounded up to tens).
    h.write("PROV.DAT", file(3, "header\ndetail date=20100315 *24998\ntrailer count=25000"));
    const Outcome o = h.run('2', 3, "PROV.DAT");
    EXPECT_EQ(o.result(), ' ');
    const auto p = o.progress();
    // 25000 / 30 is 833, the last of them at record 24,990; the closing refresh at 25,000 is the
    // one added.
    ASSERT_EQ(p.size(), 25000u / 30 + 1);
    EXPECT_EQ(p[0].line2, "Verifying: Processing record -      30");
    EXPECT_EQ(p[1].line2, "Verifying: Processing record -      60");
    EXPECT_EQ(p.back().line2, "Verifying: Processing record -  25,000");
    EXPECT_EQ(p.back().gauge, "100");
}

TEST(Progress, SizeBeyondFourGigabytesIsTakenWhole) {
    Harness h;
    h.write("CASE.DAT", file(1, "header\nA date=20100315 *18\ntrailer count=20"));
    // The size the engine found, as an 8-byte number: 4 GiB + 4500 bytes,
    // which cut to 32 bits would expect 10 records and fill the gauge at once.
    const Outcome small = h.run_record(call_record('2', 1, h.dir().string(), "CASE.DAT", 4500));
    ASSERT_EQ(small.progress().size(), 3u);
    EXPECT_EQ(small.progress()[0].gauge, "100");
    // The whole size expects about 9.5 million records, so the 20 in the file never reach a
    // refresh of the running pass. The closing one shows 100 whatever was expected.
    const Outcome big = h.run_record(call_record('2', 1, h.dir().string(), "CASE.DAT", (4ull << 30) + 4500));
    EXPECT_EQ(big.result(), ' ');
    ASSERT_EQ(big.progress().size(), 1u);  // a refresh every 9,550 records: only the last
    EXPECT_EQ(big.progress()[0].gauge, "100");
}

TEST(Progress, PassEndsWithATwoSecondPauseOnTheClock) {
    Harness h;
    h.write("CASE.DAT", file(1, "header\ntrailer count=2"));
    const auto before = velos::clock_seconds();
    (void)h.run('2', 1, "CASE.DAT");
    // The clock is the harness's fake one, so the difference is exact: a second pause elsewhere in
    // the call would show up here too.
    EXPECT_EQ(velos::clock_seconds() - before, 2);
}

// ---- FFS VOUCHER --------------------------------------------------------------

TEST(Voucher, CountsAgainstItsTrailerOnlyAfterADownload) {
    // The voucher pass compares the last trailer with the records read, here 4 + 1 = 5, and keeps
    // no date groups, so a good file leaves neither entries nor summary lines.
    Harness h;
    h.write("V.DAT", file(6, "detail *4\ntrailer count=5"));
    const Outcome ok = h.run('2', 6, "V.DAT");
    EXPECT_EQ(ok.result(), ' ');
    EXPECT_TRUE(ok.count_table().empty());
    EXPECT_EQ(ok.summary, "");

    h.write("V.DAT", file(6, "detail *4\ntrailer count=4"));
    const Outcome bad = h.run('2', 6, "V.DAT");
    EXPECT_EQ(bad.result(), 'E');
    EXPECT_TRUE(bad.errors().empty());
    // The close tables the unset group: blank letter, no records, NUL date.
    EXPECT_EQ(bad.count_table(), (std::vector<std::string>{std::string("\0\0/\0\0/\0\0\0\0 000000", 17)}));

    // Before an upload a voucher call reads nothing.
    const Outcome upload = h.run('1', 6, "NO-SUCH-FILE");
    EXPECT_EQ(upload.result(), ' ');
    EXPECT_TRUE(upload.progress().empty());
}

// The voucher pass works out no expected record count from the file size, unlike the other types,
// so the gauge reads 100 at records 10 and 20 and at the end.
TEST(Voucher, GaugeShowsFullFromTheFirstReport) {
    Harness h;
    h.write("V.DAT", file(6, "detail *19\ntrailer count=20"));
    const Outcome o = h.run('2', 6, "V.DAT");
    ASSERT_EQ(o.progress().size(), 3u);
    for (const auto& p : o.progress()) EXPECT_EQ(p.gauge, "100");
}

// ---- bad input ----------------------------------------------------------------

struct BadInput {
    friend void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }
    const char* name;
    int type;
    // A case with a wrong trailer count needs mode '1'. In mode '2' a mismatch shows no panel, and
    // the scripted Ok would be left unused. Errors that stop the pass are shown in both modes.
    char mode;
    std::string content;
    std::string message;
    std::string reason = {};
};

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, EndWithTheirMessageAndNoOutput) {
    const BadInput& c = GetParam();
    Harness h;
    h.write("IN.DAT", c.content);
    const Outcome o = h.run(c.mode, c.type, "IN.DAT", {error_ok()});
    EXPECT_EQ(o.result(), 'E');
    EXPECT_EQ(o.errors(), std::vector<std::string>{c.message});
    // The panel names the file and says why, with the numbers the engine gets too.
    EXPECT_EQ(o.reason, c.reason);
    EXPECT_EQ(o.error_details(),
              std::vector<std::string>{"File: " + (h.dir() / "IN.DAT").string() + "\r\n" + c.reason});
    EXPECT_FALSE(fs::exists(h.dir() / "UPLOAD" / "VELCASE.TRN"));
    // Start-up makes UPLOAD in both modes, so the folder can be listed; it must be empty, without
    // even a staged file.
    EXPECT_EQ(std::distance(fs::directory_iterator(h.dir() / "UPLOAD"), {}), 0);
}

// The 37 steps through all 256 byte values, so line feeds turn up at 194, 450 and so on, 256
// apart. Eight of them lie below 2000, the last at 1986, which leaves 13 bytes without a line end:
// the short record 9 that the expected reason names.
std::string binary() {
    std::string b;
    for (int i = 0; i < 2000; ++i) b += static_cast<char>((i * 37) % 256);
    return b;
}

const std::string kReadCase = "VERIFICATION ERROR: Reading Case Input file \r\n\r\nReturn Code: 30";
const std::string kCaseCount = "CASE record count in trailer does not equal \r\nthe number of records written!";

// The numbers are those of the data file. A file of one detail gets a header inserted, yet its
// reason speaks of 1 record. The cut file has 3 * 452 - 100 = 1256 bytes; two whole lines take
// 904, which leaves 352 of record 3. An X with digits in 24 to 31 is a detail, not a trailer. The
// count "00000O3" holds a letter O and is one character short of its field, so the reason shows a
// blank after it.
INSTANTIATE_TEST_SUITE_P(
    Files, BadInputs,
    ::testing::Values(
        BadInput{"binary", 1, '1', binary(), kReadCase,
                 "Record length check failed: record 9 holds only 13 of the 450 characters of a Case record and has no "
                 "line end: the file is cut short; the pass stopped at record 9."},
        BadInput{"empty", 1, '1', "", "VERIFICATION ERROR: EOF upon Opening Case Input file\r\n\r\nReturn Code: 10",
                 "The file holds no records."},
        BadInput{"empty_voucher", 6, '2', "",
                 "VERIFICATION ERROR: EOF upon Opening FFS VOUCHER Input file\r\n\r\nReturn Code: 10",
                 "The file holds no records."},
        BadInput{"wrong_trailer_count", 1, '1', file(1, "header\nA date=20100315 *2\ntrailer count=5"), kCaseCount,
                 "Trailer count check failed: the trailer (record 4) counts 5 records, the file holds 4; the pass ran "
                 "to the last record, record 4."},
        BadInput{"trailer_of_wrong_record_type", 1, '1', file(1, "header\nA date=20100315 *2\nX @24=00000004"),
                 kCaseCount,
                 "Trailer count check failed: no trailer record (a Case trailer has \"T\" in position 23) among the "
                 "file's 4 records; the pass ran to the last record, record 4."},
        BadInput{"no_trailer", 1, '1', file(1, "header\nA date=20100315 *3"), kCaseCount,
                 "Trailer count check failed: no trailer record (a Case trailer has \"T\" in position 23) among the "
                 "file's 4 records; the pass ran to the last record, record 4."},
        BadInput{"only_one_record", 1, '1', file(1, "A date=20100315"), kCaseCount,
                 "Trailer count check failed: no trailer record (a Case trailer has \"T\" in position 23) among the "
                 "file's 1 record; the pass ran to the last record, record 1."},
        BadInput{"truncated_last_record", 1, '1', file(1, "header\nA\ntrailer count=3").substr(0, 3 * 452 - 100),
                 kReadCase,
                 "Record length check failed: record 3 holds only 352 of the 450 characters of a Case record and has "
                 "no line end: the file is cut short; the pass stopped at record 3."},
        BadInput{"line_too_long", 1, '1', file(1, "header") + std::string(451, 'A') + "\r\n", kReadCase,
                 "Record length check failed: record 2 is longer than the 450 characters of a Case record; the pass "
                 "stopped at record 2."},
        BadInput{"count_not_digits", 1, '1', file(1, "header\nA\ntrailer count=00000O3"), kReadCase,
                 "Trailer check failed: the trailer (record 3) holds \"00000O3 \" where its record count belongs "
                 "(positions 24-31); the pass stopped at record 3."},
        BadInput{"count_blank", 3, '2', file(3, "header\ntrailer"),
                 "VERIFICATION ERROR: Reading FFS PROV Input file\r\n\r\nReturn Code: 30",
                 "Trailer check failed: the trailer (record 2) holds \"       \" where its record count belongs "
                 "(positions 31-37); the pass stopped at record 2."},
        BadInput{"voucher_count_not_digits", 6, '2', file(6, "trailer count=1X"),
                 "VERIFICATION ERROR: Reading FFS VOUCHER Input file\r\n\r\nReturn Code: 30",
                 "Trailer check failed: the trailer (record 1) holds \"1X     \" where its record count belongs "
                 "(positions 23-29); the pass stopped at record 1."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BadInput, InterruptedGroupGetsNoEntryButEarlierLinesStay) {
    Harness h;
    // Four whole lines and 50 characters of the fifth. The reading error strikes after the A of
    // 03/16 was counted but before anything reported its group.
    h.write("CASE.DAT",
            file(1, "header\nA date=20100315\ntrailer count=3\nA date=20100316\nA len=100").substr(0, 4 * 452 + 50));
    const Outcome o = h.run('2', 1, "CASE.DAT", {error_ok()});
    EXPECT_EQ(o.result(), 'E');
    EXPECT_EQ(o.summary, "  (     1 Demographic records submitted to VEL on 03/15/2010)\r\n");
    // fail() closes before it sets the result to 'E', and close_all adds entries for an open group
    // just when the result is already 'E'. That order keeps the 03/16 group out of the table.
    EXPECT_EQ(o.count_table(), (std::vector<std::string>{"03/15/2010A000001"}));
}

TEST(BadInput, MissingFileIsAnOpeningError) {
    Harness h;
    // The size is made up, as there is no file to measure.
    const Outcome o = h.run_record(call_record('1', 5, h.dir().string(), "NONE.DAT", 400), {error_ok()});
    EXPECT_EQ(o.result(), 'E');
    EXPECT_EQ(o.errors(),
              std::vector<std::string>{"VERIFICATION ERROR: Opening FFS INCOME Inputfile\r\n\r\nReturn Code: 35"});
}

TEST(BadInput, SparseFileBeyondFourGigabytes) {
    Harness h;
    const auto path = h.write("BIG.DAT", file(3, "header\ndetail date=20100315"));
    // The two written records take 804 bytes and the rest reads as NULs. The third record
    // therefore runs past 400 characters without a line end, and the pass stops there instead of
    // reading through four gigabytes.
    fs::resize_file(path, (4ull << 30) + 400);  // a hole of NULs, no line ends
    const Outcome o = h.run('2', 3, "BIG.DAT", {error_ok()});
    EXPECT_EQ(o.result(), 'E');
    EXPECT_EQ(o.errors(),
              std::vector<std::string>{"VERIFICATION ERROR: Reading FFS PROV Input file\r\n\r\nReturn Code: 30"});
}

// Runs `body` in a child without root's right to ignore permissions, so a
// read-only folder refuses it as it refuses an office user.
int in_unprivileged_child(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: once the user ID is given up, the process may no longer change its
        // group. Status 90 tells a failed drop apart from the results of the body.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 99 stands for a child that ended by a signal. The body's own results should stay below 90 so
    // that they are not mistaken for either.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(BadInput, ReadOnlyUploadFolderIsAWritingError) {
    Harness h;
    h.write("CASE.DAT", file(1, "header\nA date=20100315\ntrailer count=3"));
    fs::create_directory(h.dir() / "UPLOAD");
    // The temporary folder and the data file are opened to everyone, since the child may run as
    // another user and has to reach and read them.
    fs::permissions(h.dir(), fs::perms::all);
    fs::permissions(h.dir() / "CASE.DAT", fs::perms::all);
    // Reading and searching stay allowed, so start-up accepts UPLOAD, and the call gets as far as
    // creating the output file before it is refused.
    fs::permissions(h.dir() / "UPLOAD", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // An expectation that fails in the child would not reach the parent's test, so the body
    // returns a different number for each check that fails.
    const int rc = in_unprivileged_child([&] {
        Harness* hp = &h;
        const Outcome o = hp->run('1', 1, "CASE.DAT", {error_ok()});
        if (o.result() != 'E') return 1;
        if (o.errors() !=
            std::vector<std::string>{"VERIFICATION ERROR: Writing Case Output file\r\n\r\nReturn Code: 37"})
            return 2;
        return fs::exists(h.dir() / "UPLOAD" / "VELCASE.TRN") ? 3 : 0;
    });
    EXPECT_EQ(rc, 0);
}

// ---- start-up -------------------------------------------------------------------

TEST(StartUp, UploadFolderThatCannotBeMadeStopsBeforeAnyFile) {
    Harness h;
    // A file of that name keeps the folder from being made, and the search check afterwards fails.
    // The data file itself is sound, so the folder is the one cause of the error.
    h.write("UPLOAD", "a file where the folder should be");
    h.write("CASE.DAT", file(1, "header\ntrailer count=2"));
    const Outcome o = h.run('1', 1, "CASE.DAT", {error_ok()});
    EXPECT_EQ(o.result(), 'E');
    EXPECT_EQ(o.errors(),
              std::vector<std::string>{"Upload Folder could not be created!\r\n\n(Possible Network Rights issue...)"});
    EXPECT_TRUE(o.progress().empty());
}

TEST(StartUp, MakesUploadAndDownloadFolders) {
    Harness h;
    // Mode '2' needs no output folder, but start-up makes both folders before it looks at the
    // mode.
    h.write("CASE.DAT", file(1, "header marker\ntrailer count=2 marker"));
    EXPECT_EQ(h.run('2', 1, "CASE.DAT").result(), ' ');
    EXPECT_TRUE(fs::is_directory(h.dir() / "UPLOAD"));
    EXPECT_TRUE(fs::is_directory(h.dir() / "DOWNLOAD"));
}

TEST(StartUp, MissingIdentityIsAskedForStoredAndUsed) {
    Harness h;
    config::Record cfg = configuration();
    // One blank field is enough to bring up the panel; the primary e-mail address is still filled
    // in.
    set_text(field_span(cfg, config::kProviderId), "");
    h.write_configuration(cfg);
    h.write("CASE.DAT", file(1, "header\ntrailer count=2"));
    // Field 1 must come up empty; the script then fills the ID and the primary address and presses
    // 1 to save. The secondary address is left alone.
    auto ask = panel("FTPIDSET").expect(1, "").set(1, "PR012345").set(2, "new@provider.example").press(1);
    const Outcome o = h.run('1', 1, "CASE.DAT", {ask});
    EXPECT_EQ(o.result(), 'U');
    const auto stored = test::read_file(h.dir() / "VELXFR.CFG").value();
    EXPECT_EQ(stored.size(), config::kSize);
    EXPECT_EQ(stored.substr(config::kProviderId.offset, 8), "PR012345");
    EXPECT_EQ(stored.substr(config::kPrimaryEmail.offset, 40),
              std::string("new@provider.example") + std::string(20, ' '));
    // Saving copies all three panel fields, so the empty one replaces the address that the
    // configuration held before.
    EXPECT_EQ(stored.substr(config::kSecondaryEmail.offset, 40), std::string(40, ' '));  // as entered
    const auto out = lines_of(read(h.dir() / "UPLOAD" / "VELCASE.TRN"));
    // Start-up builds the marker after the identity check, so it comes from the ID just entered;
    // from the blank one it would be F and five NULs.
    EXPECT_EQ(field(out[0], 445, 6), "F12345");
}

TEST(StartUp, IdentityCancelledOrClosedLeavesConfigurationAlone) {
    // Button 2 and closing the panel take the same way out. The second step answers the error that
    // follows, and CASE.DAT need not exist because the call ends before it opens a file.
    for (auto step : {panel("FTPIDSET").press(2), panel("FTPIDSET").close()}) {
        Harness h;
        config::Record cfg = configuration();
        set_text(field_span(cfg, config::kPrimaryEmail), "");
        h.write_configuration(cfg);
        const Outcome o = h.run('1', 1, "CASE.DAT", {step, error_ok()});
        EXPECT_EQ(o.result(), 'E');
        EXPECT_EQ(o.errors(),
                  std::vector<std::string>{"Primary User-ID and Email Notification fields must be entered!"});
        EXPECT_EQ(test::read_file(h.dir() / "VELXFR.CFG"), std::string(cfg.data(), cfg.size()));
    }
}

TEST(StartUp, UnreadableConfigurationMeansNulIdentityAndNoQuestion) {
    Harness h;
    // A record that cannot be read is filled with NULs. NULs do not count as blank, so the
    // identity check passes without its panel, and none is scripted.
    fs::remove(h.dir() / "VELXFR.CFG");
    h.write("CASE.DAT", file(1, "A date=20100315\ntrailer count=2"));
    const Outcome o = h.run('1', 1, "CASE.DAT");
    EXPECT_EQ(o.result(), 'U');
    EXPECT_FALSE(fs::exists(h.dir() / "VELXFR.CFG"));  // not created either
    const auto out = lines_of(read(h.dir() / "UPLOAD" / "VELCASE.TRN"));
    // The generated header carries the ID field as it stands in the record, here eight NULs, and
    // the marker is F followed by NULs.
    EXPECT_EQ(field(out[0], 62, 8), std::string(8, '\0'));
    EXPECT_EQ(field(out[0], 445, 6), std::string("F\0\0\0\0\0", 6));
}

TEST(StartUp, SubmissionMarkerTurnsBlanksIntoNuls) {
    struct Case {
        std::string id, marker;
    };
    // The marker is F and characters 4 to 8 of the ID, with blanks turned into NULs: "PR0 1 2 "
    // gives blank, 1, blank, 2, blank. The literal is split after each \0 because a digit right
    // behind it would be read as part of the octal escape. "ABC" has nothing from position 4 on,
    // so five NULs follow.
    for (const Case& c : {Case{"PR012345", "F12345"},
                          Case{"PR0 1 2 ", std::string("F\0"
                                                       "1\0"
                                                       "2\0",
                                                       6)},
                          Case{"ABC", std::string("F\0\0\0\0\0", 6)}}) {
        config::Record cfg = configuration();
        set_text(field_span(cfg, config::kProviderId), c.id);
        const Marker m = submission_marker(cfg);
        EXPECT_EQ(std::string(m.data(), m.size()), c.marker) << c.id;
    }
}

}  // namespace
}  // namespace velxfr::fileaud
