// The scripted back end driven from steps in code: what a step may do, how a
// run ends, and what the record and the transcript hold.
#include <gtest/gtest.h>

#include <string>

#include "example_panels.h"
#include "support/temp_dir.h"
#include "velpanels/nomain.h"
#include "velpanels/script.h"

namespace {

namespace sc = gs::script;
using example::kLogon;
using example::kMain;
using example::kSettings;

// Plain substring search. The checks look for a telling fragment of an error or transcript and
// leave the wording around it free. An empty part would match any text.
bool has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Steps are taken in the order given, whichever Panel object makes the call. The script here
// therefore fixes the order of the calls below: the LOGON wait, the message box over MAINPNL, then
// the MAINPNL wait.
TEST(PanelsScript, GoodPathRecordsEveryCall) {
    sc::Session s({
        sc::panel("LOGON").set(1, "USER1").set(2, "sekret1").press(1),
        sc::message(gs::Reply::yes).with_style("24").with_text("sure"),
        sc::panel("MAINPNL").expect(2, "Connected").press("&Exit"),
    });
    // This first display takes no step, so the LOGON step is still next when logon waits, although
    // MAINPNL came up earlier.
    gs::Panel main(kMain);
    main.fields().set(2, "Connected");
    EXPECT_EQ(main.refresh(), gs::kEventNone);  // function 1: recorded, no step

    gs::Panel logon(kLogon);
    logon.set_focus(2);
    EXPECT_EQ(logon.show(), 1);
    EXPECT_EQ(logon.fields().text(1), "USER1");
    EXPECT_EQ(logon.fields().text(2), "sekret1");
    EXPECT_EQ(logon.control().function, gs::kShowAndWait);

    // The pending message turns the next show into a message box, which takes the message step
    // instead of a panel step. That is why a second show follows before "&Exit" can be pressed.
    // Yes under style 24 answers 8058, and the caption "&Exit" then resolves to event 2.
    main.set_message("Are you sure?", "24");
    EXPECT_EQ(main.show(), gs::kReplyYesOfYesNo);
    EXPECT_FALSE(main.control().has_message());  // the request is cleared
    EXPECT_EQ(main.show(), 2);

    EXPECT_FALSE(s.failed()) << s.error();
    EXPECT_EQ(s.steps_left(), 0u);
    const auto mains = s.shows("MAINPNL");
    // Three entries for MAINPNL: the refresh, the show that carried the message, and the show that
    // took the panel step. Indexes 0 and 2 below are the first and the last of these.
    ASSERT_EQ(mains.size(), 3u);
    EXPECT_EQ(mains[0]->function, 1);
    EXPECT_FALSE(mains[0]->used_step);
    EXPECT_EQ(mains[0]->field(2), "Connected");
    EXPECT_TRUE(mains[2]->used_step);
    EXPECT_EQ(mains[2]->event, 2);
    const auto logons = s.shows("LOGON");
    ASSERT_EQ(logons.size(), 1u);
    EXPECT_EQ(logons[0]->focus, 2);
    EXPECT_EQ(logons[0]->field(2), "");  // shown before the user typed
    ASSERT_EQ(logons[0]->input.size(), 2u);
    // The typed password is masked in the recorded input, while the program's own field area
    // received the real "sekret1".
    EXPECT_EQ(logons[0]->input[1].value, sc::kMask);
    const auto messages = s.entries(sc::EntryKind::message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->text, "Are you sure?");
    EXPECT_EQ(messages[0]->style, "24");
    EXPECT_EQ(messages[0]->event, gs::kReplyYesOfYesNo);
    // Same window for every show of a panel.
    EXPECT_EQ(mains[0]->window, mains[2]->window);
    EXPECT_NE(mains[0]->window, logons[0]->window);
}

TEST(PanelsScript, WrongPanelEndsTheRunAndEveryCallAnswersClose) {
    // The second step would fit MAINPNL, but steps are not searched for a match: the next one has
    // to fit or the run ends.
    sc::Session s({sc::panel("LOGON").press(1), sc::panel("MAINPNL").press(2)});
    gs::Panel main(kMain);
    EXPECT_EQ(main.show(), gs::kEventClose);
    EXPECT_TRUE(s.failed());
    EXPECT_TRUE(has(s.error(), "LOGON")) << s.error();
    EXPECT_TRUE(has(s.error(), "MAINPNL")) << s.error();
    EXPECT_TRUE(has(s.transcript(), "error: ")) << s.transcript();

    // From now on: waits, refreshes, messages and dialogs all answer as closed.
    gs::Panel logon(kLogon);
    EXPECT_EQ(logon.show(), gs::kEventClose);
    // A refresh in a running session answers kEventNone. Once the run has ended it answers close
    // too, so a program that looks at the answer of its refreshes also learns of the end.
    EXPECT_EQ(main.refresh(), gs::kEventClose);
    main.set_message("Anything?", "24");
    EXPECT_EQ(main.show(), gs::kEventClose);
    EXPECT_EQ(gs::browse_folder(main.window(), "t").status, gs::DialogStatus::cancelled);
    // The step that did not fit counts as taken: two were given and one is left. The calls made
    // after the failure took none.
    EXPECT_EQ(s.steps_left(), 1u);
}

TEST(PanelsScript, RunningOutOfStepsEndsTheRun) {
    sc::Session s({sc::panel("MAINPNL").press(1)});
    gs::Panel main(kMain);
    EXPECT_EQ(main.show(), 1);
    // The first show used up the single step, so this one finds none and ends the run. A wait
    // cannot be answered without a step.
    EXPECT_EQ(main.show(), gs::kEventClose);
    EXPECT_TRUE(has(s.error(), "out of steps")) << s.error();
    EXPECT_TRUE(has(s.error(), "MAINPNL")) << s.error();
    main.set_message("x", "20");
    EXPECT_EQ(main.show(), gs::kEventClose);
}

TEST(PanelsScript, MessageRepliesByStyle) {
    struct Case {
        const char* style;
        gs::Reply reply;
        std::uint16_t event;  // 8003 when the reply is not one of the style's buttons
    };
    // The event depends on the style as well as the reply: yes is 8056 under style 23 but 8058
    // under 24, while cancel is 8051 under both 22 and 23. In the last three rows the reply has no
    // button in that style, so the step does not fit.
    const Case cases[] = {
        {"00", gs::Reply::ok, 8055},     {"30", gs::Reply::ok, 8055},  {"22", gs::Reply::ok, 8055},
        {"22", gs::Reply::cancel, 8051}, {"23", gs::Reply::yes, 8056}, {"23", gs::Reply::no, 8057},
        {"23", gs::Reply::cancel, 8051}, {"24", gs::Reply::yes, 8058}, {"24", gs::Reply::no, 8059},
        {"24", gs::Reply::ok, 8003},     {"20", gs::Reply::yes, 8003}, {"22", gs::Reply::no, 8003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(static_cast<int>(c.reply)));
        // A fresh session for each row, because a failed run stays ended and would answer close to
        // the rows after it.
        sc::Session s({sc::message(c.reply)});
        gs::Panel main(kMain);
        main.set_message("Question", c.style);
        EXPECT_EQ(main.show(), c.event);
        // In this table 8003 stands only for a failed step, so the expected event also tells
        // whether the run should have ended.
        EXPECT_EQ(s.failed(), c.event == gs::kEventClose);
    }
    // A plain notice, under function 1: the box still takes its step.
    sc::Session s({sc::message(gs::Reply::ok).with_style("notice1")});
    gs::Panel main(kMain);
    // The notice number becomes part of the style that the step checks: number 1 is matched as
    // "notice1".
    main.set_notice("No Application was found to open the document!", 1);
    EXPECT_EQ(main.refresh(), gs::kReplyOk);
    EXPECT_FALSE(s.failed()) << s.error();
}

TEST(PanelsScript, MessageStepChecksTextStyleAndPanel) {
    {
        // A fragment may span a CR LF, read as a blank.
        sc::Session s({sc::message(gs::Reply::yes).with_text("delete this file").over("MAINPNL")});
        gs::Panel main(kMain);
        main.set_message("Are you sure you want to delete this\r\nfile from the server?", "24");
        EXPECT_EQ(main.show(), gs::kReplyYesOfYesNo);
        EXPECT_FALSE(s.failed()) << s.error();
    }
    struct Case {
        sc::Step step;
        const char* part;
    };
    // Each case breaks one condition against the same box, text "Hello" and style 30 over MAINPNL:
    // the style, the text, the panel beneath, and last the kind of step. A panel step cannot
    // answer a message box, even when it names the right panel.
    const Case cases[] = {
        {sc::message(gs::Reply::ok).with_style("24"), "style 24"},
        {sc::message(gs::Reply::ok).with_text("Goodbye"), "Goodbye"},
        {sc::message(gs::Reply::ok).over("LOGON"), "LOGON"},
        {sc::panel("MAINPNL").press(1), "message box"},
    };
    for (const Case& c : cases) {
        sc::Session s({c.step});
        gs::Panel main(kMain);
        main.set_message("Hello", "30");
        EXPECT_EQ(main.show(), gs::kEventClose);
        EXPECT_TRUE(has(s.error(), c.part)) << s.error();
    }
}

TEST(PanelsScript, StepsThatDoNotFitThePanel) {
    struct Case {
        sc::Step step;
        const char* part;
    };
    // Each step has one misfit. "TOOLONGUSER" is 11 characters for a field of 8, while "A\r\nB" is
    // 4 and would fit but for its line break. "ADMIN" fits too and fails only on protection.
    // Pressing 2, which is Cancel, keeps the minimum length check on the password out of these
    // cases.
    const Case cases[] = {
        {sc::panel("LOGON").set(9, "x").press(1), "no field 9"},
        {sc::panel("LOGON").set(1, "TOOLONGUSER").press(2), "holds 8 characters"},
        {sc::panel("LOGON").set(3, "x").press(2), "0 or 1"},
        {sc::panel("LOGON").set(1, "A\r\nB").press(2), "line break"},
        {sc::panel("LOGON").set(1, "ADMIN").press(2), "protected"},
        {sc::panel("LOGON").press(77), "no control that gives event 77"},
        {sc::panel("LOGON").press("Help"), "no button or menu item \"Help\""},
    };
    for (const Case& c : cases) {
        sc::Session s({c.step});
        gs::Panel logon(kLogon);
        // The second argument switches protection on or off, so field 1 is protected in the one
        // case that expects it and open in the others.
        logon.protect(1, std::string(c.part) == "protected");
        EXPECT_EQ(logon.show(), gs::kEventClose) << c.part;
        EXPECT_TRUE(has(s.error(), c.part)) << s.error();
    }
    {
        sc::Session s({sc::panel("MAINPNL").set(1, "typing").press(2)});
        gs::Panel main(kMain);
        EXPECT_EQ(main.show(), gs::kEventClose);
        EXPECT_TRUE(has(s.error(), "text view and takes no typing")) << s.error();
    }
    {
        sc::Session s({sc::panel("MAINPNL").expect(2, "Online").press(2)});
        gs::Panel main(kMain);
        main.fields().set(2, "DisConnected");
        EXPECT_EQ(main.show(), gs::kEventClose);
        // The error quotes what the field really shows, which tells a script writer what the
        // program had put there.
        EXPECT_TRUE(has(s.error(), "shows \"DisConnected\"")) << s.error();
    }
    {
        // A secret value can be typed but never checked.
        sc::Session s({sc::panel("LOGON").expect(2, "x").press(2)});
        gs::Panel logon(kLogon);
        EXPECT_EQ(logon.show(), gs::kEventClose);
        EXPECT_TRUE(has(s.error(), "secret")) << s.error();
    }
}

TEST(PanelsScript, DisabledCommandsCannotBeChosen) {
    sc::Session s({
        sc::panel("MAINPNL").press("View Log"),  // the item is enabled again
        sc::panel("MAINPNL").press(1),
    });
    gs::Panel main(kMain);
    // Disabling goes by event number, while the step chooses by caption. "View Log" resolves to
    // event 7, so the step goes through only if the second call has lifted the first.
    main.disable(7);
    main.disable(7, false);
    EXPECT_EQ(main.show(), 7);
    main.disable(1);
    EXPECT_EQ(main.show(), gs::kEventClose);
    // The error gives both the caption and the event number, although the step named only the
    // number.
    EXPECT_TRUE(has(s.error(), "\"&Ok\" (event 1) is disabled on panel MAINPNL")) << s.error();
}

TEST(PanelsScript, CloseShortcutAndCheckBoxEvents) {
    sc::Session s({
        sc::panel("MAINPNL").close(),
        sc::panel("MAINPNL").press(8010),
        sc::panel("MAINPNL").press(9001),  // a shortcut without a visible control
        sc::panel("SETTINGS").tick(1, false).press(1001),
        sc::panel("SETTINGS").press(1001),
    });
    gs::Panel main(kMain);
    // A scripted close gives 8003, the same value a failed run answers. The two are told apart by
    // what follows: here the run goes on and the next shows take their steps.
    EXPECT_EQ(main.show(), 8003);
    EXPECT_EQ(main.show(), 8010);
    EXPECT_EQ(main.show(), 9001);
    gs::Panel settings(kSettings);
    settings.fields().set_checked(1, true);
    EXPECT_EQ(settings.show(), 1001);
    // The step's tick(1, false) is written back over the true that the program had set before the
    // show.
    EXPECT_FALSE(settings.fields().checked(1));
    settings.protect(1);  // a protected check box gives no click
    EXPECT_EQ(settings.show(), gs::kEventClose);
    EXPECT_TRUE(has(s.error(), "check box \"Backups:\" (event 1001) is disabled")) << s.error();
}

// A refused step does not end the show. The first step types 3 characters where 6 are needed, the
// refusal is noted, and the same wait goes on to the second step, whose 6 characters pass. Three
// steps thus serve two calls to show.
TEST(PanelsScript, MinimumLengthRefusal) {
    sc::Session s({
        sc::panel("LOGON").set(2, "abc").expect_refusal().press(1), sc::panel("LOGON").set(2, "abcdef").press(1),
        sc::panel("LOGON").set(2, "").press(2),  // Cancel runs no checks
    });
    gs::Panel logon(kLogon);
    EXPECT_EQ(logon.show(), 1);  // one wait: the panel stayed after refusing
    EXPECT_EQ(logon.fields().text(2), "abcdef");
    EXPECT_EQ(logon.show(), 2);
    EXPECT_FALSE(s.failed()) << s.error();
    const auto refusals = s.entries(sc::EntryKind::refusal);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0]->text, "Password must be at least 6 characters but no more than 8!");
    EXPECT_EQ(refusals[0]->style, "Error");
    // The refusal has an entry of its own kind and adds no show entry, so the two waits count as
    // two shows.
    EXPECT_EQ(s.shows("LOGON").size(), 2u);
    EXPECT_TRUE(has(s.transcript(), "refused event 1")) << s.transcript();
}

TEST(PanelsScript, RefusalMustBeWhatTheStepSays) {
    {
        // The same short password as in the test above, but without expect_refusal: a refusal that
        // the step did not announce ends the run.
        sc::Session s({sc::panel("LOGON").set(2, "abc").press(1)});
        gs::Panel logon(kLogon);
        EXPECT_EQ(logon.show(), gs::kEventClose);
        EXPECT_TRUE(has(s.error(), "refused event 1: field 2 holds fewer than 6")) << s.error();
    }
    {
        // Seven characters lie within the 6 to 8 allowed, so the panel accepts event 1. An
        // announced refusal that does not come is a failure as well.
        sc::Session s({sc::panel("LOGON").set(2, "abcdefg").expect_refusal().press(1)});
        gs::Panel logon(kLogon);
        EXPECT_EQ(logon.show(), gs::kEventClose);
        EXPECT_TRUE(has(s.error(), "to refuse event 1, but it took it")) << s.error();
    }
    {
        // After a refusal the panel stays: a step for another panel does not fit.
        sc::Session s({sc::panel("LOGON").set(2, "abc").expect_refusal().press(1), sc::panel("MAINPNL").press(2)});
        gs::Panel logon(kLogon);
        EXPECT_EQ(logon.show(), gs::kEventClose);
        EXPECT_TRUE(has(s.error(), "MAINPNL")) << s.error();
        EXPECT_TRUE(has(s.error(), "LOGON")) << s.error();
    }
    {
        // A protected field is not checked.
        sc::Session s({sc::panel("LOGON").press(1)});
        gs::Panel logon(kLogon);
        // Field 2 is still empty, fewer than the 6 characters required, so event 1 gets through
        // only because of the protection.
        logon.protect(2);
        EXPECT_EQ(logon.show(), 1);
    }
}

TEST(PanelsScript, SecretsNeverReachTheRecordOrTheTranscript) {
    velxfr::test::TempDir dir("velpanels");
    const std::string path = (dir / "transcript.txt").string();
    std::string transcript;
    {
        // The third step types the secret's value into LOGON field 1, which is not secret and so
        // is not masked by its definition. By then that field is protected, so the step fails
        // there and its error text must not repeat the value.
        sc::Session s({sc::panel("LOGON").set(2, "sekret1").press(1), sc::panel("SETTINGS").set(3, "hidden42").press(3),
                       sc::panel("LOGON").set(1, "sekret1").press(9)},  // the error names no value
                      path);
        gs::Panel logon(kLogon);
        // The program's own value has to be masked too, not just what a step types. The snapshot
        // is taken before typing, so the first LOGON entry holds this one.
        logon.fields().set(2, "oldpass1");
        EXPECT_EQ(logon.show(), 1);
        gs::Panel settings(kSettings);
        EXPECT_EQ(settings.show(), 3);
        settings.fields().set(3, "hidden42");
        logon.protect(1);
        EXPECT_EQ(logon.show(), gs::kEventClose);  // protected field, value not echoed
        EXPECT_EQ(logon.refresh(), gs::kEventClose);
        for (const sc::Entry& e : s.record()) {
            for (const sc::FieldValue& f : e.fields) {
                // These two are the secret fields. An empty one is recorded as empty, not as the
                // mask, so both values are allowed.
                if ((e.panel == "LOGON" && f.field == 2) || (e.panel == "SETTINGS" && f.field == 3)) {
                    EXPECT_TRUE(f.value.empty() || f.value == sc::kMask) << f.value;
                }
            }
        }
        EXPECT_EQ(s.shows("LOGON")[0]->field(2), sc::kMask);
        // Copied while the session still exists, because the file is read after its destructor has
        // run and the closing "end:" line has been written.
        transcript = s.transcript();
    }
    const auto file = velxfr::test::read_file(path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->rfind(transcript, 0), 0u);  // the file holds the same text, then the end
    EXPECT_TRUE(has(*file, "\nend: the run ended early: ")) << *file;
    for (const std::string& text : {*file, transcript}) {
        EXPECT_FALSE(has(text, "sekret1")) << text;
        EXPECT_FALSE(has(text, "oldpass1")) << text;
        EXPECT_FALSE(has(text, "hidden42")) << text;
        // The absence checks above would also pass on an empty text. This one shows that the
        // secret fields were written, in masked form.
        EXPECT_TRUE(has(text, "\"********\"")) << text;
    }
}

TEST(PanelsScript, ListSelectionAndRefill) {
    sc::Session s({
        sc::panel("MAINPNL").select(1, 2).press(61529),
        sc::panel("MAINPNL").select(1, 4).press(1),
    });
    gs::Panel main(kMain);
    const gs::ListArea l = main.lists();
    l.set_count(1, 3);
    // The name is 14 characters and the 6 blanks bring it to 20, which puts the date at offset 20,
    // in the next column. The record cuts the row by column, drops the padding and joins the parts
    // with a bar.
    l.set_row(1, 1, std::string("ALPHA.U1231200") + std::string(6, ' ') + "20240101");
    l.set_row(1, 2, "BETA");
    l.set_row(1, 3, "GAMMA");
    l.request_refill();
    main.fields().set(3, "000000007");  // stale: the field follows the rows' flags
    EXPECT_EQ(main.refresh(), gs::kEventNone);
    EXPECT_EQ(main.fields().text(3), "000000000");
    // The refresh has used up the first request, so it is made again for the coming wait to be
    // recorded as a refill.
    l.request_refill();
    EXPECT_EQ(main.show(), 61529);
    EXPECT_TRUE(l.selected(1, 2));
    // The field is derived from the selected row and written as nine digits: row 2 gives
    // "000000002", and no selection gave nine zeros above.
    EXPECT_EQ(main.fields().text(3), "000000002");
    EXPECT_FALSE(l.refill_requested(1));  // cleared after the call
    EXPECT_EQ(main.show(), gs::kEventClose);
    EXPECT_TRUE(has(s.error(), "has 3 rows; row 4 cannot be selected")) << s.error();

    auto shows = s.shows("MAINPNL");
    // The refresh, the wait that was answered, and the wait that failed. A show is recorded even
    // when its step turns out not to fit.
    ASSERT_EQ(shows.size(), 3u);
    shows.erase(shows.begin());  // the refresh
    ASSERT_EQ(shows[0]->lists.size(), 1u);
    EXPECT_TRUE(shows[0]->lists[0].refill);
    ASSERT_EQ(shows[0]->lists[0].rows.size(), 3u);
    EXPECT_EQ(shows[0]->lists[0].rows[0].text, "ALPHA.U1231200 | 20240101");  // by column
    EXPECT_FALSE(shows[1]->lists[0].refill);
    // Each entry is a snapshot from before its step is applied. Row 2, at index 1, was selected
    // during the first wait and is still selected when the second one begins.
    EXPECT_TRUE(shows[1]->lists[0].rows[1].selected);
}

TEST(PanelsScript, AttributesAreRecorded) {
    // An empty script is enough here, since a refresh takes no step.
    sc::Session s({});
    gs::Panel logon(kLogon);
    logon.protect(1);
    logon.set_colours(2, {gs::colour::white, gs::colour::red});
    logon.disable(2);
    logon.set_focus(2);
    // The attributes set above are gathered in the panel and reach the back end with this call, so
    // one entry holds them together.
    logon.refresh();
    const auto shows = s.shows("LOGON");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_TRUE(shows[0]->is_protected(1));
    EXPECT_FALSE(shows[0]->is_protected(2));
    EXPECT_TRUE(shows[0]->is_disabled(2));
    EXPECT_FALSE(shows[0]->is_disabled(1));
    ASSERT_EQ(shows[0]->colours.size(), 1u);
    EXPECT_EQ(shows[0]->colours[0], (std::pair<int, std::string>{2, "F4"}));
    EXPECT_EQ(shows[0]->focus, 2);
    const std::string t = s.transcript();
    // Each fragment runs from the indent to the line end, so "focus 2" cannot match a longer
    // number such as 20.
    for (const char* line : {"  protected 1\n", "  disabled 2\n", "  colours 2 \"F4\"\n", "  focus 2\n"})
        EXPECT_TRUE(has(t, line)) << line << t;
}

TEST(PanelsScript, DialogsAreAnsweredBySteps) {
    sc::Session s({
        sc::folder("/data/upload").with_title("Upload Folder"),
        sc::cancel_dialog(gs::DialogKind::open_file),
        sc::save_file("/data/out.DAT"),
        sc::folder("/x"),
    });
    gs::Panel settings(kSettings);
    // The panel has to be on screen first: its window number is what lets the dialog entry name
    // SETTINGS as the owner.
    settings.refresh();
    const auto f = gs::browse_folder(settings.window(), "Please select a Case Upload Folder...");
    EXPECT_EQ(f.status, gs::DialogStatus::chosen);
    EXPECT_EQ(f.path, "/data/upload");
    const gs::FileFilter filters[] = {{"VEL FTP Backup Result Files", "*.RSLT"}};
    gs::FileDialogRequest open{
        settings.window(), "Please select a Backup File to Restore...", filters, 0, "/b/*.RSLT", "/b"};
    EXPECT_EQ(gs::open_file(open).status, gs::DialogStatus::cancelled);
    EXPECT_EQ(gs::save_file(open).path, "/data/out.DAT");
    // The status is the same as for a dialog the user cancelled, so only the session's error tells
    // the two apart. The failed request is still recorded, which makes four dialog entries.
    EXPECT_EQ(gs::open_file(open).status, gs::DialogStatus::cancelled);  // a folder step: no fit
    EXPECT_TRUE(has(s.error(), "folder dialog was expected")) << s.error();

    const auto dialogs = s.entries(sc::EntryKind::dialog);
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[0]->panel, "SETTINGS");  // the owner
    EXPECT_EQ(dialogs[0]->answer, "/data/upload");
    EXPECT_EQ(dialogs[1]->initial, "/b/*.RSLT");
    EXPECT_TRUE(has(s.transcript(), "filters=\"VEL FTP Backup Result Files|*.RSLT\"")) << s.transcript();
}

TEST(PanelsRuntime, WindowsStackAndClose) {
    sc::Session s({sc::panel("MAINPNL").press(2)});
    // The owner has its window as soon as it is constructed. It shows up in the record as NOMAIN
    // with function 1 and takes no step, so the single step is left for MAINPNL.
    gs::OwnerPanel owner;
    EXPECT_NE(owner.window(), 0u);
    gs::Panel main(kMain);
    gs::Panel logon(kLogon);
    main.refresh();
    logon.refresh();
    const std::uint32_t first_logon = logon.window();
    EXPECT_EQ(main.show(), 2);  // waiting on MAINPNL takes LOGON off the screen
    logon.refresh();
    EXPECT_NE(logon.window(), first_logon);  // a new window
    logon.close();
    EXPECT_EQ(logon.window(), 0u);
    const auto nomain = s.shows("NOMAIN");
    ASSERT_EQ(nomain.size(), 1u);
    EXPECT_EQ(nomain[0]->function, 1);
}

TEST(PanelsRuntime, CallerFaultsAnswerClose) {
    sc::Session s({sc::panel("LOGON").press(2)});
    gs::ControlBlock cb(kLogon);
    std::vector<char> list(4), fields(gs::field_area_size(kLogon), ' ');
    std::vector<char> short_fields(5, ' ');
    // Calls GS directly, since the areas passed here are ones the caller sizes by hand. A field
    // area of 5 characters is too short for LOGON.
    EXPECT_EQ(gs::GS(cb, kLogon, list, short_fields), gs::kEventClose);
    cb.function = 7;
    EXPECT_EQ(gs::GS(cb, kLogon, list, fields), gs::kEventClose);
    EXPECT_EQ(cb.function, 0);  // reset after every call
    gs::ControlBlock other(kMain);
    EXPECT_EQ(gs::GS(other, kLogon, list, fields), gs::kEventClose);
    static constexpr gs::Control kBad[] = {gs::text_field(2, 4, 1, 1)};
    gs::ControlBlock bad;
    EXPECT_EQ(gs::GS(bad, gs::PanelDef{"BAD", "", kBad}, list, fields), gs::kEventClose);
    std::vector<char> short_list(3);
    gs::ControlBlock mcb(kMain);
    std::vector<char> mfields(gs::field_area_size(kMain));
    EXPECT_EQ(gs::GS(mcb, kMain, short_list, mfields), gs::kEventClose);
    // One fault for each bad call: the short field area, the unknown function 7, a control block
    // that names another panel, a panel table that is not accepted, and a list area of 3
    // characters that is too short for MAINPNL.
    EXPECT_EQ(s.entries(sc::EntryKind::fault).size(), 5u);
    EXPECT_FALSE(s.failed());  // faults are the caller's, the run goes on
    gs::ControlBlock blank;    // an empty name is taken from the table
    // The LOGON step is still waiting because the five faults took none, so this first correct
    // call gets its event 2.
    EXPECT_EQ(gs::GS(blank, kLogon, list, fields), 2);
    EXPECT_EQ(blank.panel_name(), "LOGON");
}

}  // namespace
