// The engine's pieces that decide something on their own: call record
// cleaning, the mode '3' fill, the port field, the clock of the call, the
// settings lock and the provider ID. Whole calls are tested in tests/engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/dispatch.h"
#include "engine/logs_tool.h"
#include "engine/session.h"
#include "engine/settings_lock.h"
#include "engine/startup.h"
#include "engine/upload.h"
#include "support/temp_dir.h"

namespace velxfr::engine {
namespace {

using Record37 = std::array<char, callrec::kSize>;

// Entries of the call record count from 1 and the array from 0, hence the k - 1. The record starts
// as all NULs, so only the types differ from an empty record.
Record37 record_with_types(std::array<std::int16_t, 6> types) {
    Record37 r{};
    for (int k = 1; k <= 6; ++k) callrec::set_entry_type(r, k, types[static_cast<std::size_t>(k - 1)]);
    return r;
}

std::array<std::int16_t, 6> types_of(const Record37& r) {
    std::array<std::int16_t, 6> t{};
    for (int k = 1; k <= 6; ++k) t[static_cast<std::size_t>(k - 1)] = callrec::entry_type(r, k);
    return t;
}

// `in` and `out` are the types of entries 1 to 6 before and after cleaning; `count` is the file
// type count, which limits both the entries looked at and the types allowed.
struct CleanCase {
    const char* name;
    int count;
    std::array<std::int16_t, 6> in;
    std::array<std::int16_t, 6> out;
};

TEST(EngineCallRecord, CleaningLooksOnlyAtEntriesUpToTheFileTypeCount) {
    // A dropped type becomes 0 in its place; later entries do not move up. With count 4, {5, 6, 4,
    // 4, 6, 5} loses 5 and 6 as above the count and the second 4 as a repeat. Entries 5 and 6 keep
    // their 6 and 5, although those types are too high, because they lie beyond the count.
    const CleanCase cases[] = {
        {"repeat and type above the count", 6, {2, 2, 7, 0, 0, 0}, {2, 0, 0, 0, 0, 0}},
        {"negative counts as above", 6, {-1, 3, 3, 1, 6, 6}, {0, 3, 0, 1, 6, 0}},
        {"zeros are no repeats", 6, {0, 4, 0, 4, 0, 5}, {0, 4, 0, 0, 0, 5}},
        {"count 1: only entry 1, only type 1", 1, {3, 2, 2, 9, 9, 9}, {0, 2, 2, 9, 9, 9}},
        {"count 1 keeps type 1", 1, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
        {"count 0 touches nothing", 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"count 4, types 5 and 6 dropped", 4, {5, 6, 4, 4, 6, 5}, {0, 0, 4, 0, 6, 5}},
    };
    for (const CleanCase& c : cases) {
        Record37 r = record_with_types(c.in);
        clean_call_record(r, c.count);
        EXPECT_EQ(types_of(r), c.out) << c.name;
    }
}

TEST(EngineCallRecord, ReceiveAllFillsEntriesUpToTheCountAndLeavesTheRest) {
    // Entries 5 and 6 hold 6 and 5, the reverse of what a fill running past the count would write,
    // so an overrun shows in the comparison. The result -3 set on entry 5 guards its other field
    // in the same way.
    Record37 r = record_with_types({0, 0, 0, 0, 6, 5});
    callrec::set_entry_result(r, 5, -3);
    fill_all_types(r, 4);
    EXPECT_EQ(types_of(r), (std::array<std::int16_t, 6>{1, 2, 3, 4, 6, 5}));
    EXPECT_EQ(callrec::entry_result(r, 5), -3);
}

TEST(EngineConnection, PortFieldValue) {
    // Blanks on either side are ignored and NULs may end the number, but a letter or a sign makes
    // the whole field 0: "2x21" does not become 2. The strings with NULs are given their length,
    // since a plain literal would stop at the first NUL.
    const struct {
        std::string field;
        std::int32_t port;
    } cases[] = {
        {"0021", 21},   {"21  ", 21}, {" 990", 990},
        {"2121", 2121}, {"    ", 0},  {std::string(4, '\0'), 0},
        {"2x21", 0},    {"-21 ", 0},  {std::string("21\0\0", 4), 21},
        {"0000", 0},    {"0   ", 0},
    };
    // 0 is no port at all: the connection then fails instead of reaching 21.
    for (const auto& c : cases) EXPECT_EQ(port_number(FieldView(c.field.data(), c.field.size())), c.port) << c.field;
}

TEST(EngineConnection, FailureCauseIsTheLibrarysOrTheSettingToMend) {
    EXPECT_EQ(connection_failure_cause({"127.0.0.1", 2121, 0}, "No answer from 127.0.0.1 port 2121 within 30 seconds."),
              "No answer from 127.0.0.1 port 2121 within 30 seconds.");
    // A port of 0 is what port_number gives for an unreadable field, so the cause names the
    // setting to mend and not the library's silence.
    EXPECT_EQ(connection_failure_cause({"vel.example", 0, 0}, ""),
              "The port under Connection Settings is not a number from 1 to 65535.");
    // The missing server name wins even though the library supplied a text, "x". The library's own
    // words are used only when both name and port are usable, and the last case covers a library
    // that said nothing.
    EXPECT_EQ(connection_failure_cause({"", 21, 0}, "x"), "No server name is set under Connection Settings.");
    EXPECT_EQ(connection_failure_cause({"vel.example", 21, 0}, ""), "The FTP library gave no reason.");
}

TEST(EngineConnection, TraceFileFromTheEnvironment) {
    // An unset variable and an empty one both mean no trace. A path with a semicolon is refused
    // whole rather than cut at that character.
    const struct {
        const char* value;
        std::string init;
    } cases[] = {{nullptr, ""}, {"", ""}, {"/tmp/ftp.trace", "trace=/tmp/ftp.trace"}, {"/tmp/a;b", ""}};
    // The variable belongs to the whole process, so each round sets or clears it before the call,
    // and the last unsetenv keeps the final value from reaching later tests.
    for (const auto& c : cases) {
        if (c.value == nullptr) {
            ::unsetenv("VELXFR_FTP_TRACE");
        } else {
            ::setenv("VELXFR_FTP_TRACE", c.value, 1);
        }
        EXPECT_EQ(library_init_data(), c.init) << (c.value ? c.value : "(unset)");
    }
    ::unsetenv("VELXFR_FTP_TRACE");
}

TEST(EngineUpload, OnlyAConfirmedPutOfEveryByteCountsAsSent) {
    const struct {
        std::int32_t put;
        std::uint32_t expected, transferred;
        // The counts must be equal, not merely large enough: 0 expected and 10 transferred is
        // count_differs. A put that returned -1 is failed even when the counts match, so the
        // return value is judged first.
        PutOutcome outcome;
    } cases[] = {
        {0, 1000, 1000, PutOutcome::sent},
        {0, 1000, 999, PutOutcome::count_differs},
        {0, 0, 10, PutOutcome::count_differs},
        {-1, 1000, 1000, PutOutcome::failed},
    };
    for (const auto& c : cases) {
        const velftp_transfer_stats stats{c.expected, c.transferred, 0, 0};
        EXPECT_EQ(put_outcome(c.put, stats), c.outcome) << c.put << " " << c.expected << " " << c.transferred;
    }
}

TEST(EngineStartup, TransactionNumberReportedByModeNine) {
    config::Record cfg = config::default_record();
    set_text(field_span(cfg, config::kTransactionNumber), "000000042");
    EXPECT_EQ(reported_transaction_number(cfg), 42);
    // One wrong character voids the number: the result is 0, not the 4 that a reader stopping at
    // the x would give.
    set_text(field_span(cfg, config::kTransactionNumber), "00000004x");
    EXPECT_EQ(reported_transaction_number(cfg), 0);
}

TEST(EngineStartup, DayOfYearFromTheSetClock) {
    // The qualifier is U, the day of the year in three digits, then hours and minutes. For March
    // 1, 2024 at 08:05 the day is 31 + 29 + 1 = 61, giving U0610805; in 2023 it is 31 + 28 + 1 =
    // 60, giving U060 and the time.
    const struct {
        const char* now;
        const char* qualifier;
        const char* date;
        const char* suffix;
    } cases[] = {
        {"2024-12-31T23:59", "U3662359", "12/31/2024", "_12312024@2359.RSLT"},
        {"2024-03-01T08:05", "U0610805", "03/01/2024", "_03012024@0805.RSLT"},
        {"2023-03-01T00:00", "U0600000", "03/01/2023", "_03012023@0000.RSLT"},
        {"2100-03-01T12:00", "U0611200", "03/01/2100", "_03012100@1200.RSLT"},
    };
    Record37 r{};
    for (const auto& c : cases) {
        // The set time has to be in the environment before read_clock runs, because the session's
        // clock texts are filled there.
        ASSERT_EQ(::setenv("VELXFR_FAKE_NOW", c.now, 1), 0);
        Session s(r);
        read_clock(s);
        EXPECT_EQ(s.clock.qualifier, c.qualifier) << c.now;
        EXPECT_EQ(s.clock.date, c.date) << c.now;
        EXPECT_EQ(s.clock.backup_suffix, c.suffix) << c.now;
    }
    ::unsetenv("VELXFR_FAKE_NOW");
}

// The fields of FTPSPECS each lock protects.
std::vector<int> protected_specs_fields(const Session& s) {
    std::vector<int> out;
    // Fields are visited in ascending order, so the result can be compared directly with a sorted
    // list.
    for (int f = 1; f <= panels::kSpecsFieldCount; ++f)
        if (s.specs.control().is_protected(f)) out.push_back(f);
    return out;
}

TEST(EngineSettingsLock, PartialFullAndOff) {
    Record37 r{};
    Session s(r);
    s.config = config::default_record();
    // The list must stay ascending to match protected_specs_fields. It is 3, 4, 7 repeated in
    // steps of 7 up to 31, 32, 35, followed by 39, 40, 41, which do not follow the step.
    const std::vector<int> partial{3, 4, 7, 10, 11, 14, 17, 18, 21, 24, 25, 28, 31, 32, 35, 39, 40, 41};
    const auto& specs_def = panels::kFtpSpecs;

    // The selector chooses the kind of lock: '1' the partial one, '0' the full one. Changing it in
    // the record has no effect on the panels until apply_settings_lock runs.
    field_span(s.config, config::kRestrictedSelector)[0] = '1';
    apply_settings_lock(s);
    EXPECT_EQ(protected_specs_fields(s), partial);
    EXPECT_FALSE(s.specs.control().is_disabled(specs_def, panels::kSpecsSave));
    EXPECT_FALSE(s.specs.control().is_disabled(specs_def, 1));
    EXPECT_TRUE(s.specs.control().is_disabled(specs_def, panels::kSpecsMenuConnection));
    // The partial lock reaches beyond FTPSPECS: the type names and their Save are closed too,
    // while the log folder stays open.
    EXPECT_TRUE(s.types.control().is_protected(6));
    EXPECT_TRUE(s.types.control().is_disabled(panels::kFtpTypes, panels::kTypesSave));
    EXPECT_FALSE(s.logfile.control().is_protected(panels::kLogFolderField));

    // Off, then on again: the partial lock comes back exactly.
    toggle_settings_lock(s);
    EXPECT_TRUE(protected_specs_fields(s).empty());
    EXPECT_FALSE(s.specs.control().is_disabled(specs_def, panels::kSpecsMenuConnection));
    EXPECT_FALSE(s.types.control().is_disabled(panels::kFtpTypes, panels::kTypesSave));
    toggle_settings_lock(s);
    // Comparing the whole list shows that switching on again restores the kind of lock the
    // selector asks for, not a full lock.
    EXPECT_EQ(protected_specs_fields(s), partial);

    // Full lock: everything but the type 6 placeholder, every browse button,
    // Save, and the log folder.
    field_span(s.config, config::kRestrictedSelector)[0] = '0';
    apply_settings_lock(s);
    const std::vector<int> fields = protected_specs_fields(s);
    // A new FTPSPECS field that the full lock covers raises this number. The search on the next
    // line makes sure that the one field left out is the placeholder and not another.
    EXPECT_EQ(fields.size(), 40u);
    EXPECT_EQ(std::find(fields.begin(), fields.end(), panels::kSpecsType6Placeholder), fields.end());
    for (int browse = 1; browse <= 11; ++browse)
        EXPECT_TRUE(s.specs.control().is_disabled(specs_def, static_cast<std::uint16_t>(browse))) << browse;
    EXPECT_TRUE(s.specs.control().is_disabled(specs_def, panels::kSpecsSave));
    // Exit stays usable under the full lock, so the user can still look at the settings and leave
    // the panel.
    EXPECT_FALSE(s.specs.control().is_disabled(specs_def, panels::kSpecsExit));
    EXPECT_TRUE(s.logfile.control().is_protected(panels::kLogFolderField));
    EXPECT_TRUE(s.logfile.control().is_disabled(panels::kFtpLogp, panels::kLogBrowse));
    // Even the full lock leaves this check box open; on the log panel it closes the folder and its
    // browse button.
    EXPECT_FALSE(s.logfile.control().is_protected(panels::kDisableClearField));
    toggle_settings_lock(s);
    EXPECT_TRUE(protected_specs_fields(s).empty());
    EXPECT_FALSE(s.logfile.control().is_protected(panels::kLogFolderField));
    EXPECT_FALSE(s.specs.control().is_disabled(specs_def, 10));
}

TEST(EngineStartup, WorkingSettingsMirrorTheRecord) {
    Record37 r{};
    Session s(r);
    s.config = config::default_record();
    set_text(field_span(s.config, config::description_field(2)), "Service Records");
    // Paths and module names are padded with NULs, the other texts with the default padding; the
    // expected values below carry neither.
    set_text(field_span(s.config, config::spec_field(6, config::kDownloadFolder)), "/data/in", '\0');
    set_text(field_span(s.config, config::kVerifyModule), "FILEAUD", '\0');
    set_text(field_span(s.config, config::kHostName), "127.0.0.1");
    set_text(field_span(s.config, config::kPort), "0021");
    field_span(s.config, config::kDisableClear)[0] = '1';
    load_working_settings(s);
    EXPECT_EQ(s.types.fields().text(2), "Service Records");
    EXPECT_EQ(s.specs.fields().text(panels::kSpecsType6DownloadFolder), "/data/in");
    EXPECT_EQ(s.specs.fields().text(panels::kSpecsVerifyModule), "FILEAUD");
    EXPECT_EQ(s.ip.fields().text(panels::kIpHostField), "127.0.0.1");
    // The port stays text in the panel, leading zeros included; only port_number turns it into 21.
    EXPECT_EQ(s.ip.fields().text(panels::kIpPortField), "0021");
    EXPECT_TRUE(s.logfile.fields().checked(panels::kDisableClearField));
}

TEST(EngineStartup, ProviderIdStoredWithBlanksOnlyWhenItChanged) {
    test::TempDir dir("engine-provider");
    Record37 r{};
    // The caller's ID arrives padded with NULs, while the configuration keeps it padded with
    // blanks: "ABC" becomes ABC and five blanks, the full eight characters.
    set_text(field_span(r, callrec::kProviderId), "ABC", '\0');
    Session s(r);
    s.config_file = (dir / "VELXFR.CFG").string();
    s.config = config::default_record();
    store_provider_id(s);
    EXPECT_EQ(text_to_nul(field_view(s.config, config::kProviderId)), "ABC     ");
    const auto saved = test::read_file(dir / "VELXFR.CFG");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->substr(config::kProviderId.offset, 8), "ABC     ");

    // The same ID again: nothing to save.
    ASSERT_TRUE(std::filesystem::remove(dir / "VELXFR.CFG"));
    // With the file removed, any save would create it again, so its absence shows that nothing was
    // written. It also shows that the NUL-padded ID and the stored blank-padded one count as
    // equal.
    store_provider_id(s);
    EXPECT_FALSE(std::filesystem::exists(dir / "VELXFR.CFG"));
}

TEST(EngineSession, SummaryAppendsStopBeforeTheLastCharacter) {
    Record37 r{};
    Session s(r);
    s.clear_summary();
    s.append_summary("Logon required");
    s.append_summary(std::string(6000, 'x'));
    // The second append is cut, not refused: after the 14 characters of the first, 4985 of the
    // 6000 still fit, which makes 4999.
    EXPECT_EQ(s.summary_text().size(), panels::kSummaryWidth - 1);
    EXPECT_EQ(s.summary_text().substr(0, 14), "Logon required");
}

TEST(EngineLogs, CsvRowsTakeTheRunsNumberDateAndTheTypesNames) {
    Record37 r{};
    Session s(r);
    s.config = config::default_record();
    set_text(field_span(s.config, config::kTransactionNumber), "000000123");
    set_text(field_span(s.config, config::description_field(3)), "Provider Records");
    set_text(field_span(s.config, config::spec_field(3, config::kUploadName)), "PROV.DAT");
    set_text(field_span(s.config, config::spec_field(3, config::kDownloadName)), "PROVRSLT.DAT");
    load_working_settings(s);
    build_name_tables(s);
    // The run's date differs from the date inside the entry, so the checks can tell the two date
    // columns apart: the run's is at 12/31, the entry's at 12/30.
    s.clock.date = "12/31/2024";
    // The count entry is 17 characters: a date of 10, one letter, and a count of 6 digits. The row
    // splits it into three columns.
    const std::string entry = "12/30/2024A000123";

    const std::string sent =
        logs::csv_line(csv_row(s, logs::kTranTypeSend, 3, -2, FieldView(entry.data(), entry.size())));
    // The offsets hold because each column has a fixed width, such as 30 for the description and
    // 20 for the file name. Widening one column shifts every check after it.
    EXPECT_EQ(sent.substr(0, 9), "000000123");
    EXPECT_EQ(sent.substr(10, 10), "12/31/2024");
    EXPECT_EQ(sent.substr(22, 4), "SEND");
    EXPECT_EQ(sent.substr(29, 30), "Provider Records              ");
    EXPECT_EQ(sent.substr(62, 20), "PROV.DAT            ");
    EXPECT_EQ(sent.substr(84, 10), "12/30/2024");
    EXPECT_EQ(sent.substr(96, 1), "A");
    EXPECT_EQ(sent.substr(99, 6), "000123");
    // The code takes three characters with its sign included, so -2 is written -02 and 1 is
    // written 001.
    EXPECT_EQ(sent.substr(106, 3), "-02");

    const std::string received =
        logs::csv_line(csv_row(s, logs::kTranTypeReceive, 3, 1, FieldView(entry.data(), entry.size())));
    EXPECT_EQ(received.substr(22, 4), "RECV");
    // The direction picks the file name: a received row shows the type's download name, a sent row
    // its upload name.
    EXPECT_EQ(received.substr(62, 20), "PROVRSLT.DAT        ");
    EXPECT_EQ(received.substr(106, 3), "001");
}

TEST(EngineLogs, TranscriptThenTheNextTransactionNumber) {
    test::TempDir dir("engine-run-end");
    Record37 r{};
    Session s(r);
    s.config_file = (dir / "VELXFR.CFG").string();
    s.history_log = (dir / "VELXFR-H.LOG").string();
    s.config = config::default_record();
    set_text(field_span(s.config, config::kTransactionNumber), "000000042");
    s.clear_summary();
    s.append_summary("Transaction #: 000000042\r\nDone!");
    append_transcript(s);
    advance_transaction_number(s);
    // The transcript adds two line ends to the summary, which closes its last line and leaves an
    // empty line before the next run.
    EXPECT_EQ(test::read_file(dir / "VELXFR-H.LOG"), "Transaction #: 000000042\r\nDone!\r\n\r\n");
    const auto saved = test::read_file(dir / "VELXFR.CFG");
    ASSERT_TRUE(saved.has_value());
    // The number goes up by one and keeps its nine digits. The session's own record is advanced
    // along with the file, as the last check shows.
    EXPECT_EQ(saved->substr(config::kTransactionNumber.offset, 9), "000000043");
    EXPECT_EQ(reported_transaction_number(s.config), 43);
}

}  // namespace
}  // namespace velxfr::engine
