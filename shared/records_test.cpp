/*
 * Pins down where fields sit in the shared fixed-width records and how they are read:
 * configuration, engine call, verification and status, plus the text forms made from a clock time.
 * Where a test writes through the named accessors, it also looks at raw bytes, so a setter and
 * getter that agree on a wrong offset are still caught. Positions count from 1 and offsets from 0,
 * and both appear as plain numbers so that a moved field shows up here. The tests share helpers
 * but no state, so their order does not matter.
 */
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "shared/call_record.h"
#include "shared/clock_values.h"
#include "shared/config_record.h"
#include "shared/result_codes.h"
#include "shared/status_record.h"
#include "shared/verify_record.h"

namespace velxfr {
namespace {

// Padding is kept: blanks and NULs come out as part of the string, so comparing with a literal
// checks the field's width as well as its text.
std::string field_text(std::span<const char> rec, Field f) {
    const FieldView v = field_view(rec, f);
    return std::string(v.begin(), v.end());
}

// ---- configuration record -------------------------------------------------

TEST(SharedConfigRecord, DefaultRecordByteRanges) {
    const config::Record r = config::default_record();
    struct Range {
        std::size_t first, last;  // positions from 1
        char byte;
    };
    // The table jumps from 2411 to 2421, so the loop does not look at the nine positions between.
    // A default that changes elsewhere in the record must change here too.
    const Range ranges[] = {
        {1, 180, ' '}, {181, 2124, '\0'}, {2125, 2125, '\0'}, {2126, 2134, '\0'}, {2135, 2411, ' '}, {2421, 2721, ' '},
    };
    for (const auto& range : ranges) {
        for (std::size_t p = range.first; p <= range.last; ++p) {
            // ASSERT ends the test at the first wrong byte; EXPECT could report up to 1944
            // failures for the second range alone.
            ASSERT_EQ(r[p - 1], range.byte) << "position " << p;
        }
    }
    EXPECT_EQ(field_text(r, config::kTransactionNumber), "000000001");
}

TEST(SharedConfigRecord, FieldsSitWhereTheLayoutPutsThem) {
    // Fill the record with its own 1-based positions' low digit, so each
    // field's first byte tells where it starts.
    config::Record r;
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>('0' + (i + 1) % 10);
    // The digits repeat every ten positions, so a field moved by exactly ten would read the same.
    // The exact offset settles it: offset 2265 is position 2266, whose digit is 6.
    EXPECT_EQ(config::kProviderId.offset, 2265u);
    EXPECT_EQ(field_text(r, config::kProviderId), "67890123");  // 2266..2273
    EXPECT_EQ(field_text(r, config::kPort), "2345");            // 2392..2395
    // Descriptions are 30 wide from position 1, so the third starts at 1 + 2 * 30 = 61.
    EXPECT_EQ(config::description_field(3), at_position(61, 30));
    // Specification entries are 324 positions each from 181: the second starts at 181 + 324 = 505,
    // the sixth at 181 + 5 * 324 = 1801, and it ends at 2124.
    EXPECT_EQ(config::file_spec_field(2).first_position(), 505u);
    EXPECT_EQ(config::spec_field(1, config::kRecordLength), at_position(341, 4));
    EXPECT_EQ(config::spec_field(6, config::kDownloadServerName).last_position(), 2124u);
    EXPECT_EQ(config::spec_field(6, config::kUploadPart), at_position(1801, 164));
}

// A false entry makes that type's description all NUL. Types past the end of the list keep the
// default's blanks and so count as defined: {false, true, true} leaves 4 to 6 defined as well.
config::Record with_descriptions(std::initializer_list<bool> defined) {
    config::Record r = config::default_record();
    int n = 1;
    for (const bool d : defined) {
        if (!d) fill(field_span(r, config::description_field(n)), '\0');
        ++n;
    }
    return r;
}

TEST(SharedConfigRecord, FileTypeCount) {
    struct Case {
        config::Record record;
        int count;
    };
    config::Record blank_nul_start = config::default_record();
    set_text(field_span(blank_nul_start, config::description_field(2)), "", '\0');
    blank_nul_start[config::description_field(2).offset + 5] = 'x';  // NUL first but not all NUL
    // The count is the unbroken run of defined types from type 1, not their total: the second case
    // has five defined types but gives 1, because type 2 ends the run.
    const Case cases[] = {
        {config::default_record(), 6},  // blank descriptions are defined
        {with_descriptions({true, false, true, true, true, true}), 1},
        {with_descriptions({false, true, true}), 0},
        {with_descriptions({true, true, true, true, false, false}), 4},
        {with_descriptions({true, true, true, true, true, false}), 5},
        {blank_nul_start, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(config::file_type_count(c.record), c.count);
}

// These three flags come out as '0' unless they hold '1', whether the byte was a letter or a NUL.
// The log folder of a default record becomes all NUL, while one that was set survives.
TEST(SharedConfigRecord, NormaliseFlagsAndLogFolder) {
    config::Record r = config::default_record();
    r[config::kKeepServerFiles.offset] = '1';
    r[config::kUploadTypeOverride.offset] = 'Y';
    r[config::kRestrictedSelector.offset] = '\0';
    r[config::kSslFlag.offset] = 'x';  // not one of the three: left alone
    config::normalise(r);
    EXPECT_EQ(r[config::kKeepServerFiles.offset], '1');
    EXPECT_EQ(r[config::kUploadTypeOverride.offset], '0');
    EXPECT_EQ(r[config::kRestrictedSelector.offset], '0');
    EXPECT_EQ(r[config::kSslFlag.offset], 'x');
    EXPECT_TRUE(is_all_nul(field_view(r, config::kLogFolder)));

    config::Record kept = config::default_record();
    set_text(field_span(kept, config::kLogFolder), "/srv/logs", '\0');
    config::normalise(kept);
    EXPECT_EQ(text_to_nul(field_view(kept, config::kLogFolder)), "/srv/logs");
}

TEST(SharedConfigRecord, PcPathsFromFolderAndName) {
    config::Record r = config::default_record();
    set_text(field_span(r, config::spec_field(2, config::kUploadFolder)), "/data/up", '\0');
    // The name ends at its first blank, so " OLD" must not reach the path.
    set_text(field_span(r, config::spec_field(2, config::kUploadName)), "SERV.DAT OLD");
    set_text(field_span(r, config::spec_field(2, config::kDownloadFolder)), "/data/down/", '\0');
    set_text(field_span(r, config::spec_field(2, config::kDownloadName)), "RESULT.TXT");
    // The upload folder has no trailing slash and the download folder has one; both paths must end
    // up with exactly one before the name.
    EXPECT_EQ(config::upload_pc_path(r, 2), "/data/up/SERV.DAT");
    EXPECT_EQ(config::download_pc_path(r, 2), "/data/down/RESULT.TXT");
    // Unset entries (binary zeros) and types out of range name no file.
    EXPECT_EQ(config::upload_pc_path(r, 1), "");
    // Types run from 1 to 6, so 0 and 7 are the nearest values outside on either side.
    EXPECT_EQ(config::upload_pc_path(r, 0), "");
    EXPECT_EQ(config::download_pc_path(r, 7), "");
}

TEST(SharedConfigRecord, TransactionNumberAdvancesAndWraps) {
    struct Case {
        std::string before;
        std::uint32_t next;
        std::string after;
    };
    // After nine nines the number restarts at 1, never at 0. The stored text keeps its nine digits
    // with leading zeros, so 999 becomes "000001000".
    const Case cases[] = {
        {"000000001", 2, "000000002"}, {"000000999", 1000, "000001000"}, {"999999998", 999999999, "999999999"},
        {"999999999", 1, "000000001"}, {"12345678 ", 1, "000000001"},  // not a number: starts again
    };
    for (const auto& c : cases) {
        config::Record r = config::default_record();
        set_text(field_span(r, config::kTransactionNumber), c.before);
        EXPECT_EQ(config::advance_transaction_number(r), c.next) << c.before;
        EXPECT_EQ(field_text(r, config::kTransactionNumber), c.after);
    }
    config::Record r = config::default_record();
    set_text(field_span(r, config::kTransactionNumber), "000000042");
    // Reading does not advance the number: 42 comes back as stored.
    EXPECT_EQ(config::transaction_number(r), 42u);
}

// ---- engine call record ----------------------------------------------------

TEST(SharedCallRecord, EntriesAndResultsAtTheirOffsets) {
    std::array<char, callrec::kSize> rec{};
    set_text(field_span(rec, callrec::kProviderId), "ABC", ' ');
    rec[callrec::kMode.offset] = callrec::kModeSend;
    // Entry types and results are two bytes each, so entry n starts at offset 9 + 4 * (n - 1).
    callrec::set_entry_type(rec, 1, 3);
    callrec::set_entry_result(rec, 1, result::kVerifyError);
    callrec::set_entry_type(rec, 6, 6);
    callrec::set_overall_result(rec, result::kNoConnection);

    EXPECT_EQ(callrec::mode(rec), '1');
    // Entry 1 at offset 9, entry 6 at offset 29, overall at 33: little-endian.
    EXPECT_EQ(rec[9], '\x03');
    EXPECT_EQ(rec[10], '\0');
    // The casts matter where char is signed: the byte 0xFE would compare as -2, not 254. The
    // result -2 is 0xFFFE, stored as FE FF.
    EXPECT_EQ(static_cast<unsigned char>(rec[11]), 0xFE);
    EXPECT_EQ(static_cast<unsigned char>(rec[12]), 0xFF);
    EXPECT_EQ(rec[29], '\x06');
    // -99 is 0xFFFFFF9D, so its lowest byte 9D comes first and FF fills the rest up to offset 36.
    EXPECT_EQ(static_cast<unsigned char>(rec[33]), 0x9D);
    EXPECT_EQ(static_cast<unsigned char>(rec[36]), 0xFF);
    EXPECT_EQ(callrec::entry_type(rec, 1), 3);
    EXPECT_EQ(callrec::entry_result(rec, 1), -2);
    EXPECT_EQ(callrec::overall_result(rec), -99);
    // An entry 7 would lie on the overall result at offset 33, which is not zero here, so the 0
    // comes from the range check.
    EXPECT_EQ(callrec::entry_type(rec, 7), 0);
    callrec::set_entry_type(rec, 0, 5);  // outside 1..6: nothing written
    EXPECT_EQ(rec[8], '1');
    static_assert(callrec::entry_result_field(6).end() == callrec::kOverallResult.offset);
}

// ---- verification call record, count entry, status record -------------------

TEST(SharedVerifyRecord, LayoutAndCountTable) {
    std::array<char, verifyrec::kSize> rec{};
    EXPECT_EQ(verifyrec::kFileSize.offset, 122u);
    EXPECT_EQ(verifyrec::kFtpHandle.first_position(), 983u);
    EXPECT_EQ(verifyrec::count_entry_field(1), at_position(133, 17));
    // Fifty entries of 17 from position 133 end at 133 + 850 - 1 = 982, right before the FTP
    // handle at 983.
    EXPECT_EQ(verifyrec::count_entry_field(50).last_position(), 982u);

    const std::string entry = "03/15/2010A000012";
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(verifyrec::add_count_entry(rec, countentry::View(entry.data(), 17)));
    }
    // The 51st entry is refused, and the count stays at 50.
    EXPECT_FALSE(verifyrec::add_count_entry(rec, countentry::View(entry.data(), 17)));
    EXPECT_EQ(verifyrec::entries_in_use(rec), 50);
    EXPECT_EQ(rec[verifyrec::kFtpHandle.offset], '\0');  // the table never spills over
    const auto first = verifyrec::count_entry(rec, 1);
    EXPECT_EQ(std::string(first.begin(), first.end()), entry);
    EXPECT_EQ(std::string(text_to_nul(field_view(first, countentry::kCount))), "000012");
    EXPECT_TRUE(verifyrec::count_entry(rec, 51).empty());

    // A count read from the record is held to 0..50, so a caller looping up to it stays inside the
    // table.
    write_i16le(field_span(rec, verifyrec::kEntriesInUse), 300);  // out of range in the record
    EXPECT_EQ(verifyrec::entries_in_use(rec), 50);
    write_i16le(field_span(rec, verifyrec::kEntriesInUse), -1);
    EXPECT_EQ(verifyrec::entries_in_use(rec), 0);
}

TEST(SharedVerifyRecord, NamedFieldAccessors) {
    std::array<char, verifyrec::kSize> rec{};
    // Starting from 'x' instead of NUL shows which bytes the setters pad and which they leave
    // alone.
    rec.fill('x');
    verifyrec::set_mode(rec, verifyrec::kModeBeforeUpload);
    verifyrec::set_file_type(rec, '4');
    verifyrec::set_folder(rec, "/home/office/UPLOAD");
    verifyrec::set_file_name(rec, "VELBILL.TRN", ' ');
    // This is 4 GiB + 400, so a size cut to 32 bits would read back as 400.
    verifyrec::set_file_size(rec, 0x1'0000'0190ULL);  // beyond 4 GiB
    verifyrec::set_result(rec, verifyrec::kResultRewritten);
    EXPECT_EQ(rec[0], '1');
    EXPECT_EQ(verifyrec::mode(rec), '1');
    EXPECT_EQ(verifyrec::file_type(rec), '4');
    EXPECT_EQ(verifyrec::folder(rec), "/home/office/UPLOAD");
    EXPECT_EQ(rec[verifyrec::kFolder.offset + 99], '\0');  // NUL-filled
    EXPECT_EQ(verifyrec::file_name(rec), "VELBILL.TRN");
    // 11 characters, one NUL and 8 blanks make up the 20: the NUL ends the name even when the
    // padding is blanks. The explicit length keeps the literal from stopping at that NUL.
    EXPECT_EQ(std::string(&rec[verifyrec::kFileName.offset], 20), std::string("VELBILL.TRN\0        ", 20));
    EXPECT_EQ(verifyrec::file_size(rec), 0x1'0000'0190ULL);
    EXPECT_EQ(rec[verifyrec::kFileSize.offset], '\x90');  // little-endian
    EXPECT_EQ(verifyrec::result(rec), 'U');
    EXPECT_EQ(rec[verifyrec::kEntriesInUse.offset], 'x');  // neighbours untouched

    // With no NUL to stop at, the reader must end at the field's width and not run on into the
    // file size.
    verifyrec::set_file_name(rec, "ABCDEFGHIJKLMNOPQRST");  // the whole field: no NUL
    EXPECT_EQ(verifyrec::file_name(rec), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(rec[verifyrec::kFileSize.offset], '\x90');
}

TEST(SharedStatusRecord, Layout) {
    std::array<char, status::kSize> rec{};
    rec[status::kDirection.offset] = status::kDirectionDownload;
    set_text(field_span(rec, status::kDescription), "CASE RECORDS", '\0');
    rec[status::kShowFlag.offset] = '1';
    // 258 is 0x0102, so its two bytes differ and a swapped order would show.
    status::set_keep_alive_count(rec, 258);
    EXPECT_EQ(rec[0], '2');
    EXPECT_EQ(rec[1], 'C');
    EXPECT_EQ(rec[31], '1');
    EXPECT_EQ(rec[32], '\x02');
    EXPECT_EQ(rec[33], '\x01');
    EXPECT_EQ(status::keep_alive_count(rec), 258);
}

// ---- clock values -----------------------------------------------------------

TEST(SharedClock, DayOfYearWithoutCenturyRule) {
    struct Case {
        clock::LocalTime t;
        int day;
        std::string qualifier;
    };
    // Every fourth year counts as a leap year, 2100 too: its 1 March is day 61, where the calendar
    // says 60. The qualifier pads the day to three digits, so day 1 at midnight gives U0010000.
    const Case cases[] = {
        {{2024, 12, 31, 23, 59}, 366, "U3662359"}, {{2024, 3, 1, 0, 0}, 61, "U0610000"},
        {{2023, 3, 1, 8, 5}, 60, "U0600805"},      {{2023, 12, 31, 12, 0}, 365, "U3651200"},
        {{2024, 2, 29, 10, 30}, 60, "U0601030"},   {{2025, 1, 1, 0, 0}, 1, "U0010000"},
        {{2100, 12, 31, 0, 0}, 366, "U3660000"},  // no century rule
        {{2100, 3, 1, 0, 0}, 61, "U0610000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clock::day_of_year(c.t), c.day) << c.t.year << "-" << c.t.month << "-" << c.t.day;
        EXPECT_EQ(clock::make_values(c.t).qualifier, c.qualifier);
    }
}

TEST(SharedClock, FormattedValues) {
    const clock::Values v = clock::make_values({2026, 12, 19, 10, 30});
    EXPECT_EQ(v.date, "12/19/2026");
    EXPECT_EQ(v.time, "10:30");
    EXPECT_EQ(v.backup_suffix, "_12192026@1030.RSLT");
    EXPECT_EQ(v.backup_suffix.size(), 19u);
    EXPECT_EQ(v.qualifier, "U3531030");

    // One-digit month, day, hour and minute show the zero padding, which keeps the suffix at 19
    // characters.
    const clock::Values early = clock::make_values({2027, 1, 2, 3, 4});
    EXPECT_EQ(early.date, "01/02/2027");
    EXPECT_EQ(early.time, "03:04");
    EXPECT_EQ(early.backup_suffix, "_01022027@0304.RSLT");
}

}  // namespace
}  // namespace velxfr
