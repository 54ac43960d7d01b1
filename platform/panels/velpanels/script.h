// The scripted back end: a list of steps answers the panels a program shows,
// and every call is recorded, so a test can say what the user does and then
// check what the user saw.
//
// A step answers one wait:
//   panel step    the panel expected (function 0), field edits, list
//                 selections, checks of what is shown, then the event (a
//                 button, menu item or close); "refused" when the panel's own
//                 field check is expected to turn the event down (the refusal
//                 is recorded and the panel stays for the next step);
//   message step  the reply to a message box, with an optional style and a
//                 fragment of the text it must show;
//   dialog step   the answer of a folder, open or save dialog.
// Function 1 and 2 calls are recorded and use no step.
//
// The run ends at the first step that does not fit what the program shows (a
// different panel, a message box where a panel was expected, an event the
// panel cannot give, input a field cannot take) and when the steps run out:
// the reason is recorded, written to stderr and to the transcript, and from
// then on every call answers with the close event (8003) and every dialog is
// cancelled, so the program unwinds as if the user had closed its windows.
//
// Secret fields (password fields and fields marked secret()) are never
// recorded: the record and the transcript show "********" for a secret field
// that holds anything.
//
// The same steps can come from a file (docs/panel-script.md) when a program
// runs with VELXFR_PANELS=script:<file>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velpanels/backend.h"
#include "velpanels/gs.h"

namespace gs::script {

inline constexpr std::string_view kMask = "********";

enum class StepKind : std::uint8_t { panel, message, dialog };

struct Edit {
    int field = 0;
    std::string value;
};

struct Selection {
    int list = 1;
    int row = 0;  // 0 clears the selection
};

struct Expectation {
    int field = 0;
    std::string fragment;  // the shown value must contain it
};

struct VELPANELS_API Step {
    StepKind kind = StepKind::panel;
    int line = 0;  // line in the steps file, 0 for steps built in code

    // panel steps (and, when not empty, the panel under a message box)
    std::string panel;
    std::vector<Edit> edits;
    std::vector<Selection> selections;
    std::vector<Expectation> expects;
    std::optional<std::uint16_t> event;  // by number ...
    std::string event_caption;           // ... or by a control's caption ("Ok", "&Ok")
    bool refused = false;

    // message steps
    Reply reply = Reply::ok;
    std::string style;  // "" = any; else "24", "notice1" ...
    std::string text;   // "" = any; else a fragment of the message

    // dialog steps
    DialogKind dialog = DialogKind::folder;
    bool cancel = false;
    std::string path;
    std::string title;  // "" = any; else a fragment of the dialog's title

    // Builders for panel steps.
    Step& set(int field, std::string value);
    Step& tick(int field, bool on = true);
    Step& select(int list, int row);
    Step& expect(int field, std::string fragment);
    Step& press(std::uint16_t event_number);
    Step& press(std::string caption);
    Step& close();  // the window's close button: event 8003
    Step& expect_refusal();
    // Builders for message and dialog steps.
    Step& with_style(std::string s);
    Step& with_text(std::string fragment);
    Step& with_title(std::string fragment);
    Step& over(std::string panel_name);
};

[[nodiscard]] VELPANELS_API Step panel(std::string name);
[[nodiscard]] VELPANELS_API Step message(Reply reply);
[[nodiscard]] VELPANELS_API Step folder(std::string path);
[[nodiscard]] VELPANELS_API Step open_file(std::string path);
[[nodiscard]] VELPANELS_API Step save_file(std::string path);
[[nodiscard]] VELPANELS_API Step cancel_dialog(DialogKind kind);

// ---- the steps file ---------------------------------------------------------

struct ParseResult {
    std::vector<Step> steps;
    std::string error;  // "line 7: ..." when the text is not a valid steps file
    int error_line = 0;
    [[nodiscard]] bool ok() const { return error.empty(); }
};

[[nodiscard]] VELPANELS_API ParseResult parse_steps(std::string_view text);
[[nodiscard]] VELPANELS_API ParseResult load_steps(const std::string& path);

// ---- the record -------------------------------------------------------------

enum class EntryKind : std::uint8_t { show, message, refusal, dialog, fault, end };

struct FieldValue {
    int field = 0;
    std::string value;  // up to the NUL, trailing blanks cut; kMask for secrets
};

struct ListRow {
    int row = 0;
    bool selected = false;
    std::string text;
};

struct ListShown {
    int list = 0;
    bool refill = false;
    std::vector<ListRow> rows;  // the rows in use
};

struct VELPANELS_API Entry {
    EntryKind kind = EntryKind::show;
    std::string panel;
    int step_line = 0;  // the step that answered it (0: none, or built in code)
    bool used_step = false;

    // show
    int function = 0;
    std::uint32_t window = 0;
    std::vector<FieldValue> fields;  // every field, as shown
    std::vector<int> protected_fields;
    std::vector<std::uint16_t> disabled_events;
    std::vector<std::pair<int, std::string>> colours;  // fields not in the standard colours
    int focus = 0;
    std::vector<ListShown> lists;
    std::vector<FieldValue> input;  // what the step typed (kMask for secrets)
    std::uint16_t event = 0;        // returned

    // message, refusal, dialog, fault
    std::string text;                                  // message text, refusal message, fault or end text
    std::string style;                                 // message style; the refusal's title
    DefaultReply default_reply = DefaultReply::first;  // message: the button Enter presses
    std::string title;                                 // dialog title
    DialogKind dialog = DialogKind::folder;
    std::string initial;  // dialog: initial folder or name
    std::string answer;   // dialog: chosen path, empty when cancelled

    [[nodiscard]] std::string field(int index) const;  // "" when not recorded
    [[nodiscard]] bool is_protected(int field) const;
    [[nodiscard]] bool is_disabled(std::uint16_t event) const;
};

// Puts a scripted back end in charge for its lifetime (the one before it is
// put back afterwards). With a transcript path, the transcript is written
// there as the calls happen.
class VELPANELS_API Session {
public:
    explicit Session(std::vector<Step> steps, std::string transcript_path = {});
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    [[nodiscard]] const std::vector<Entry>& record() const;
    // The shows of one panel, in order.
    [[nodiscard]] std::vector<const Entry*> shows(std::string_view panel) const;
    [[nodiscard]] std::vector<const Entry*> entries(EntryKind kind) const;
    [[nodiscard]] bool failed() const;
    [[nodiscard]] const std::string& error() const;  // why the run ended early
    [[nodiscard]] std::size_t steps_left() const;
    [[nodiscard]] std::string transcript() const;  // the same text as the file

private:
    class Impl;
    Impl* impl_;
    Backend* previous_;
};

}  // namespace gs::script
