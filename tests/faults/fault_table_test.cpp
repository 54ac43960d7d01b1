// What the FTP library does against a hostile or broken server: one table,
// each case a scripted server, the result code it must give, how long it may
// take, and that the old target stays whole with no temporary file left.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/scripted_ftp_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "velftp.h"
#include "velftp_options.h"

namespace velxfr::test {
namespace {

// The case stall_after_150 expects the text "nothing moved for 2 seconds", so a change here must
// be made there too.
constexpr int kTimeout = 2;  // seconds, the session's time-out in every case
// What TARGET holds before a case runs. For a get it is the file to be replaced, for a put it is
// the file that is sent.
const std::string kOld = "the old target\n";

// For Logon and ConnectTls the work is done by the time run() is called. The others need a logon
// first, and the test puts logon_steps() in front of their script.
enum class Op { Logon, GetBinary, GetAscii, Put, Listing, ConnectTls };

// Which certificate the scripted server is given. None means the ordinary server certificate,
// which is also handed over in cases without TLS.
enum class Cert { None, Untrusted, WrongHost };

// One row: the server's side of the exchange, what the client does and what must come out. Steps
// are played in order, so they have to follow the commands the library sends.
struct FaultCase {
    const char* name;
    std::string greeting;
    std::vector<ScriptStep> steps;  // after the logon (none for Logon and ConnectTls)
    Op op;
    // For Op::Listing this is the number of names instead, because velftp_open_listing() returns a
    // count. That is why listing_names_with_cr has 2 here.
    int32_t code;           // velftp_last_result_code afterwards (0: the operation succeeds)
    // The limit in seconds is this times kTimeout, plus 1: a value of 1 gives 3 seconds and 1.5
    // gives 4. A case that sat through two full time-outs would take at least 4 and fail either
    // way.
    double max_timeouts;    // the time it may take, in time-outs
    std::string text_part;  // the last reply text holds this
    // Last and with a default, so that rows without a certificate fault can leave it out.
    Cert cert = Cert::None;
};

// Test listings show the case by name.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Used for cases where the logon is just the way in. Logon cases bring their own steps, because
// the fault lies there.
std::vector<ScriptStep> logon_steps() {
    return {{"USER", "331 Password\r\n"}, {"PASS", "230 In\r\n"}};
}

// The port is known once the server listens, not when the table is built, so the reply carries a
// placeholder. A step like this is needed before each data connection.
ScriptStep epsv() {
    return ScriptStep::passive("EPSV", "229 Extended Passive Mode (|||%PORT%|)\r\n");
}

// The commands of a binary get in the order the library sends them. SIZE says 100, but a size in
// the 150 reply wins: short_of_150_size_binary sends 450 bytes after "150 Sending (1000 bytes)"
// and must report 450 of 1000. An empty last argument leaves out the final reply, for the cases
// that stall or flood at that point.
std::vector<ScriptStep> get_binary(std::string preliminary, std::string data, std::string after) {
    return {{"TYPE I", "200 Binary\r\n"},
            {"SIZE", "213 100\r\n"},
            epsv(),
            ScriptStep::download("RETR", std::move(preliminary), std::move(data), std::move(after))};
}

// size_reply answers SIZE, which a server may refuse in ASCII mode.
std::vector<ScriptStep> get_ascii(std::string size_reply, std::string preliminary, std::string data,
                                  std::string after) {
    // Line ends can make an ASCII transfer longer than the announced size, so the upper limit is
    // twice that size and not the size itself. Too few bytes are an error as in a binary get.
    return {{"TYPE A", "200 Ascii\r\n"},
            {"SIZE", std::move(size_reply)},
            epsv(),
            ScriptStep::download("RETR", std::move(preliminary), std::move(data), std::move(after))};
}

// Takes its arguments by value and moves them on, so a script from another helper can be extended
// inside a table row.
std::vector<ScriptStep> with(std::vector<ScriptStep> steps, ScriptStep last) {
    steps.push_back(std::move(last));
    return steps;
}

// An ASCII get of 450 bytes from a server that gives no size before or in
// the 150 reply, then the LIST of the file answered with `listing`.
std::vector<ScriptStep> get_ascii_then_list(std::string listing) {
    // With no size from SIZE or the 150 reply, the library asks for a LIST after the transfer. A
    // listed 1000 makes the 450 bytes a short transfer. A listing without a byte count leaves
    // nothing to compare, and the get succeeds.
    std::vector<ScriptStep> steps =
        get_ascii("550 SIZE not allowed in ASCII mode\r\n", "150 Sending\r\n", std::string(450, 'a'), "226 Done\r\n");
    // LIST runs over a data connection of its own, hence a second EPSV.
    steps.push_back(epsv());
    steps.push_back(ScriptStep::download("LIST", "150 Here\r\n", std::move(listing), "226 Listed\r\n"));
    return steps;
}

std::vector<FaultCase> cases() {
    // The twenty continuation lines come to 1,010 bytes, and the errno stands in the line after
    // them. A reply text cut off after its first part would lose it.
    const std::string lines20 = [] {
        std::string r;
        for (int i = 0; i < 20; ++i)
            r += "530-Line " + std::to_string(i) + " of the refusal, long enough to matter\r\n";
        return r + "530 PASS command failed : EDC5163I errno=163\r\n";
    }();
    // 80,000 lines of 14 bytes make 1,120,000 bytes without the "230 " line that would end the
    // reply. The lines are short, so a limit on line length alone would not stop them. The case
    // huge_line is the counterpart: 1,100,004 bytes in one line that does not end.
    std::string endless_lines;
    for (int i = 0; i < 80000; ++i) endless_lines += "230-and more\r\n";
    // 2,097,152 bytes, far above the 100 announced and above the 200 an ASCII get would still
    // take.
    const std::string big(2u << 20, 'x');
    // 50 lines stored as "a" LF (100 bytes) arrive as "a" CR LF.
    std::string fifty_lines_crlf;
    // 50 lines of 3 bytes are 150, more than the announced 100 but less than twice that, so the
    // get must succeed.
    for (int i = 0; i < 50; ++i) fifty_lines_crlf += "a\r\n";
    return {
        {"huge_line",
         "220 Ready\r\n",
         {{"USER", "331 P\r\n"}, {"PASS", "230-" + std::string(1100000, 'y')}},
         Op::Logon,
         VELFTP_ERROR_PROTOCOL,
         1,
         "too long"},
        {"endless_lines",
         "220 Ready\r\n",
         {{"USER", "331 P\r\n"}, {"PASS", endless_lines}},
         Op::Logon,
         VELFTP_ERROR_PROTOCOL,
         1,
         "too long"},
        {"code_out_of_range",
         "220 Ready\r\n",
         {{"USER", "331 P\r\n"}, {"PASS", "630 Who knows\r\n"}},
         Op::Logon,
         VELFTP_ERROR_PROTOCOL,
         1,
         "not an FTP reply"},
        {"twenty_line_refusal_keeps_errno",
         "220 Ready\r\n",
         {{"USER", "331 P\r\n"}, {"PASS", lines20}},
         Op::Logon,
         530,
         1,
         "errno=163"},
        {"greeting_120_flood",
         "120 Soon\r\n",
         {ScriptStep("", "120 Soon\r\n").then_flood("120 Soon\r\n", 50, 200)},
         Op::Logon,
         VELFTP_ERROR_TIMEOUT,
         1.5,
         "No answer from 127.0.0.1 port"},
        {"garbage_227",
         "220 Ready\r\n",
         {{"TYPE I", "200 Binary\r\n"},
          {"SIZE", "213 100\r\n"},
          {"EPSV", "500 No\r\n"},
          {"PASV", "227 Entering (a,b,c)\r\n"}},
         Op::GetBinary,
         VELFTP_ERROR_PROTOCOL,
         1,
         "PASV"},
        {"pasv_names_another_host",
         "220 Ready\r\n",
         {{"TYPE I", "200 Binary\r\n"},
          {"SIZE", "213 3\r\n"},
          {"EPSV", "500 No\r\n"},
          ScriptStep::passive("PASV", "227 Entering Passive Mode (10,9,8,7,%PASV%)\r\n"),
          ScriptStep::download("RETR", "150 Here\r\n", "new", "226 Done\r\n")},
         Op::GetBinary,
         0,
         1,
         "226"},
        {"more_than_announced_binary", "220 Ready\r\n", get_binary("150 Sending (100 bytes)\r\n", big, "226 Done\r\n"),
         Op::GetBinary, VELFTP_ERROR_PROTOCOL, 1, "more than the 100 bytes"},
        {"more_than_twice_announced_ascii", "220 Ready\r\n",
         get_ascii("550 SIZE not allowed in ASCII mode\r\n", "150 Sending (100 bytes)\r\n", big, "226 Done\r\n"),
         Op::GetAscii, VELFTP_ERROR_PROTOCOL, 1, "more than twice the 100 bytes"},
        {"ascii_grown_by_line_ends_is_taken", "220 Ready\r\n",
         get_ascii("213 100\r\n", "150 Sending\r\n", fifty_lines_crlf, "226 Done\r\n"), Op::GetAscii, 0, 1, "226"},
        {"short_of_150_size_binary", "220 Ready\r\n",
         get_binary("150 Sending (1000 bytes)\r\n", std::string(450, 'b'), "226 Done\r\n"), Op::GetBinary,
         VELFTP_ERROR_SHORT_TRANSFER, 1, "Received 450 of 1000 bytes"},
        {"short_of_150_size_ascii", "220 Ready\r\n",
         get_ascii("550 SIZE not allowed in ASCII mode\r\n", "150 Sending (1000 bytes)\r\n", std::string(450, 'a'),
                   "226 Done\r\n"),
         Op::GetAscii, VELFTP_ERROR_SHORT_TRANSFER, 1, "Received 450 of 1000 bytes"},
        {"short_of_size_ascii", "220 Ready\r\n",
         get_ascii("213 1000\r\n", "150 Sending\r\n", std::string(450, 'a'), "226 Done\r\n"), Op::GetAscii,
         VELFTP_ERROR_SHORT_TRANSFER, 1, "Received 450 of 1000 bytes"},
        {"short_of_listed_size_ascii", "220 Ready\r\n",
         get_ascii_then_list("-rw-r--r--   1 vel   vel    1000 Dec 31 10:30 VEL.DATA\r\n"), Op::GetAscii,
         VELFTP_ERROR_SHORT_TRANSFER, 1, "Received 450 of 1000 bytes"},
        {"listing_without_a_byte_count_is_taken", "220 Ready\r\n",
         get_ascii_then_list("Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname\r\n"
                             "VEL001 3390   2024/12/31  1    1  FB      450  6144  PS  'VEL.DATA'\r\n"),
         Op::GetAscii, 0, 1, "226 Done"},
        {"final_1xx_flood", "220 Ready\r\n",
         with(get_binary("150 Sending\r\n", std::string(100, 'z'), ""),
              ScriptStep("", "150 Still\r\n").then_flood("150 Still\r\n", 50, 200)),
         Op::GetBinary, VELFTP_ERROR_TIMEOUT, 1.5, "Timed out"},
        {"stall_after_150",
         "220 Ready\r\n",
         {{"TYPE I", "200 Binary\r\n"}, {"SIZE", "213 100\r\n"}, epsv(), ScriptStep::hang_data("RETR", "150 Go\r\n")},
         Op::GetBinary,
         VELFTP_ERROR_TIMEOUT,
         1.5,
         "nothing moved for 2 seconds"},
        {"stall_before_final_reply", "220 Ready\r\n", get_binary("150 Go\r\n", std::string(100, 'z'), ""),
         Op::GetBinary, VELFTP_ERROR_TIMEOUT, 1.5, "Timed out"},
        {"put_refused_with_long_451",
         "220 Ready\r\n",
         {{"TYPE I", "200 Binary\r\n"},
          epsv(),
          ScriptStep::upload("STOR", "150 Go\r\n",
                             "451-" + std::string(600, 'w') + "\r\n451 errno=28 out of space\r\n")},
         Op::Put,
         451,
         1,
         "451 errno=28 out of space"},
        {"put_drain_never_ends",
         "220 Ready\r\n",
         {{"TYPE I", "200 Binary\r\n"}, epsv(), ScriptStep::chatty_upload("STOR", "150 Go\r\n", "226 Done\r\n")},
         Op::Put,
         VELFTP_ERROR_TIMEOUT,
         1,
         "kept sending on the data connection"},
        {"listing_names_with_cr",
         "220 Ready\r\n",
         {epsv(), ScriptStep::download("NLST", "150 List\r\n", "GOOD.ONE\r\nBAD\rNAME\r\nALSO.GOOD\n", "226 Done\r\n")},
         Op::Listing,
         2,
         1,
         "226"},
        {"auth_tls_refused",
         "220 Ready\r\n",
         {{"AUTH TLS", "534 Not here\r\n"}},
         Op::ConnectTls,
         VELFTP_ERROR_TLS,
         1,
         "127.0.0.1 refused a secure connection (SSL): it answered AUTH TLS with \"534 Not here\""},
        {"untrusted_certificate",
         "220 Ready\r\n",
         {ScriptStep("AUTH TLS", "234 Go\r\n").then_tls()},
         Op::ConnectTls,
         VELFTP_ERROR_TLS,
         1,
         "The server certificate of 127.0.0.1 ",
         Cert::Untrusted},
        {"wrong_host_certificate",
         "220 Ready\r\n",
         {ScriptStep("AUTH TLS", "234 Go\r\n").then_tls()},
         Op::ConnectTls,
         VELFTP_ERROR_TLS,
         1,
         "The server certificate of 127.0.0.1 ",
         Cert::WrongHost},
    };
}

// The handle must still be open, so the test calls this before velftp_disconnect().
std::string reply_of(velftp_handle h) {
    char buf[VELFTP_REPLY_BUFFER_SIZE] = {};
    velftp_last_reply_text(h, buf, sizeof buf);
    return buf;
}

// Runs the case's operation; returns the listing's count for Op::Listing.
int32_t run(const FaultCase& c, velftp_handle h, const TempDir& dir) {
    // Here the connection or the logon was the operation itself. The test calls run() only after
    // it succeeded, so 0 passes that on.
    if (c.op == Op::ConnectTls || c.op == Op::Logon) return 0;
    const std::string target = dir.file("TARGET");
    switch (c.op) {
        case Op::GetBinary:
        case Op::GetAscii:
            // A get uses the type set on the session, so it is set first. A put is given its type
            // as an argument.
            velftp_transfer_type(h, c.op == Op::GetAscii ? VELFTP_TYPE_ASCII : VELFTP_TYPE_BINARY);
            return velftp_get_file(h, target.c_str(), "'VEL.DATA'", 0, 0);
        case Op::Put:
            // TARGET is the source here, so the check that it still holds kOld shows that a put
            // leaves the local file alone.
            return velftp_put_file(h, target.c_str(), "'VEL.DATA'", VELFTP_TYPE_BINARY, 0);
        case Op::Listing:
            return velftp_open_listing(h, "'VEL.*'", 0);
        default:
            return -1;
    }
}

// Has no state of its own: server, folder and handle are made inside the test, so one case cannot
// disturb the next.
class FaultTable : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTable, GivesItsResultWithinItsBound) {
    const FaultCase& c = GetParam();
    const TestCa& ca = TestCa::get();
    ASSERT_TRUE(ca.ok());
    const CertAndKey* cert = c.cert == Cert::Untrusted   ? &ca.untrusted()
                             : c.cert == Cert::WrongHost ? &ca.wrong_host()
                                                         : &ca.server();
    std::vector<ScriptStep> steps = c.steps;
    const bool logs_on = c.op != Op::Logon && c.op != Op::ConnectTls;
    const std::vector<ScriptStep> logon = logon_steps();
    // The logon goes in front because its commands come before those of the operation. The
    // parameter is const, so this works on a copy of its steps.
    if (logs_on) steps.insert(steps.begin(), logon.begin(), logon.end());
    ScriptedFtpServer server(c.greeting, steps, cert->cert, cert->key);
    ASSERT_TRUE(server.ok());
    TempDir dir("velftp-fault");
    dir.write("TARGET", kOld);

    // The clock covers connect, logon and operation, so a wait in any of them counts towards the
    // bound. It is stopped before the disconnect.
    const auto start = std::chrono::steady_clock::now();
    const int32_t flags = c.op == Op::ConnectTls ? VELFTP_OPTION_SECURE : 0;
    const velftp_handle h = velftp_connect("127.0.0.1", server.port(), 0, 0, kTimeout, flags, 0);
    // Even after a failed connect the code and text are read from the handle below. The logon is
    // skipped then, so it cannot replace them.
    int32_t result = velftp_is_connected(h) == 1 ? 0 : -1;
    if (result == 0 && c.op != Op::ConnectTls) result = velftp_log_on(h, "VELT001", "SECRET1", 0);
    if (result == 0) result = run(c, h, dir);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Read before the listing is walked and the handle closed, so that code and text are still
    // those of the operation.
    const int32_t code = velftp_last_result_code(h);
    const std::string text = reply_of(h);
    // A success returns 0 and a listing its count. Otherwise the return value is just -1 and the
    // reason is in the last result code.
    if (c.code == 0 || c.op == Op::Listing) {
        EXPECT_EQ(result, c.code) << text;
    } else {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(code, c.code) << text;
    }
    EXPECT_NE(text.find(c.text_part), std::string::npos) << text;
    EXPECT_LT(took, c.max_timeouts * kTimeout + 1.0) << "seconds";
    // After a time-out or a lost connection the session must be closed. A reply that came late
    // would otherwise be taken for the answer to the next command.
    if (code == VELFTP_ERROR_TIMEOUT || code == VELFTP_ERROR_CONNECTION_LOST) {
        EXPECT_EQ(velftp_is_connected(h), 0);
    }
    if (c.op == Op::Listing) {
        std::vector<std::string> names;
        char name[256];
        while (velftp_next_entry(h) == 0 && velftp_entry_name(h, name, sizeof name) > 0) names.emplace_back(name);
        // The middle name holds a bare CR and is left out, while ALSO.GOOD ends in LF alone and is
        // accepted. This has to agree with the count of 2 checked above.
        EXPECT_EQ(names, (std::vector<std::string>{"GOOD.ONE", "ALSO.GOOD"}));
    }
    // Has to come before the mismatches are read, since that check relies on the QUIT sent here.
    velftp_disconnect(h);
    // A case that fails may stop partway through its script, so steps left over say nothing there.
    if (c.code == 0) {
        // Its QUIT would meet a step not yet played: a success takes the whole script.
        EXPECT_EQ(server.mismatches(), std::vector<std::string>{}) << "a case that succeeds plays its whole script";
    }
    // A successful get is the one outcome that may change TARGET. After a failed get, a put, a
    // listing or a logon it must hold what was written at the start.
    const bool replaced = c.code == 0 && (c.op == Op::GetBinary || c.op == Op::GetAscii);
    if (!replaced) {
        EXPECT_EQ(read_file(dir.file("TARGET")), kOld) << "the old target stays";
    }
    // A partly received file left beside the target would show up as a second name.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"TARGET"})) << "no temporary file is left";
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FaultTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velxfr::test
