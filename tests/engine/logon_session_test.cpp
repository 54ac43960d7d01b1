// The logon in whole engine calls against velsim: FTPLOGON and CHGPSWD
// answered by the scripted back end, what reached the server read from
// velsim's command log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "shared/call_record.h"
#include "shared/config_record.h"
#include "support/env_guard.h"
#include "tests/engine/engine_fixture.h"
#include "velpanels/script.h"

namespace velxfr::test {
namespace {

namespace sc = gs::script;
using sc::Step;

// Event numbers of FTPSCRN, for press() and is_disabled(). The field numbers further down count
// separately, so the same value can appear in both.
inline constexpr std::uint16_t kMainOk = 1, kMainExit = 2, kMainConnect = 5;
inline constexpr std::uint16_t kChangeCancel = 3;
// Fields of FTPLOGON, for set(), tick(), expect() and field().
inline constexpr int kUserField = 1, kPasswordField = 2, kChangeBox = 3;
inline constexpr char kAlert[] = "F4";      // white on red
inline constexpr char kConnected[] = "2 ";  // green

Step logon(const std::string& user, const std::string& password) {
    return sc::panel("FTPLOGON").set(kUserField, user).set(kPasswordField, password).press("&Ok");
}
Step main_panel(const std::string& status) {
    return sc::panel("FTPSCRN").expect(4, status).press(kMainExit);
}

// A field without a colour of its own gives the empty string. The tables below use "" in that
// sense, for a field that must not be marked.
std::string colours_of(const sc::Entry& e, int field) {
    for (const auto& [f, pair] : e.colours)
        if (f == field) return pair;
    return "";
}

// A number in one of velsim's JSON log lines; -1 when the key is missing.
long json_number(const std::string& line, const std::string& key) {
    // The quotes keep a key from matching inside a longer one, and the blank after the colon is
    // part of velsim's format.
    const std::string tag = "\"" + key + "\": ";
    const auto at = line.find(tag);
    if (at == std::string::npos) return -1;
    std::size_t end = at + tag.size();
    long value = 0;
    // Tells a real 0 from a value with no digits. For "reply": 230, the loop builds 2, 23 and 230
    // and stops at the comma; a value that starts with a quote or a minus sign sets nothing, and
    // the result is -1 as for a missing key.
    bool any = false;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) {
        value = value * 10 + (line[end++] - '0');
        any = true;
    }
    return any ? value : -1;
}

// The accounts besides VELP001, then `more` of velsim's options.
std::vector<std::string> logon_accounts(std::vector<std::string> more = {}) {
    // VELP001 is not listed because serve() puts it in front of whatever it is given.
    std::vector<std::string> options{
        "--user", "ABCD:SECRET1",                             // a four-character user ID
        "--user", "VELX002:SECRET1", "--expired", "VELX002",  // a password that has expired
        "--user", "VELR003:SECRET1", "--revoked", "VELR003",  // a password revoked
    };
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

class Logon : public EngineWithServer {
protected:
    // Passed to the base class so that the velsim started by SetUp() already knows all the
    // accounts.
    Logon() : EngineWithServer(logon_accounts()) {}
    // All eight bytes of the field, padding included, so comparisons need a string built with an
    // explicit length.
    std::string stored_user_id() const { return saved_config().substr(config::kUserId.offset, 8); }
    // A fresh velsim whose refusals carry `lines` continuation lines before
    // their errno line, as a mainframe's long security replies do.
    void serve_long_replies(int lines) { serve(logon_accounts({"--long-replies", std::to_string(lines)})); }
    // Writes the whole of cfg to disk, so other changes to cfg have to be made before this call.
    void offer_user_id(std::string_view id) {
        set_text(field_span(cfg, config::kUserId), id, '\0');
        write_config(cfg);
    }
};

TEST_F(Logon, GoodLogonStoresTheUserIdAsSentAndSetsUpTheSession) {
    write_config(cfg);  // no user ID offered
    CallRecord call = make_call("VELP001", '1', {{1, 0}});
    // The password is typed in lower case although the account has SECRET1; the 230 checked below
    // shows that the logon succeeds regardless.
    run(call, {logon("ABCD", "secret1"), main_panel("Connected")});

    EXPECT_EQ(callrec::overall_result(call), 0);
    // A four-character user ID goes as four characters and is kept NUL-padded.
    EXPECT_EQ(stored_user_id(), std::string("ABCD\0\0\0\0", 8));
    const auto users = log_of(*sim, "USER");
    // A size check with ASSERT stands before each index here: after a failed logon the list may be
    // empty, and the test must stop instead of reading past its end.
    ASSERT_EQ(users.size(), 1u);
    EXPECT_TRUE(has(users[0], "\"arg\": \"ABCD\"")) << users[0];
    const auto passes = log_of(*sim, "PASS");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(json_number(passes[0], "reply"), 230);
    // The session options: ASCII transfers after the logon.
    const auto types = log_of(*sim, "TYPE");
    ASSERT_EQ(types.size(), 1u);
    EXPECT_TRUE(has(types[0], "\"arg\": \"A\"")) << types[0];
    // Log lines are numbered in seq, so this proves the order: TYPE A went out after PASS.
    EXPECT_GT(json_number(types[0], "seq"), json_number(passes[0], "seq"));

    // Before the logon panel the main panel shows itself not logged on; the
    // logon panel has the focus on the password.
    const auto main_all = shows("FTPSCRN");
    ASSERT_FALSE(main_all.empty());
    // main_shows would miss this one, as it holds waits only. The panel is first displayed with
    // function 1, behind the logon panel.
    EXPECT_EQ(main_all.front().function, 1);
    EXPECT_EQ(main_all.front().field(4), "DisConnected");
    const auto logons = waits("FTPLOGON");
    ASSERT_EQ(logons.size(), 1u);
    EXPECT_EQ(logons[0].focus, kPasswordField);
    ASSERT_EQ(main_shows.size(), 1u);
    EXPECT_EQ(colours_of(main_shows[0], 4), kConnected);
    EXPECT_FALSE(main_shows[0].is_disabled(kMainOk));
    EXPECT_FALSE(main_shows[0].is_disabled(kMainConnect));

    // The password is nowhere the engine writes or shows.
    for (const std::string& where : {transcript, saved_config(), history(), read_or_empty(sim->log_file())}) {
        std::string upper = where;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        EXPECT_FALSE(has(upper, "SECRET1"));
    }
}

// The refusals with one-line reasons and with 20 continuation lines before
// them: the codes must be found in a reply of any length.
class LogonReplies : public Logon, public ::testing::WithParamInterface<int> {};

TEST_P(LogonReplies, RefusalsShowTheirMessageMarkTheFieldAndCloseKeepsTheCode) {
    const int lines = GetParam();
    // Each row gives the input, the message, the result of the call, and how FTPLOGON must look
    // when it comes up again. Only a refusal that can be blamed on one field colours it; the focus
    // goes to the password unless the user ID was the problem.
    const struct {
        const char* name;
        const char* user;
        const char* password;
        const char* message;
        std::int32_t result;
        const char* user_colours;
        const char* password_colours;
        int focus;
    } cases[] = {
        {"unknown user", "NOBODY", "SECRET1", "The Username is unknown!\r\n\r\nTry Again!", -21, kAlert, "",
         kUserField},
        {"wrong password", "VELP001", "WRONG12",
         "The PASSWORD is not valid\r\nfor the User ID entered...\r\n\r\nTry Again!", -22, "", kAlert, kPasswordField},
        {"revoked", "VELR003", "SECRET1",
         "Password Revoked!\r\n\r\nPlease call VEL Network Services to\r\nre-instate your password...", -25, "", "",
         kPasswordField},
        // No code in the reply: the reply itself is shown and nothing is in
        // force, so closing the panel counts as a cancel.
        {"reply without a code", "VELP001", "AB/CDEF", "new password format invalid", -5, "", "", kPasswordField},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", continuation lines: " + std::to_string(lines));
        // A new velsim for each row, started with the parameter's number of continuation lines. It
        // gets a port of its own, so write_config() has to follow.
        ASSERT_NO_FATAL_FAILURE(serve_long_replies(lines));
        write_config(cfg);
        // With the logon panel closed after a refusal, the code of that refusal becomes the
        // overall result: -21 for the unknown user, -22 for the wrong password.
        CallRecord call = make_call("VELP001", '2');
        run(call, {logon(c.user, c.password), error_panel(c.message), sc::panel("FTPLOGON").close(),
                   main_panel("DisConnected")});
        EXPECT_EQ(callrec::overall_result(call), c.result);
        const auto logons = waits("FTPLOGON");
        // The first wait took the user's input, the second is the panel shown again after the
        // error. The marks are looked for on the second.
        ASSERT_EQ(logons.size(), 2u);
        EXPECT_EQ(colours_of(logons[1], kUserField), c.user_colours);
        EXPECT_EQ(colours_of(logons[1], kPasswordField), c.password_colours);
        EXPECT_EQ(logons[1].focus, c.focus);
        // Ok stays disabled without a session. at() throws when the main panel was never shown,
        // which fails the test instead of reading past the end.
        EXPECT_TRUE(main_shows.at(0).is_disabled(kMainOk));
    }
}

TEST_F(Logon, RetryAfterARefusalLogsOnWithNormalColours) {
    write_config(cfg);
    CallRecord call = make_call("VELP001", '1');
    run(call, {logon("NOBODY", "SECRET1"), error_panel("The Username is unknown!"), logon("VELP001", "SECRET1"),
               main_panel("Connected")});
    EXPECT_EQ(callrec::overall_result(call), 0);
    EXPECT_EQ(stored_user_id(), std::string("VELP001\0", 8));
    const auto logons = waits("FTPLOGON");
    ASSERT_EQ(logons.size(), 2u);
    // The mark belongs to the show after the refusal. The second logon still goes through and its
    // user ID is the one stored.
    EXPECT_EQ(colours_of(logons[1], kUserField), kAlert);
    // The alert lasted one show: the retry was sent on the same connection.
    const auto passes = log_of(*sim, "PASS");
    ASSERT_EQ(passes.size(), 2u);
    // Equal session numbers mean that the refusal did not cost the connection.
    EXPECT_EQ(json_number(passes[1], "session"), json_number(passes[0], "session"));
    EXPECT_EQ(json_number(passes[1], "reply"), 230);
}

TEST_F(Logon, PasswordChangeIsSentAsOldNewNewAndTheNewPasswordHolds) {
    // Provider and user ID are in the file from the start, so the engine has no reason to change
    // it. That makes the byte-for-byte comparison with the earlier content possible at the end.
    set_text(field_span(cfg, config::kProviderId), "VELP001");
    offer_user_id("VELP001");
    const std::string before = saved_config();
    CallRecord call = make_call("VELP001", '1');
    // Two logons in one call: the first changes the password, then Connect and Yes drop the
    // session, and the second logon has to succeed with NEWPW12. That proves the server took the
    // change and the engine did not tick the box again by itself.
    run(call,
        {sc::panel("FTPLOGON")
             .expect(kUserField, "VELP001")
             .set(kPasswordField, "SECRET1")
             .tick(kChangeBox)
             .press("&Ok"),
         sc::panel("CHGPSWD").set(1, "NEWPW12").set(2, "NEWPW12").press("&Ok"),
         sc::panel("FTPSCRN").expect(4, "Connected").press(kMainConnect), sc::message(gs::Reply::yes).with_style("24"),
         // The box was unticked by the change: this logon is a plain one.
         sc::panel("FTPLOGON").expect(kChangeBox, "0").set(kPasswordField, "NEWPW12").press("&Ok"),
         main_panel("Connected")});
    EXPECT_EQ(callrec::overall_result(call), 0);
    const auto passes = log_of(*sim, "PASS");
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_TRUE(has(passes[0], "\"password_changed\": true")) << passes[0];
    EXPECT_EQ(json_number(passes[1], "reply"), 230);
    // velsim reports for each PASS whether it changed the password. The second must say false: a
    // box left ticked would have sent another change.
    EXPECT_TRUE(has(passes[1], "\"password_changed\": false")) << passes[1];
    EXPECT_EQ(saved_config(), before) << "the user ID is unchanged and nothing else is stored";
    ASSERT_EQ(waits("CHGPSWD").size(), 1u);
    // A change the user asked for can be cancelled; one forced by an expired password cannot, as
    // the replies test further down checks.
    EXPECT_FALSE(waits("CHGPSWD")[0].is_disabled(kChangeCancel));
    // The change is told once, under the header; the plain logon after it says nothing.
    ASSERT_EQ(main_shows.size(), 2u);
    const std::string first = main_shows[0].field(1);
    EXPECT_TRUE(
        has(first, "Click OK to begin File Verification and Transfer...\r\n\r\nPassword changed for VELP001.\r\n"))
        << first;
    const std::string second = main_shows[1].field(1);
    // First and last position are equal when the text occurs once, and also when it is absent, as
    // both are then npos. What this rules out is a second notice.
    EXPECT_EQ(second.find("Password changed"), second.rfind("Password changed")) << second;
}

// The support trace of a whole call: the conversation is there, the old and
// the new password of a change are not (in any case).
TEST_F(Logon, TraceSettingWritesTheConversationWithoutThePasswords) {
    const auto trace = dir / "ftp.trace";
    // A named object, so the setting holds until the test ends; an unnamed one would be gone at
    // the end of this statement.
    const EnvGuard traced("VELXFR_FTP_TRACE", trace.string());
    offer_user_id("VELP001");
    CallRecord call = make_call("VELP001", '1');
    run(call, {sc::panel("FTPLOGON").set(kPasswordField, "SECRET1").tick(kChangeBox).press("&Ok"),
               sc::panel("CHGPSWD").set(1, "NEWPW12").set(2, "NEWPW12").press("&Ok"), main_panel("Connected")});
    // ASSERT, because a call that failed early would leave a trace without passwords for the wrong
    // reason.
    ASSERT_EQ(callrec::overall_result(call), 0);

    std::string text = read_or_empty(trace);
    for (const char* line : {"USER VELP001", "PASS ****", "230 ", "TYPE A", "QUIT"})
        EXPECT_TRUE(has(text, line)) << line << " missing from\n" << text;
    // Done after the search for the expected lines, which is exact. From here on any spelling of
    // the passwords would be found.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_FALSE(has(text, "SECRET1"));
    EXPECT_FALSE(has(text, "NEWPW12"));
}

TEST_P(LogonReplies, ServerAskingForANewPasswordOpensTheChangeAtOnce) {
    const int lines = GetParam();
    const struct {
        const char* name;
        const char* user;
        bool tick;
        // Null when the server itself asks for the change: the expired account gets its refusal on
        // the plain logon. The other row first sends a change of its own, with the current
        // password as the new one, to provoke the refusal.
        const char* first_new;  // what the first change sends
        const char* message;
        long errno_code;
        bool cancel_disabled;
        Step second_change;
        bool changed;
    } cases[] = {
        {"expired", "VELX002", false, nullptr, "Your Password has Expired!\r\nPlease Enter a new password...", 168,
         true, sc::panel("CHGPSWD").set(1, "NEWPW12").set(2, "NEWPW12").press("&Ok"), true},
        {"new password refused", "VELP001", true, "SECRET1",
         "The NEW PASSWORD is not valid!\r\n\r\n(Used within past twelve months, Equal to\r\n current password, "
         "Invalid format!)\r\n\r\nTry Again!",
         169, false, sc::panel("CHGPSWD").press("&Cancel"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", continuation lines: " + std::to_string(lines));
        ASSERT_NO_FATAL_FAILURE(serve_long_replies(lines));
        write_config(cfg);
        std::vector<Step> steps;
        Step first = sc::panel("FTPLOGON").set(kUserField, c.user).set(kPasswordField, "SECRET1");
        // The step is built in pieces because only one row ticks the box; press() completes it.
        if (c.tick) first.tick(kChangeBox);
        steps.push_back(first.press("&Ok"));
        if (c.first_new) steps.push_back(sc::panel("CHGPSWD").set(1, c.first_new).set(2, c.first_new).press("&Ok"));
        steps.push_back(error_panel(c.message));
        steps.push_back(c.second_change);  // no wait on FTPLOGON in between
        steps.push_back(main_panel("Connected"));
        CallRecord call = make_call("VELP001", '1');
        run(call, steps);

        EXPECT_EQ(callrec::overall_result(call), 0);
        const auto logons = shows("FTPLOGON");
        // Looks at all the shows, not just the waits. The second one must be function 1 with the
        // box ticked: the engine displays the logon panel in its changed state and goes straight
        // on to CHGPSWD without asking the user.
        ASSERT_GE(logons.size(), 2u);
        EXPECT_EQ(logons[1].function, 1);
        EXPECT_EQ(logons[1].field(kChangeBox), "1");
        const auto changes = waits("CHGPSWD");
        ASSERT_FALSE(changes.empty());
        // The last change panel is the one opened by the server's demand. Cancel is disabled for
        // the expired password, where no logon is possible without a change, and enabled where the
        // old password still works.
        EXPECT_EQ(changes.back().is_disabled(kChangeCancel), c.cancel_disabled);
        const auto passes = log_of(*sim, "PASS");
        // Two entries are needed before the index below, since size() - 2 is unsigned and would
        // wrap round for a shorter list.
        ASSERT_GE(passes.size(), 2u);
        // The last PASS but one is the refused one, with 168 or 169 as its reason; the last one
        // succeeded. In the cancelled row that last PASS carried the plain old password, hence 230
        // with no change reported.
        EXPECT_EQ(json_number(passes[passes.size() - 2], "errno"), c.errno_code);
        EXPECT_EQ(json_number(passes.back(), "reply"), 230);
        EXPECT_EQ(has(passes.back(), "\"password_changed\": true"), c.changed);
    }
}

// Parameter names in GoogleTest may hold letters, digits and underscores, so the words are run
// together: 0 gives OneLine, 20 gives 20ContinuationLines.
std::string reply_lines_name(const ::testing::TestParamInfo<int>& p) {
    return p.param == 0 ? "OneLine" : std::to_string(p.param) + "ContinuationLines";
}
// Separate prefixes for the two lengths let either be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Short, LogonReplies, ::testing::Values(0), reply_lines_name);
// z/OS refusals carry many continuation lines before the errno line that tells them apart.
INSTANTIATE_TEST_SUITE_P(Long, LogonReplies, ::testing::Values(20), reply_lines_name);

TEST_F(Logon, ClosingTheChangeOfAnExpiredPasswordEndsTheLogonWithItsCode) {
    write_config(cfg);
    CallRecord call = make_call("VELP001", '2');
    // Closing the change panel does not lead back to FTPLOGON: the next step is the main panel
    // without a session, and a further logon panel would find no step for it.
    run(call, {logon("VELX002", "SECRET1"), error_panel("Your Password has Expired!"), sc::panel("CHGPSWD").close(),
               main_panel("DisConnected")});
    EXPECT_EQ(callrec::overall_result(call), -24);
    EXPECT_EQ(log_of(*sim, "PASS").size(), 1u) << "the expired password is not sent again";
}

TEST_F(Logon, UserIdThatWouldBreakTheCommandIsRefusedOnThePanel) {
    // FTP ends a command at the line break, so an ID with one inside would reach the server as two
    // commands. The third ID needs its length of 5 spelled out, as the literal would otherwise end
    // at the NUL.
    const std::string unusable[] = {"AB\rCD", "AB\nCD", std::string("AB\0CD", 5)};
    for (const std::string& id : unusable) {
        // Prints the control characters as escapes, which keeps the failure message readable.
        SCOPED_TRACE(::testing::PrintToString(id));
        // A new server for each ID, so that the USER count of 1 below covers this round alone.
        ASSERT_NO_FATAL_FAILURE(serve(logon_accounts()));
        offer_user_id(id);
        CallRecord call = make_call("VELP001", '1');
        // The engine refuses the ID itself, with a message over the logon panel. The user then
        // types a good one on the same panel, and this is the first USER the server sees.
        run(call, {sc::panel("FTPLOGON").set(kPasswordField, "SECRET1").press("&Ok"),
                   sc::message(gs::Reply::ok).with_style("10").with_text("line break or a NUL").over("FTPLOGON"),
                   logon("VELP001", "SECRET1"), main_panel("Connected")});
        EXPECT_EQ(callrec::overall_result(call), 0);
        const auto logons = waits("FTPLOGON");
        ASSERT_EQ(logons.size(), 2u);
        EXPECT_EQ(colours_of(logons[1], kUserField), kAlert);
        EXPECT_EQ(logons[1].focus, kUserField);
        const auto users = log_of(*sim, "USER");
        ASSERT_EQ(users.size(), 1u) << "nothing of the unusable ID reached the server";
        EXPECT_TRUE(has(users[0], "\"arg\": \"VELP001\""));
        EXPECT_EQ(stored_user_id(), std::string("VELP001\0", 8));
    }
}

TEST_F(Logon, ConnectMenuItem) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        // sessions is the number of the connection on which the last PASS arrived, logons the
        // number of PASS commands. Yes gives 2 and 2, No gives 1 and 1. After a cancelled logon
        // the connection is still open, so Connect uses it and stays at session 1.
        std::size_t sessions;
        std::size_t logons;
    } cases[] = {
        {"logged on, Yes: a fresh connection",
         {logon("VELP001", "SECRET1"), sc::panel("FTPSCRN").press(kMainConnect),
          sc::message(gs::Reply::yes)
              .with_style("24")
              .with_text("You are already connected...\r\n\r\nDo you want to disconnect?"),
          sc::panel("FTPLOGON").press("&Ok"), main_panel("Connected")},
         2,
         2},
        {"logged on, No: nothing changes",
         {logon("VELP001", "SECRET1"), sc::panel("FTPSCRN").press(kMainConnect),
          sc::message(gs::Reply::no).with_style("24"), main_panel("Connected")},
         1,
         1},
        {"not logged on: the logon panel",
         {sc::panel("FTPLOGON").press("&Cancel"), sc::panel("FTPSCRN").expect(4, "DisConnected").press(kMainConnect),
          logon("VELP001", "SECRET1"), main_panel("Connected")},
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(serve(logon_accounts()));
        write_config(cfg);
        CallRecord call = make_call("VELP001", '1');
        run(call, c.steps);
        EXPECT_EQ(callrec::overall_result(call), 0);
        const auto passes = log_of(*sim, "PASS");
        ASSERT_EQ(passes.size(), c.logons);
        EXPECT_EQ(json_number(passes.back(), "session"), static_cast<long>(c.sessions));
        EXPECT_EQ(json_number(passes.back(), "reply"), 230);
        // Only the row that answers Yes opens a second connection. The first QUIT in the log must
        // then belong to session 1, as the second session ends later, with the call.
        if (c.sessions == 2) {
            const auto quits = log_of(*sim, "QUIT");
            ASSERT_FALSE(quits.empty());
            EXPECT_EQ(json_number(quits.front(), "session"), 1) << "the first connection was closed";
        }
    }
}

// A server whose refusals name a revocation after their own reason.
TEST_F(Logon, ReplyWithTwoCodesEndsWithTheLaterRow) {
    // Without the extra accounts, as VELP001 is all this test needs. Each refusal then names 163
    // in addition to its own reason.
    ASSERT_NO_FATAL_FAILURE(serve({"--also-errno", "163"}));
    write_config(cfg);
    CallRecord call = make_call("VELP001", '1');
    run(call,
        {logon("VELP001", "WRONG12"),
         error_panel("Password Revoked!\r\n\r\nPlease call VEL Network Services to\r\nre-instate your password..."),
         sc::panel("FTPLOGON").close(), main_panel("DisConnected")});
    // The reply carries 111 for the wrong password and 163 for the revocation. The later one
    // decides both message and result, so it is -25 here and not the -22 of a plain wrong
    // password.
    EXPECT_EQ(callrec::overall_result(call), -25);
    const auto passes = log_of(*sim, "PASS");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(json_number(passes[0], "errno"), 111);
    // The wrong password still marks its field.
    const auto logons = waits("FTPLOGON");
    ASSERT_EQ(logons.size(), 2u);
    EXPECT_EQ(colours_of(logons[1], kPasswordField), kAlert);
}

// A server that refuses every logon without naming a reason.
TEST_F(Logon, MismatchedNewPasswordsShowTheChangeAgainAndARefusalWithoutReasonGivesMinusOne) {
    ASSERT_NO_FATAL_FAILURE(serve({"--refuse", "PASS:530"}));
    write_config(cfg);
    CallRecord call = make_call("VELP001", '1');
    // The mismatch is found before anything is sent, and the change panel comes up again.
    // Cancelling it drops the change but not the logon, which goes on with the password already
    // typed.
    run(call,
        {sc::panel("FTPLOGON").set(kUserField, "VELP001").set(kPasswordField, "SECRET1").tick(kChangeBox).press("&Ok"),
         sc::panel("CHGPSWD").set(1, "NEWPW12").set(2, "NEWPW34").press("&Ok"),
         error_panel("Passwords do not match!\r\n\r\nTry Again..."), sc::panel("CHGPSWD").press("&Cancel"),
         // The plain password goes; the refusal names no code, so -1 stays.
         error_panel("PASS command refused"), sc::panel("FTPLOGON").close(), main_panel("DisConnected")});
    EXPECT_EQ(callrec::overall_result(call), -1);
    // Two change panels but a single PASS: the new passwords that did not match never reached the
    // server.
    EXPECT_EQ(waits("CHGPSWD").size(), 2u);
    EXPECT_EQ(log_of(*sim, "PASS").size(), 1u);
}

}  // namespace
}  // namespace velxfr::test
