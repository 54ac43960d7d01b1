// The contract helpers: table checks, field and list area layout, attribute
// entries, message requests and style decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "example_panels.h"
#include "velpanels/areas.h"
#include "velpanels/gs.h"

namespace {

using namespace std::string_literals;

// The sizes are checked at compile time, so a layout change breaks the build before any test runs.
TEST(PanelsTable, FieldAreaLaidOutInFieldOrder) {
    // LOGON: user 8, password 8, check box 1.
    static_assert(gs::field_area_size(example::kLogon) == 17);
    static_assert(gs::field_offset(example::kLogon, 2) == 8);
    // Each offset is the sum of the widths before it: 8 + 8 = 16.
    static_assert(gs::field_offset(example::kLogon, 3) == 16);
    static_assert(gs::attribute_count(example::kLogon) == 5);
    // MAINPNL: 200 + 20 + 9; one list of 5 rows of 40 characters.
    static_assert(gs::field_area_size(example::kMain) == 229);
    // The list header takes 4 bytes and each row takes a 4-byte header plus its 40 characters, so
    // the total is 4 + 220 = 224.
    static_assert(gs::list_area_size(example::kMain) == 4 + 5 * (4 + 40));
    // A panel without lists still has a list area of a fixed size.
    static_assert(gs::list_area_size(example::kLogon) == gs::kEmptyListArea);
}

// One faulty table. The vector and the string own the data that the panel definition is built
// from, and they live as long as the case list.
struct BadTable {
    const char* what;
    std::vector<gs::Control> controls;
    std::string name;
    // A fragment of the expected message, so the rest of the wording may change without breaking
    // the test.
    const char* reason;
};

TEST(PanelsTable, CheckNamesWhatIsWrong) {
    // The 30 does not fit the 20-character rows of the list that uses it, which triggers the
    // "outside the row" case.
    static constexpr gs::Column kWide[] = {{"A", 0, 30}};
    const std::vector<BadTable> cases = {
        {"name too long", {gs::text_field(1, 4, 1, 1)}, "TOOLONGNAME", "1 to 8 characters"},
        {"blank in name", {gs::text_field(1, 4, 1, 1)}, "A B", "blank"},
        {"field gap", {gs::text_field(1, 4, 1, 1), gs::text_field(3, 4, 1, 1)}, "P", "gap"},
        {"field twice", {gs::text_field(1, 4, 1, 1), gs::text_field(1, 4, 1, 1)}, "P", "twice"},
        {"zero width", {gs::text_field(1, 0, 1, 1)}, "P", "width 0"},
        {"field kind without field", {gs::text_field(0, 4, 1, 1)}, "P", "no field number"},
        {"min length without message", {gs::text_field(1, 8, 1, 1).min_length(6, "", "")}, "P", "refusal message"},
        {"min length over width", {gs::text_field(1, 4, 1, 1).min_length(6, "x", "t")}, "P", "exceeds"},
        {"button without event", {gs::button("&Ok", 0, 1, 1)}, "P", "event number"},
        {"reserved event", {gs::button("&Ok", 8003, 1, 1)}, "P", "reserved"},
        {"reply event", {gs::menu_item("X", 8058)}, "P", "reserved"},
        {"item without menu", {gs::menu_item("View Log", 7, 1)}, "P", "no menu above"},
        {"sub-menu item without sub-menu", {gs::menu("&Help"), gs::menu_item("X", 7, 2)}, "P", "no menu above"},
        {"list column outside row", {gs::list(1, 9, 3, 20, 1, 1).with_columns(kWide)}, "P", "outside the row"},
        {"list without rows", {gs::list(1, 9, 0, 20, 1, 1)}, "P", "rows"},
    };
    for (const BadTable& c : cases) {
        const gs::PanelDef def{c.name, "t", c.controls};
        // On failure both the case label and the full message are printed, since the loop shares
        // one assertion.
        EXPECT_NE(gs::check(def).find(c.reason), std::string_view::npos) << c.what << ": " << gs::check(def);
    }
    // A valid table that goes down to level 2, back to level 1, then to an item with no level
    // given, and opens a new menu after that. It guards against the nesting checks refusing legal
    // moves.
    static constexpr gs::Control kMenus[] = {
        gs::menu("&A"),           gs::menu_item("x", 1, 1), gs::sub_menu("B"), gs::menu_item("y", 2, 2),
        gs::menu_item("z", 3, 1), gs::menu_item("top", 4),  gs::menu("&C"),    gs::menu_item("w", 5, 1)};
    // An empty string is how check reports a sound table.
    EXPECT_EQ(gs::check(gs::PanelDef{"MENUS", "", kMenus}), "");
}

TEST(PanelsFieldArea, ReadsAndWritesFixedWidthFields) {
    // Filling with 'x' makes both padding and stray writes visible.
    std::vector<char> bytes(gs::field_area_size(example::kLogon), 'x');
    const gs::FieldArea f(example::kLogon, bytes);
    f.set(1, "AB");
    EXPECT_EQ(std::string(bytes.data(), 8), "AB      ");
    f.set(2, "longer than eight");  // cut at the width, the next field untouched
    EXPECT_EQ(f.text(2), "longer t");
    // Byte 16 is the check box, directly after the 8 bytes of field 2.
    EXPECT_EQ(bytes[16], 'x');
    f.set_checked(3, true);
    EXPECT_TRUE(f.checked(3));
    // The s suffix keeps the characters behind the NUL; a plain literal converted to a view would
    // end at "ab".
    f.set(1, "ab\0cd"s);  // read up to the NUL
    EXPECT_EQ(f.text(1), "ab");
    // Fields that do not exist give nothing and write nothing.
    for (int bad : {0, -1, 4, 99}) {
        EXPECT_TRUE(f.bytes(bad).empty()) << bad;
        f.set(bad, "zzz");
    }
    // Comparing the whole area shows that the bytes after the NUL are stored although text() hides
    // them, and that the bad field numbers changed nothing.
    EXPECT_EQ(std::string(bytes.data(), bytes.size()), "ab\0cd   longer t1"s);
}

// The layout needs 17 bytes but gets 10. Field 2 starts at 8 and keeps two bytes, while field 3
// starts at 16 and has none.
TEST(PanelsFieldArea, ShortAreaIsNeverOverrun) {
    std::vector<char> bytes(10, '.');
    const gs::FieldArea f(example::kLogon, std::span<char>(bytes.data(), 10));
    f.set(2, "12345678");
    EXPECT_EQ(std::string(bytes.data(), 10), "........12");
    EXPECT_TRUE(f.bytes(3).empty());
}

TEST(PanelsListArea, RowsSelectionAndRefill) {
    gs::Panel p(example::kMain);
    // The view writes into the panel's own bytes, so the checks below can read the results through
    // list_bytes().
    const gs::ListArea l = p.lists();
    EXPECT_EQ(l.capacity(1), 5);
    l.set_count(1, 9);  // clamped to the capacity
    EXPECT_EQ(l.count(1), 5);
    l.set_count(1, 3);
    EXPECT_EQ(static_cast<unsigned char>(p.list_bytes()[2]), 3);
    l.set_row(1, 1, "FIRST");
    l.set_row(1, 3, "THIRD");
    EXPECT_EQ(std::string(l.row(1, 3).data(), 5), "THIRD");
    // Row 6 is past the capacity of 5, and list 2 does not exist; both give an empty span.
    EXPECT_TRUE(l.row(1, 6).empty());
    EXPECT_TRUE(l.row(2, 1).empty());

    // A new panel's list area is all NUL, which does not count as selected.
    EXPECT_EQ(l.selected_row(1), 0);
    l.select_only(1, 2);
    // The offset is 4 for the list header plus 44 for the whole of row 1.
    EXPECT_EQ(p.list_bytes()[4 + 44], 'S');  // row 2's header
    l.select_only(1, 3);
    EXPECT_FALSE(l.selected(1, 2));
    // Row 3 is found because the count was set to 3 above; with a count of 2 the result would be
    // 0.
    EXPECT_EQ(l.selected_row(1), 3);

    // Field 3 is the list's selection field, 9 wide, so the row number gets eight leading zeros.
    gs::write_selection_field(example::kMain, 1, l, p.fields());
    EXPECT_EQ(std::string(p.fields().bytes(3).data(), 9), "000000003");
    // No row has number 0, so this removes the selection and the field falls back to zeros.
    l.select_only(1, 0);
    gs::write_selection_field(example::kMain, 1, l, p.fields());
    EXPECT_EQ(std::string(p.fields().bytes(3).data(), 9), "000000000");

    l.request_refill();
    EXPECT_EQ(p.list_bytes()[0], 'R');
    EXPECT_TRUE(l.refill_requested(1));
    l.clear_refill();
    EXPECT_FALSE(l.refill_requested(1));
}

// The text is cut twice: to the 20-character row, "Receive Selected Res", and then to the
// 12-character field, "Receive Sele".
TEST(PanelsListArea, SelectionAsRowText) {
    static constexpr gs::Control kTypes[] = {gs::list(1, 12, 3, 20, 1, 1).selects(gs::ListSelection::row_text)};
    static constexpr gs::PanelDef kDef{"TYPES", "", kTypes};
    gs::Panel p(kDef);
    p.lists().set_count(1, 2);
    p.lists().set_row(1, 2, "Receive Selected Result Files");
    p.lists().select_only(1, 2);
    gs::write_selection_field(kDef, 1, p.lists(), p.fields());
    EXPECT_EQ(p.fields().text(1), "Receive Sele");
    p.lists().select_only(1, 0);
    gs::write_selection_field(kDef, 1, p.lists(), p.fields());
    // The field itself holds 12 blanks, which text() trims away.
    EXPECT_EQ(p.fields().text(1), "");
}

TEST(PanelsControlBlock, AttributeEntriesFollowFieldsThenCommands) {
    gs::ControlBlock cb(example::kMain);
    EXPECT_EQ(cb.panel_name(), "MAINPNL");
    cb.protect(2);
    // Field numbers start at 1 and entries at 0, so field 2 uses entry 1.
    EXPECT_EQ(cb.attributes[1].flag, 'P');
    EXPECT_TRUE(cb.is_protected(2));
    cb.set_colours(2, {gs::colour::white, gs::colour::red});
    EXPECT_EQ(cb.attributes[1].colours, (gs::ColourPair{'F', '4'}));
    // Three fields, then &Ok, &Exit, &Connect, View Log, Clear Log.
    EXPECT_TRUE(cb.disable(example::kMain, 7));
    // Event 7 belongs to View Log, the fourth command: three fields plus three earlier commands
    // put it at entry 6.
    EXPECT_EQ(cb.attributes[3 + 3].flag, 'Y');
    EXPECT_TRUE(cb.is_disabled(example::kMain, 7));
    EXPECT_FALSE(cb.is_disabled(example::kMain, 8));
    // No command carries this event, so nothing is changed and the call reports false.
    EXPECT_FALSE(cb.disable(example::kMain, 4242));
    // Passing false enables the command again. The result is still true, because it tells whether
    // a command was found, not its new state.
    EXPECT_TRUE(cb.disable(example::kMain, 7, false));
    EXPECT_FALSE(cb.is_disabled(example::kMain, 7));
    // A zeroed block means enabled with standard colours.
    gs::ControlBlock zero;
    EXPECT_FALSE(zero.is_protected(1));
    EXPECT_FALSE(zero.is_disabled(example::kMain, 1));
    // Field 0 maps to entry -1, and the next call maps to the entry one past the end.
    cb.protect(0);
    cb.protect(static_cast<int>(gs::kMaxAttributes) + 1);  // ignored, no overrun
}

TEST(PanelsControlBlock, MessageRequest) {
    gs::ControlBlock cb;
    EXPECT_FALSE(cb.has_message());
    cb.set_message("Are you sure?\r\nReally", "24");
    EXPECT_TRUE(cb.has_message());
    EXPECT_EQ(cb.message_text(), "Are you sure?\r\nReally");
    // The text has 13 + 2 + 6 = 21 characters, so index 21 is the first padding byte.
    EXPECT_EQ(cb.message[21], '\0');  // NUL-ended when shorter
    EXPECT_EQ(gs::style_text(cb.style), "24");
    cb.set_message(std::string(130, 'm'), "30");  // cut at 120
    EXPECT_EQ(cb.message_text().size(), gs::kMessageWidth);
    // The style is still set to "30" here; only the message text decides whether there is a
    // request.
    cb.set_message("     ", "30");  // a blanked message is no request
    EXPECT_FALSE(cb.has_message());
    cb.set_notice("No Application was found to open the document!", 1);
    // A notice stores the raw number 1, not the digit '1', and that is how decoding tells the two
    // forms apart.
    EXPECT_EQ(cb.style[0], 1);
    EXPECT_EQ(cb.style[1], 0);
    EXPECT_EQ(gs::style_text(cb.style), "notice1");
    cb.clear_message();
    EXPECT_FALSE(cb.has_message());
}

TEST(PanelsMessageStyle, DecodesIconAndButtons) {
    struct Case {
        // Two bare characters with no ending NUL, matching the array type that decode_style takes.
        const char style[2];
        gs::Icon icon;
        gs::Buttons buttons;
        int notice;
        bool known;
    };
    // The first character selects the icon and the second the buttons. Unknown pairs keep no icon
    // and an Ok button but are marked as not known.
    const Case cases[] = {
        {{'0', '0'}, gs::Icon::none, gs::Buttons::ok, 0, true},
        {{'1', '2'}, gs::Icon::error, gs::Buttons::ok_cancel, 0, true},
        {{'2', '2'}, gs::Icon::question, gs::Buttons::ok_cancel, 0, true},
        {{'2', '3'}, gs::Icon::question, gs::Buttons::yes_no_cancel, 0, true},
        {{'2', '4'}, gs::Icon::question, gs::Buttons::yes_no, 0, true},
        {{'3', '0'}, gs::Icon::warning, gs::Buttons::ok, 0, true},
        {{1, 0}, gs::Icon::information, gs::Buttons::ok, 1, true},
        {{2, 0}, gs::Icon::warning, gs::Buttons::ok, 2, true},
        {{'9', '9'}, gs::Icon::none, gs::Buttons::ok, 0, false},
        {{' ', ' '}, gs::Icon::none, gs::Buttons::ok, 0, false},
    };
    for (const Case& c : cases) {
        const gs::Style s = gs::decode_style(c.style);
        // Names the style in each failure, since the assertions below are shared by all the cases.
        SCOPED_TRACE(gs::style_text(c.style));
        EXPECT_EQ(s.icon, c.icon);
        EXPECT_EQ(s.buttons, c.buttons);
        EXPECT_EQ(s.notice, c.notice);
        EXPECT_EQ(s.known, c.known);
    }
}

// An event of 0 means that the button set does not offer that reply. Yes and No have different
// events with and without Cancel (8056 and 8057 against 8058 and 8059), so the reply alone does
// not determine the event.
TEST(PanelsMessageStyle, ReplyEventsPerButtonSet) {
    using B = gs::Buttons;
    using R = gs::Reply;
    struct Case {
        B buttons;
        R reply;
        std::uint16_t event;
    };
    const Case cases[] = {
        {B::ok, R::ok, 8055},
        {B::ok, R::cancel, 0},
        {B::ok, R::yes, 0},
        {B::ok_cancel, R::ok, 8055},
        {B::ok_cancel, R::cancel, 8051},
        {B::ok_cancel, R::no, 0},
        {B::yes_no_cancel, R::yes, 8056},
        {B::yes_no_cancel, R::no, 8057},
        {B::yes_no_cancel, R::cancel, 8051},
        {B::yes_no_cancel, R::ok, 0},
        {B::yes_no, R::yes, 8058},
        {B::yes_no, R::no, 8059},
        {B::yes_no, R::cancel, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gs::reply_event(c.buttons, c.reply), c.event)
            << static_cast<int>(c.buttons) << "/" << static_cast<int>(c.reply);
}

}  // namespace
