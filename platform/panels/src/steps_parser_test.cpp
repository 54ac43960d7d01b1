// The steps file: what each line means, and a clear error with the line
// number for every malformed one.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "velpanels/script.h"

namespace {

namespace sc = gs::script;

TEST(PanelsStepsFile, ParsesEveryKindOfStep) {
    // One text covers every keyword. The second panel line ends in CR LF and the expect line in
    // blanks, to check that both are cut.
    const sc::ParseResult r = sc::parse_steps(
        "# logon first\n"
        "panel FTPLOGON\n"
        "  set 1 USER1\n"
        "  set 2 \"abc\"\n"
        "  expect-refusal\n"
        "  press Ok\n"
        "\n"
        "panel FTPLOGON\r\n"
        "  set 2 \"pa ss\\\\\\\"1\"\n"
        "  tick 3\n"
        "  untick 4\n"
        "  set 5\n"
        "  press 1\n"
        "panel CALLSCRN\n"
        "  select 1 2\n"
        "  select 2 none\n"
        "  expect 4 Connected to VEL   \n"
        "  close\n"
        "message yes style=24 text=\"delete this\\r\\nfile\" over=HSTVFYMP\n"
        "message ok\n"
        "folder /data/MyFolder\n"
        "folder \"/data/my folder\" title=\"Upload Folder\"\n"
        "open cancel\n"
        "save \"cancel\"\n");
    ASSERT_TRUE(r.ok()) << r.error;
    // Three panels, two messages and four dialogs; the comment and the blank line add none. An
    // assertion that stops the test, since the steps are indexed below.
    ASSERT_EQ(r.steps.size(), 9u);

    const sc::Step& a = r.steps[0];
    EXPECT_EQ(a.kind, sc::StepKind::panel);
    EXPECT_EQ(a.line, 2);
    EXPECT_EQ(a.panel, "FTPLOGON");
    ASSERT_EQ(a.edits.size(), 2u);
    EXPECT_EQ(a.edits[0].value, "USER1");
    EXPECT_EQ(a.edits[1].value, "abc");
    EXPECT_TRUE(a.refused);
    // A caption leaves the event number unset, so a reader of the step can tell the two kinds of
    // press apart.
    EXPECT_FALSE(a.event.has_value());
    EXPECT_EQ(a.event_caption, "Ok");

    const sc::Step& b = r.steps[1];
    ASSERT_EQ(b.edits.size(), 4u);
    // Escaped twice in the source above: C++ turns it into "pa ss\\\"1" in the file, and the
    // parser turns that into pa ss\"1.
    EXPECT_EQ(b.edits[0].value, "pa ss\\\"1");
    // The tick and untick lines follow the set line as edits of their own, "1" and "0".
    EXPECT_EQ(b.edits[1].value, "1");
    EXPECT_EQ(b.edits[2].value, "0");
    // From "set 5" with nothing behind it: an empty value still makes an edit.
    EXPECT_EQ(b.edits[3].value, "");
    EXPECT_EQ(b.event, 1);
    EXPECT_FALSE(b.refused);

    const sc::Step& c = r.steps[2];
    ASSERT_EQ(c.selections.size(), 2u);
    EXPECT_EQ(c.selections[0].list, 1);
    EXPECT_EQ(c.selections[0].row, 2);
    // What "none" is stored as.
    EXPECT_EQ(c.selections[1].row, 0);
    ASSERT_EQ(c.expects.size(), 1u);
    EXPECT_EQ(c.expects[0].fragment, "Connected to VEL");  // trailing blanks are not part of it
    EXPECT_EQ(c.event, gs::kEventClose);

    const sc::Step& m = r.steps[3];
    EXPECT_EQ(m.kind, sc::StepKind::message);
    EXPECT_EQ(m.reply, gs::Reply::yes);
    EXPECT_EQ(m.style, "24");
    // The file holds the escapes \r\n as four characters; the parser makes them the two bytes
    // compared here.
    EXPECT_EQ(m.text, "delete this\r\nfile");
    // On a message step the over= option is kept in the panel member.
    EXPECT_EQ(m.panel, "HSTVFYMP");
    EXPECT_EQ(r.steps[4].reply, gs::Reply::ok);
    EXPECT_EQ(r.steps[4].style, "");

    EXPECT_EQ(r.steps[5].kind, sc::StepKind::dialog);
    EXPECT_EQ(r.steps[5].path, "/data/MyFolder");
    EXPECT_EQ(r.steps[6].path, "/data/my folder");
    EXPECT_EQ(r.steps[6].title, "Upload Folder");
    EXPECT_EQ(r.steps[7].dialog, gs::DialogKind::open_file);
    EXPECT_TRUE(r.steps[7].cancel);
    EXPECT_EQ(r.steps[8].dialog, gs::DialogKind::save_file);
    EXPECT_FALSE(r.steps[8].cancel);  // a quoted "cancel" is a path
    EXPECT_EQ(r.steps[8].path, "cancel");
}

TEST(PanelsStepsFile, MalformedLinesNameTheirLine) {
    // A malformed text, the line its error must name, and a piece of the message it must contain.
    struct Case {
        const char* text;
        int line;
        const char* part;
    };
    const Case cases[] = {
        {"panel A\npress 1\nprss 2\n", 3, "unknown keyword \"prss\""},
        {"set 1 x\n", 1, "inside a panel step"},
        {"panel A\nset 1 x\npanel B\npress 1\n", 3, "has no press or close yet"},
        {"panel A\nset 1 x\n", 1, "no press or close"},
        {"panel\n", 1, "panel name"},
        {"panel TOOLONGNAME\n", 1, "1 to 8"},
        {"panel A\nset x 1\npress 1\n", 2, "field number"},
        {"panel A\nset 0 1\npress 1\n", 2, "field number"},
        {"panel A\nset 1 \"open\npress 1\n", 2, "closing"},
        {"panel A\nset 1 \"a\" b\npress 1\n", 2, "nothing may follow"},
        {"panel A\nset 1 \"\\q\"\npress 1\n", 2, "unknown escape"},
        {"panel A\nset 1 \"\\x4\"\npress 1\n", 2, "two hex digits"},
        {"panel A\nselect 1\npress 1\n", 2, "row number"},
        {"panel A\nselect 1 two\npress 1\n", 2, "row number"},
        {"panel A\ntick\npress 1\n", 2, "field number"},
        {"panel A\npress\n", 2, "event number or a caption"},
        {"panel A\npress 0\n", 2, "event 0"},
        {"panel A\npress 99999\n", 2, "1 to 65535"},
        {"panel A\nclose now\n", 2, "close takes nothing"},
        {"message maybe\n", 1, "ok, cancel, yes or no"},
        {"message yes colour=red\n", 1, "unknown option \"colour\""},
        {"message yes style\n", 1, "key=value"},
        {"folder\n", 1, "needs a path"},
        {"folder /x text=\"y\"\n", 1, "unknown option"},
        {"folder /my folder\n", 1, "key=value"},  // a path with blanks is quoted
        {"\n\n  # comment\nopen /x title=\"unclosed\n", 4, "closing"},
    };
    for (const Case& c : cases) {
        const sc::ParseResult r = sc::parse_steps(c.text);
        EXPECT_FALSE(r.ok()) << c.text;
        // The text and the error are printed on a failure, as the loop gives no other hint which
        // case it was.
        EXPECT_EQ(r.error_line, c.line) << c.text << " -> " << r.error;
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the line number.
        EXPECT_EQ(r.error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.part), std::string::npos) << r.error;
        // Holds even where a complete step came before the mistake, as in the first case.
        EXPECT_TRUE(r.steps.empty());
    }
}

TEST(PanelsStepsFile, MissingFileIsAClearError) {
    // A path that does not exist, so the error comes from opening the file and not from the
    // parser.
    const sc::ParseResult r = sc::load_steps("/nonexistent/steps.txt");
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("/nonexistent/steps.txt"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("cannot be read"), std::string::npos) << r.error;
}

}  // namespace

namespace {

// The example in docs/panel-script.md is a valid steps file.
TEST(PanelsStepsFile, DocumentedExampleParses) {
    // Read from the source tree, so a change to the document that breaks its example fails here.
    const auto doc = velxfr::test::read_file(VELXFR_SOURCE_DIR "/docs/panel-script.md");
    ASSERT_TRUE(doc.has_value());
    const std::size_t section = doc->find("## A steps file");
    // The first bare fence after the heading opens the example. The fence and its line end are 4
    // characters, so the search for the closing one starts at start + 4.
    const std::size_t start = doc->find("```\n", section);
    const std::size_t end = doc->find("```\n", start + 4);
    ASSERT_NE(end, std::string::npos);
    // Only the text between the fences is parsed. With the fences at 100 and 300 that is 196
    // characters from 104.
    const sc::ParseResult r = sc::parse_steps(doc->substr(start + 4, end - start - 4));
    ASSERT_TRUE(r.ok()) << r.error;
    // The count and the checks below are tied to the document's example and must change along with
    // it.
    ASSERT_EQ(r.steps.size(), 8u);
    EXPECT_TRUE(r.steps[0].refused);
    EXPECT_EQ(r.steps[4].kind, sc::StepKind::message);
    // Counted from the first line inside the fence, not from the top of the document.
    EXPECT_EQ(r.steps[4].line, 18);
}

}  // namespace
