// XFRCALL called from C programs, as a provider's software calls it: the
// probe (dlopen, either entry) and the example program linked with the
// library, each a process of its own, the engine's panels answered from a
// steps file and velsim as the server.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shared/config_record.h"
#include "shared/fixed_width.h"
#include "support/child_process.h"
#include "support/env_guard.h"
#include "tests/engine/engine_fixture.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;
using Elements = std::array<int, 12>;

constexpr char kProvider[] = "PR012345";
// The user and password match the account SetUp gives velsim, so this script gets past the logon
// panel. Tests that send put their own panel steps after it.
const std::string kLogon = "panel FTPLOGON\n  set 1 VELP001\n  set 2 SECRET1\n  press &Ok\n";

// What one child printed. The optionals tell a line that never came from one holding zeros:
// DLLCALL returns nothing, so for it the probe prints no "result" line, and a probe that failed
// early leaves elements empty.
struct ProgramRun {
    std::vector<std::string> lines;
    std::optional<int> result;  // RunTransferA's result, when printed
    std::optional<Elements> elements;
    bool areas_kept = false;
};

// Starts the program and sorts its output by the first word of each line. Lines with another first
// word, such as those of the example program, are kept in lines only, which is why those tests
// compare lines.
ProgramRun run_and_read(const std::vector<std::string>& argv, const std::string& stderr_file = {}) {
    ProgramRun run;
    ChildProcess child;
    // EXPECT, not ASSERT: gtest's fatal assertions return from the function without a value, which
    // does not compile in one that returns a ProgramRun.
    EXPECT_TRUE(child.start(argv, stderr_file));
    // The 60 seconds apply to each line, not to the whole run. The loop ends at the first read
    // that gives no line.
    while (auto line = child.read_line(std::chrono::seconds(60))) {
        run.lines.push_back(*line);
        std::istringstream in(*line);
        std::string word;
        in >> word;
        if (word == "result") {
            run.result.emplace();
            in >> *run.result;
        } else if (word == "elements") {
            run.elements.emplace();
            for (int& e : *run.elements) in >> e;
        } else if (word == "areas") {
            in >> word;
            run.areas_kept = word == "kept";
        }
    }
    return run;
}

// The order must be the one the probe reads: folder, library, entry, mode and provider, then the
// twelve elements. With the program name that makes 18 arguments; any other number ends the probe
// with its usage text and status 2.
std::vector<std::string> probe_args(const fs::path& folder, const fs::path& library, const std::string& entry,
                                    char mode, const Elements& elements, const std::string& provider = kProvider) {
    std::vector<std::string> argv{XFRCALL_PROBE, folder.string(),      library.string(),
                                  entry,         std::string(1, mode), provider};
    for (int e : elements) argv.push_back(std::to_string(e));
    return argv;
}

// The parameter is the name of the entry to call, so each test here runs once through RunTransferA
// and once through DLLCALL and must hold for both.
class XfrcallCall : public ::testing::TestWithParam<std::string> {
protected:
    // The server has to start first, because the configuration is made for the port it got. A
    // failed ASSERT here also keeps gtest from running the test body, which would use a null sim.
    void SetUp() override {
        sim = start_velsim({"--user", "VELP001:SECRET1"});
        ASSERT_NE(sim, nullptr) << "velsim did not start";
        cfg = config_for_port(sim->port());
        set_text(field_span(cfg, config::kTransactionNumber), "000000042");
        fs::create_directory(dir / "data");
    }

    // Type 1 sends data/CASE.DAT to 'VELP.CASE.@.#', unverified.
    void case_file(const std::string& content) {
        set_text(field_span(cfg, config::spec_field(1, config::kUploadFolder)), (dir / "data").string(), '\0');
        set_text(field_span(cfg, config::spec_field(1, config::kUploadName)), "CASE.DAT");
        // Matches the content the sending tests pass in: one record of 450 characters, then CR LF.
        set_text(field_span(cfg, config::spec_field(1, config::kRecordLength)), "0450");
        set_text(field_span(cfg, config::spec_field(1, config::kUploadServerName)), "'VELP.CASE.@.#'");
        ASSERT_TRUE(write_file(dir / "data" / "CASE.DAT", content));
    }

    // Writes cfg out afresh on each call, so changes to cfg must come before it, and a transaction
    // number saved by an earlier call is put back to the one in cfg. The environment guards must
    // be set before the child starts, since it inherits them.
    ProgramRun call(char mode, const Elements& elements, const std::string& steps,
                    const std::string& provider = kProvider) {
        EXPECT_TRUE(write_file(dir / "VELXFR.CFG", std::string(cfg.data(), cfg.size())));
        const fs::path steps_file = dir.write("steps.txt", steps);
        EnvGuard panels("VELXFR_PANELS", "script:" + steps_file.string());
        EnvGuard transcript_file("VELXFR_PANELS_TRANSCRIPT", (dir / "transcript.txt").string());
        // Fixes the time part of server file names: day 366 of the leap year 2024 at 10:30 becomes
        // U3661030.
        EnvGuard now("VELXFR_FAKE_NOW", "2024-12-31T10:30");
        ProgramRun run = run_and_read(
            probe_args(dir.path(), fs::path(VELXFR_DIST_DIR) / "XFRCALL.SO", GetParam(), mode, elements, provider),
            (dir / "stderr.txt").string());
        transcript = read_or_empty(dir / "transcript.txt");
        errors = read_or_empty(dir / "stderr.txt");
        return run;
    }
    bool returns_result() const { return GetParam() == "RunTransferA"; }
    // Reads the nine characters from the file, not from cfg, so it shows what the engine saved
    // during the call.
    std::string saved_transaction_number() const {
        return read_or_empty(dir / "VELXFR.CFG").substr(config::kTransactionNumber.offset, 9);
    }

    TempDir dir{"xfrcall"};
    std::unique_ptr<VelsimServer> sim;
    config::Record cfg{};
    std::string transcript;
    std::string errors;  // the probe's stderr
};

TEST_P(XfrcallCall, ModeNineHandsBackTheTransactionNumberAndTheReducedResults) {
    // The elements are six pairs of file type and result. Only results change, by dropping whole
    // ten thousands and keeping the sign: 10001 gives 1, -10001 gives -1 and -20002 gives -2,
    // while 9999 and 7 are below the step and stay.
    const Elements in{10003, 10001, -10001, -10001, 9999, 9999, 0, 7, 0, 0, 0, -20002};
    const ProgramRun run = call('9', in, "");
    ASSERT_TRUE(run.elements.has_value()) << testing::PrintToString(run.lines);
    // Results the engine did not touch come back reduced; the types as passed.
    const Elements out{10003, 1, -10001, -1, 9999, 9999, 0, 7, 0, 0, 0, -2};
    EXPECT_EQ(*run.elements, out);
    EXPECT_TRUE(run.areas_kept);
    if (returns_result()) {
        EXPECT_EQ(run.result, 42);
    } else {
        EXPECT_FALSE(run.result.has_value());
    }
    // NOMAIN in the panel transcript is the sign that the engine was reached; the unknown mode
    // test looks for its absence.
    EXPECT_NE(transcript.find("NOMAIN"), std::string::npos) << transcript;
}

// The engine must see type 1 for 10001, yet the caller gets its own 10001 back in element 0, with
// the result beside it in element 1.
TEST_P(XfrcallCall, TypeTenThousandAndOneIsSentAsTypeOne) {
    case_file(std::string(450, 'C') + "\r\n");
    const Elements in{10001, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const ProgramRun run = call('1', in, kLogon + "panel FTPSCRN\n  press 1\npanel FTPSCRN\n  press 2\n");
    ASSERT_TRUE(run.elements.has_value()) << testing::PrintToString(run.lines);
    EXPECT_EQ((*run.elements)[0], 10001);
    EXPECT_EQ((*run.elements)[1], 1) << transcript;
    if (returns_result()) {
        EXPECT_EQ(run.result, 0);
    }
    // In the configured name 'VELP.CASE.@.#' the @ has become the provider ID PR012345 and the #
    // the stamp U3661030 from the fake time.
    EXPECT_EQ(read_or_empty(sim->root() / "VELP.CASE.PR012345.U3661030"), std::string(450, 'C') + "\r\n");
}

TEST_P(XfrcallCall, SendWithAllZerosCallsTheEngineWithNoEntries) {
    case_file(std::string(450, 'C') + "\r\n");
    const ProgramRun run = call('1', Elements{}, kLogon + "panel FTPSCRN\n  press 1\npanel FTPSCRN\n  press 2\n");
    ASSERT_TRUE(run.elements.has_value()) << testing::PrintToString(run.lines);
    EXPECT_EQ(*run.elements, Elements{});
    if (returns_result()) {
        EXPECT_EQ(run.result, 0);
    }
    EXPECT_TRUE(transfer_commands(*sim).empty());
    // The engine ran its send transaction, over nothing.
    EXPECT_EQ(saved_transaction_number(), "000000043");
}

TEST_P(XfrcallCall, AShortProviderIdIsReadToItsNulAndPaddedWithBlanks) {
    // "PRV1" lies among the arguments: past its NUL come the next one's digits.
    const ProgramRun run = call('9', Elements{70000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "", "cstr:PRV1");
    ASSERT_TRUE(run.elements.has_value()) << testing::PrintToString(run.lines) << errors;
    EXPECT_EQ(read_or_empty(dir / "VELXFR.CFG").substr(config::kProviderId.offset, 8), "PRV1    ");
    if (returns_result()) {
        EXPECT_EQ(run.result, 42);
    }
}

// Mode 0, a digit between the valid ones and a letter are all turned down with -98, a different
// code from the -99 given when an area is NULL or the engine is missing. The elements come back
// exactly as passed.
TEST_P(XfrcallCall, AnUnknownModeGivesBadArgumentWithoutCallingTheEngine) {
    const Elements in{1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const char mode : {'5', '0', 'A'}) {
        SCOPED_TRACE(std::string("mode ") + mode);
        const ProgramRun run = call(mode, in, "");
        ASSERT_TRUE(run.elements.has_value()) << testing::PrintToString(run.lines);
        EXPECT_EQ(*run.elements, in);
        if (returns_result()) {
            EXPECT_EQ(run.result, -98);
        }
        EXPECT_NE(errors.find("is not 1, 2, 3, 8 or 9; nothing was run"), std::string::npos) << errors;
        EXPECT_EQ(transcript.find("NOMAIN"), std::string::npos) << transcript;
    }
    EXPECT_TRUE(log_of(*sim, "USER").empty()) << "the engine never connected";
}

TEST_P(XfrcallCall, ANullAreaSaysWhyOnStderrAndRunsNothing) {
    const ProgramRun run = call('9', Elements{}, "", "null");
    ASSERT_TRUE(run.elements.has_value()) << testing::PrintToString(run.lines);
    if (returns_result()) {
        EXPECT_EQ(run.result, -99);
    }
    EXPECT_NE(errors.find("XFRCALL: the provider_id area is NULL; nothing was run"), std::string::npos) << errors;
    // Still the number SetUp wrote: a send that ran would have moved it to 43.
    EXPECT_EQ(saved_transaction_number(), "000000042");
}

// The entry name itself becomes the test name's suffix. gtest takes only letters, digits and
// underscores there, which both names satisfy.
INSTANTIATE_TEST_SUITE_P(Entries, XfrcallCall, ::testing::Values("RunTransferA", "DLLCALL"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// XFRCALL alone in a folder: the engine is found neither beside it nor in
// the current directory.
class XfrcallWithoutEngine : public ::testing::TestWithParam<std::string> {};

TEST_P(XfrcallWithoutEngine, GivesMinus99AndWritesNothing) {
    TempDir lib("xfrcall-lib");
    // A copy, not a link: modules are looked for beside the real file.
    fs::copy_file(fs::path(VELXFR_DIST_DIR) / "XFRCALL.SO", lib / "XFRCALL.SO");
    // These are linked beside the copy so that the engine is what the call lacks. Were XFRCALL
    // itself not to load, the probe would exit with 3 before printing any elements.
    for (const char* name : {"libvelpanels.so", "libvelpanels_qt.so", "libvelftp.so"})
        fs::create_symlink(fs::path(VELXFR_DIST_DIR) / name, lib / name);
    TempDir work("xfrcall-work");
    EnvGuard panels("VELXFR_PANELS", "script:" + work.write("steps.txt", "").string());
    // The 10001 in a result place is there on purpose: when the engine runs it comes back as 1,
    // but here it must stay 10001, as nothing may be written.
    const Elements in{1, 10001, 2, -5, 3, 9999, 0, 0, 0, 0, 0, 0};
    const ProgramRun run = run_and_read(probe_args(work.path(), lib / "XFRCALL.SO", GetParam(), '1', in));
    ASSERT_TRUE(run.elements.has_value()) << testing::PrintToString(run.lines);
    EXPECT_EQ(*run.elements, in);
    EXPECT_TRUE(run.areas_kept);
    if (GetParam() == "RunTransferA") {
        EXPECT_EQ(run.result, -99);
    }
    EXPECT_FALSE(fs::exists(work / "VELXFR.CFG"));
}

INSTANTIATE_TEST_SUITE_P(Entries, XfrcallWithoutEngine, ::testing::Values("RunTransferA", "DLLCALL"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// Mode 9 needs no panel answers, hence the empty script. The stored 000001234 is printed as a
// number, without its leading zeros.
TEST(XfrcallExample, PrintsTheTransactionNumber) {
    auto sim = start_velsim({"--user", "VELP001:SECRET1"});
    ASSERT_NE(sim, nullptr) << "velsim did not start";
    TempDir dir("xfrcall-example");
    config::Record cfg = config_for_port(sim->port());
    set_text(field_span(cfg, config::kTransactionNumber), "000001234");
    ASSERT_TRUE(write_file(dir / "VELXFR.CFG", std::string(cfg.data(), cfg.size())));
    EnvGuard panels("VELXFR_PANELS", "script:" + dir.write("steps.txt", "").string());
    const ProgramRun run = run_and_read({XFRCALL_EXAMPLE, dir.path().string(), kProvider, "9"});
    EXPECT_EQ(run.lines, std::vector<std::string>{"Next transaction number: 1234"});
}

// Nothing listens on the port, so the script only has to close the error panel. After the mode,
// the arguments 1 and 3 are file types; both keep the result 0, shown as not handled, and the
// failure appears only in the overall -99.
TEST(XfrcallExample, ReportsNoConnection) {
    TempDir dir("xfrcall-example");
    const config::Record cfg = config_for_port(unused_port());
    ASSERT_TRUE(write_file(dir / "VELXFR.CFG", std::string(cfg.data(), cfg.size())));
    EnvGuard panels("VELXFR_PANELS", "script:" + dir.write("steps.txt", "panel FTPERROR\n  press &Ok\n").string());
    const ProgramRun run = run_and_read({XFRCALL_EXAMPLE, dir.path().string(), kProvider, "1", "1", "3"});
    EXPECT_EQ(run.lines, (std::vector<std::string>{"File type 1: Not handled (0)", "File type 3: Not handled (0)",
                                                   "Overall result: -99"}));
}

}  // namespace
}  // namespace velxfr::test
