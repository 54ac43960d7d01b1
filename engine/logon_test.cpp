// The logon's own decisions: the refusal codes a reply names, the strings
// sent for the user ID and the password, values that cannot be sent, and the
// password change panel's answers. Whole logons against velsim are in
// tests/engine.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <utility>

#include "engine/logon.h"
#include "engine/session.h"
#include "velos/secret.h"
#include "velpanels/script.h"

namespace velxfr::engine {
namespace {

namespace sc = gs::script;

// The code sits in the middle of the first of two lines, so a test built on this checks that
// classify_refusal finds it inside the text and not only at its start.
std::string reply_with(std::string_view errno_part) {
    return "530-Error on __passwd function call, " + std::string(errno_part) +
           ", rsncode=090C0256\r\n530 PASS command failed";
}

TEST(EngineLogonRefusal, EachCodeAndTheLaterRowWhenTwoAreNamed) {
    // An empty result means the reply named no code the logon knows. Focus follows the marked
    // field: 1 goes with alert_user, 2 with alert_password, and 0 with neither.
    const struct {
        const char* name;
        std::string reply;
        std::optional<std::int32_t> result;
        std::string_view message_start;
        bool alert_user, alert_password;
        int focus;
        bool change, no_cancel;
    } cases[] = {
        {"unknown user", reply_with("errno=143"), -21, "The Username is unknown!", true, false, 1, false, false},
        {"wrong password", reply_with("errno=111"), -22, "The PASSWORD is not valid", false, true, 2, false, false},
        {"new password refused", reply_with("errno=169"), -23, "The NEW PASSWORD is not valid!", false, false, 0, true,
         false},
        {"expired", reply_with("errno=168"), -24, "Your Password has Expired!", false, false, 0, true, true},
        {"revoked", reply_with("errno=163"), -25, "Password Revoked!", false, false, 0, false, false},
        // Both named: the revocation decides code and text; the wrong
        // password still marks its field.
        {"wrong password and revoked", reply_with("errno=111") + "\r\n" + reply_with("errno=163"), -25,
         "Password Revoked!", false, true, 2, false, false},
        {"revoked named first", "errno=163 errno=143", -25, "Password Revoked!", true, false, 1, false, false},
        {"no code", "530 PASS command refused.", std::nullopt, "530 PASS command refused.", false, false, 0, false,
         false},
        {"empty reply", "", std::nullopt, "", false, false, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Refusal r = classify_refusal(c.reply);
        EXPECT_EQ(r.result, c.result);
        // Only the start is compared, because the table holds shortened texts. The whole text of
        // one refusal is checked after the loop.
        EXPECT_TRUE(r.message.starts_with(c.message_start)) << r.message;
        EXPECT_EQ(r.alert_user, c.alert_user);
        EXPECT_EQ(r.alert_password, c.alert_password);
        EXPECT_EQ(r.focus, c.focus);
        EXPECT_EQ(r.change_password, c.change);
        EXPECT_EQ(r.disable_change_cancel, c.no_cancel);
    }
    // A bare code without any reply around it is enough, and the text asks for the new password on
    // a second line.
    EXPECT_EQ(classify_refusal("errno=168").message, "Your Password has Expired!\r\nPlease Enter a new password...");
}

// Each value comes from a fixed eight-character field padded with blanks, and the command needs it
// without the padding.
TEST(EngineLogonStrings, UserIdPasswordAndChange) {
    std::array<char, 8> user{'A', 'B', 'C', 'D', ' ', ' ', ' ', ' '};
    EXPECT_EQ(user_id_string(user), "ABCD");
    // The length is given because a literal alone would end at its first NUL. Taking the ID turns
    // the four trailing blanks into NULs in place, so a later reader of the field sees "ABCD" and
    // four NULs.
    EXPECT_EQ(std::string(user.data(), 8), std::string("ABCD\0\0\0\0", 8)) << "the field itself changes";
    // The ID ends at the first blank, not at the last character: "AB CD" gives "AB".
    std::array<char, 8> inner{'A', 'B', ' ', 'C', 'D', ' ', ' ', ' '};
    EXPECT_EQ(user_id_string(inner), "AB");

    const std::string password = "SECRET1 ";
    EXPECT_EQ(password_string(FieldView(password)), "SECRET1");
    // The second new-password field goes in the middle, the first last.
    const std::string first = "NEWPW1  ", again = "NEWPW2  ";
    // The two new values differ on purpose; with equal ones a swapped order would still pass.
    EXPECT_EQ(change_password_string(FieldView(password), FieldView(first), FieldView(again)), "SECRET1/NEWPW2/NEWPW1");
}

// CR and LF count wherever they stand, but a NUL only when text follows it. NULs at the end are
// padding, which user_id_string itself leaves in the field, so they must stay acceptable.
TEST(EngineLogonStrings, ValuesThatWouldBreakTheCommand) {
    const struct {
        // A std::string and not a char pointer, so that rows built with an explicit length of 8
        // keep what follows their NULs.
        std::string field;
        bool breaks;
    } cases[] = {
        {"ABCD    ", false},
        {std::string("ABCD\0\0\0\0", 8), false},
        {"        ", false},
        {"AB\rCD   ", true},
        {"ABCDEFG\n", true},
        {std::string("AB\0CD   ", 8), true},
        {std::string("\0ABC    ", 8), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holds_command_break(FieldView(c.field)), c.breaks) << ::testing::PrintToString(c.field);
}

class EnginePasswordChange : public ::testing::Test {
protected:
    // Declared before the session, which is built over it: members are constructed in this order
    // and destroyed in reverse, so the record outlives its user.
    std::array<char, callrec::kSize> record{};
    Session s{callrec::Span(record)};
};

// The first Ok finds NEWPW1 against NEWPW2 and leads to FTPERROR. The second show types only field
// 2, since field 1 still holds NEWPW1, and then both agree.
TEST_F(EnginePasswordChange, MismatchShowsThePanelAgainAndSetsMinusOne) {
    sc::Session panels({
        sc::panel("CHGPSWD").set(1, "NEWPW1").set(2, "NEWPW2").press("&Ok"),
        sc::panel("FTPERROR").expect(1, "Passwords do not match!\r\n\r\nTry Again...").press(1),
        sc::panel("CHGPSWD").set(2, "NEWPW1").press("&Ok"),
    });
    EXPECT_EQ(run_password_change(s, "SECRET1"), "SECRET1/NEWPW1/NEWPW1");
    EXPECT_FALSE(panels.failed()) << panels.error();
    // Zero steps left proves that the error panel and the second show really took place.
    EXPECT_EQ(panels.steps_left(), 0u);
    // The mismatch leaves its mark even though the second try succeeded; the cases that cancel or
    // close at once leave 0.
    EXPECT_EQ(s.overall(), -1);
}

// The result has no slashes, so it asks for a logon without a change. Differing fields are not
// compared on this way out: the script has a single step and no FTPERROR.
TEST(EnginePasswordChangeAnswers, CancelOrClosingKeepsThePlainPassword) {
    const struct {
        const char* name;
        sc::Step step;
    } cases[] = {
        {"Cancel with differing fields", sc::panel("CHGPSWD").set(1, "NEWPW1").set(2, "NEWPW2").press("&Cancel")},
        // Closing never reopens the panel, so nothing can keep the engine here.
        {"closed with differing fields", sc::panel("CHGPSWD").set(1, "NEWPW1").set(2, "NEWPW2").close()},
        {"closed with both blank", sc::panel("CHGPSWD").close()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A session of its own: CHGPSWD's fields keep what an earlier case typed.
        std::array<char, callrec::kSize> record{};
        Session s{callrec::Span(record)};
        sc::Session panels({c.step});
        EXPECT_EQ(run_password_change(s, "SECRET1"), "SECRET1");
        EXPECT_FALSE(panels.failed()) << panels.error();
        EXPECT_EQ(panels.steps_left(), 0u);
        EXPECT_EQ(s.overall(), 0);
    }
}

// With Cancel disabled, closing must not fall back to the plain password as it does above. The
// empty optional tells the caller that there is nothing to send.
TEST_F(EnginePasswordChange, ClosingWithCancelDisabledGivesUpTheLogon) {
    s.change.disable(panels::kChangeCancel);
    sc::Session panels({sc::panel("CHGPSWD").close()});
    EXPECT_EQ(run_password_change(s, "SECRET1"), std::nullopt);
    EXPECT_FALSE(panels.failed()) << panels.error();
}

TEST_F(EnginePasswordChange, FieldsKeepWhatTheyHeldBetweenShows) {
    {
        // The inner block ends this script before the next one starts, while the session and its
        // panel fields live on.
        sc::Session panels({sc::panel("CHGPSWD").set(1, "NEWPW1").set(2, "NEWPW1").press("&Ok")});
        EXPECT_EQ(run_password_change(s, "OLDPW1"), "OLDPW1/NEWPW1/NEWPW1");
    }
    // Nothing is typed here, so Ok succeeds only because both fields still hold NEWPW1. The first
    // part of the result is the password passed in, now NEWPW1 as well.
    sc::Session panels({sc::panel("CHGPSWD").press("&Ok")});
    EXPECT_EQ(run_password_change(s, "NEWPW1"), "NEWPW1/NEWPW1/NEWPW1");
    EXPECT_EQ(panels.steps_left(), 0u);
}

TEST(EngineLogonSecrets, NotDumpableFromTheLogonUntilTheCallEndsAndThePasswordsWiped) {
    // The later checks mean something only from this starting state, hence ASSERT, which ends the
    // test here if it does not hold.
    ASSERT_TRUE(velos::dumpable()) << "a test process starts dumpable";
    {
        std::array<char, callrec::kSize> record{};
        Session s{callrec::Span(record)};
        sc::Session panels({sc::panel("FTPLOGON").set(panels::kLogonPasswordField, "SECRET1").press("&Cancel")});
        run_logon(s);
        EXPECT_FALSE(panels.failed()) << panels.error();
        EXPECT_FALSE(velos::dumpable()) << "the logon panel keeps the password for Connect";
        EXPECT_EQ(s.logon.fields().text(panels::kLogonPasswordField), "SECRET1");
        // The change panel is not shown in this test, so its fields are filled by hand to give the
        // wipe something to remove.
        s.change.fields().set(panels::kNewPasswordField, "NEWPW1");
        s.change.fields().set(panels::kNewPasswordAgainField, "NEWPW1");

        s.wipe_passwords();  // as at the end of the call
        for (const auto& [fields, field] : {std::pair{s.logon.fields(), panels::kLogonPasswordField},
                                            std::pair{s.change.fields(), panels::kNewPasswordField},
                                            std::pair{s.change.fields(), panels::kNewPasswordAgainField}}) {
            const std::span<char> bytes = fields.bytes(field);
            // The whole width must be blank, not just the characters that were typed.
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(bytes.size(), ' ')) << "field " << field;
        }
    }
    // This stands outside the block because the session has to be destroyed first; inside it the
    // process was still not dumpable after Cancel.
    EXPECT_TRUE(velos::dumpable()) << "the state before the call comes back";
}

}  // namespace
}  // namespace velxfr::engine
