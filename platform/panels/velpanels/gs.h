// The panel runtime's entry GS and its control block.
//
// Every deliverable draws its panels through this one shared library
// (libvelpanels.so), so all panels of a call belong to the same runtime: the
// window stack, the window handles and the back end that draws them.
//
// A call passes four areas, all owned by the caller:
//   control     the control block below (name, event, function, window,
//               message request, focus, attribute entries);
//   definition  the panel's constant table (definition.h);
//   list        the list area (areas.h), 4 bytes when the panel has no list;
//   fields      the field area: every field, fixed width, in field order.
//
// Function codes: 0 show, load every field and wait for the user's event;
// 1 show or refresh and return at once; 2 close. The runtime resets the code
// to 0 after every call. On return `event` tells what the user did and the
// field and list areas hold the input.
//
// A message request (non-blank text) is shown once in a modal box over the
// panel, under function 0 or 1; the request is cleared and the reply becomes
// the event. Style: icon then buttons ("24" = question, Yes/No), or the
// binary number 1 or 2 in the whole field for a plain notice.
//
// No call throws or ends the process: a caller's fault (a bad table, areas too
// small, an unknown function code) is reported on stderr and answered with
// the close event, so the caller unwinds as if the user had closed the window.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "velpanels/definition.h"

#if defined(__GNUC__)
#define VELPANELS_API __attribute__((visibility("default")))
#else
#define VELPANELS_API
#endif

namespace gs {

inline constexpr std::size_t kMessageWidth = 120;
inline constexpr std::size_t kStyleWidth = 2;

inline constexpr std::uint16_t kShowAndWait = 0;
inline constexpr std::uint16_t kShowAndReturn = 1;
inline constexpr std::uint16_t kClose = 2;

// Attribute flags.
inline constexpr char kProtect = 'P';  // a field takes no input
inline constexpr char kDisable = 'Y';  // a button or menu item cannot be chosen
inline constexpr char kEnable = ' ';   // NUL means the same

// A field's colour pair: foreground and background, each one palette
// character; a blank (or NUL) keeps the panel's own colour.
struct ColourPair {
    char foreground = ' ';
    char background = ' ';
    constexpr bool operator==(const ColourPair&) const = default;
};

namespace colour {
inline constexpr char standard = ' ';
inline constexpr char black = '0', blue = '1', green = '2', cyan = '3', red = '4', magenta = '5', brown = '6',
                      light_grey = '7', dark_grey = '8', light_blue = '9', light_green = 'A', light_cyan = 'B',
                      light_red = 'C', light_magenta = 'D', yellow = 'E', white = 'F';
}  // namespace colour

inline constexpr ColourPair kStandardColours{};

// True for ' ', NUL and '0'..'9', 'A'..'F'.
[[nodiscard]] constexpr bool valid_colour(char c) {
    return c == ' ' || c == '\0' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

struct Attribute {
    char flag = kEnable;   // 'P' for fields, 'Y' for buttons and menu items
    ColourPair colours{};  // fields only
};

// The button Enter presses in a message box: the first (OK or Yes), or No
// for a question whose Yes destroys something (clearing the history log,
// deleting a file from the server, replacing settings), so that a hasty Enter
// keeps what the user has.
enum class DefaultReply : std::uint8_t { first, no };

struct VELPANELS_API ControlBlock {
    char panel[kNameWidth]{};       // blank-padded; filled from the definition when empty
    std::uint16_t event = 0;        // returned
    std::uint16_t function = 0;     // 0, 1 or 2; reset to 0 by every call
    std::uint32_t window = 0;       // returned: the panel's window, 0 while closed
    char message[kMessageWidth]{};  // NUL-ended when shorter; CR LF for line breaks
    char style[kStyleWidth]{};
    std::uint16_t focus = 0;                           // field that gets the input focus; 0 = the first one
    DefaultReply default_reply = DefaultReply::first;  // of the message request
    Attribute attributes[kMaxAttributes]{};

    ControlBlock() = default;
    explicit ControlBlock(const PanelDef& def) { set_panel(def.name); }

    void set_panel(std::string_view name);
    [[nodiscard]] std::string_view panel_name() const;  // without its padding

    // A message box for the next call: style such as "24" (question, Yes/No).
    void set_message(std::string_view text, std::string_view two_char_style,
                     DefaultReply default_reply = DefaultReply::first);
    // A plain notice: 1 or 2 as a binary number in the whole style field.
    void set_notice(std::string_view text, int notice);
    void clear_message();
    [[nodiscard]] bool has_message() const;               // text up to its NUL holds a non-blank
    [[nodiscard]] std::string_view message_text() const;  // up to the NUL, trailing blanks cut

    // Field attributes (field numbers from 1; out-of-range numbers do nothing).
    void protect(int field, bool on = true);
    [[nodiscard]] bool is_protected(int field) const;
    void set_colours(int field, ColourPair pair);
    [[nodiscard]] ColourPair colours(int field) const;

    // Buttons and menu items, by event number: every command of `def` that
    // returns `event`. False when the panel has none.
    bool disable(const PanelDef& def, std::uint16_t command_event, bool on = true);
    [[nodiscard]] bool is_disabled(const PanelDef& def, std::uint16_t command_event) const;
    // The same for one control of the table.
    [[nodiscard]] bool is_disabled(const PanelDef& def, const Control& command) const;
};

// ---- message styles ---------------------------------------------------------

enum class Icon : std::uint8_t { none, error, question, warning, information };
enum class Buttons : std::uint8_t { ok, ok_cancel, yes_no_cancel, yes_no };
enum class Reply : std::uint8_t { ok, cancel, yes, no };

struct Style {
    Icon icon = Icon::none;
    Buttons buttons = Buttons::ok;
    int notice = 0;     // 1 or 2 for the plain notices, else 0
    bool known = true;  // false: an icon or button character outside the list (shown as OK)
};

// "24" -> question, Yes/No; {1, 0} -> notice 1 (information, OK);
// {2, 0} -> notice 2 (warning, OK).
[[nodiscard]] VELPANELS_API Style decode_style(const char (&style)[kStyleWidth]);
// Printable form for records and transcripts: "24", "notice1", or hex escapes.
[[nodiscard]] VELPANELS_API std::string style_text(const char (&style)[kStyleWidth]);

[[nodiscard]] constexpr bool reply_allowed(Buttons b, Reply r) {
    switch (b) {
        case Buttons::ok:
            return r == Reply::ok;
        case Buttons::ok_cancel:
            return r == Reply::ok || r == Reply::cancel;
        case Buttons::yes_no_cancel:
            return r != Reply::ok;
        case Buttons::yes_no:
            return r == Reply::yes || r == Reply::no;
    }
    return false;
}

// The event a reply returns for a button set; kEventNone when not allowed.
[[nodiscard]] constexpr std::uint16_t reply_event(Buttons b, Reply r) {
    if (!reply_allowed(b, r)) return kEventNone;
    switch (r) {
        case Reply::ok:
            return kReplyOk;
        case Reply::cancel:
            return kReplyCancel;
        case Reply::yes:
            return b == Buttons::yes_no ? kReplyYesOfYesNo : kReplyYes;
        case Reply::no:
            return b == Buttons::yes_no ? kReplyNoOfYesNo : kReplyNo;
    }
    return kEventNone;
}

// ---- the entry --------------------------------------------------------------

// Returns the event, which is also left in control.event.
VELPANELS_API std::uint16_t GS(ControlBlock& control, const PanelDef& definition, std::span<char> list,
                               std::span<char> fields) noexcept;

// ---- waiting outside the panels ---------------------------------------------

// While a caller waits for something outside the panels (a program it started,
// such as the log viewer), the windows on screen keep repainting, show as
// disabled and take no input. Call tick() every few tens of milliseconds of
// the wait; the windows take input again when the OutsideWait ends.
//
//   gs::OutsideWait busy;
//   velos::run_and_wait(command, &code, [&] { busy.tick(); });
VELPANELS_API void outside_wait_tick() noexcept;
VELPANELS_API void outside_wait_end() noexcept;

class OutsideWait {
public:
    OutsideWait() = default;
    OutsideWait(const OutsideWait&) = delete;
    OutsideWait& operator=(const OutsideWait&) = delete;
    ~OutsideWait() { outside_wait_end(); }
    void tick() { outside_wait_tick(); }
};

// ---- file and folder dialogs ------------------------------------------------

struct FileFilter {
    std::string_view description;  // "VEL FTP Backup Result Files"
    std::string_view pattern;      // "*.RSLT"
};

struct FileDialogRequest {
    std::uint32_t owner = 0;  // window handle of the panel on screen (ControlBlock::window)
    std::string_view title;
    std::span<const FileFilter> filters{};
    int selected_filter = 0;        // from 0
    std::string_view initial_name;  // proposed file name (may hold a folder)
    std::string_view initial_folder;
};

enum class DialogStatus : std::uint8_t { chosen, cancelled };

struct DialogResult {
    DialogStatus status = DialogStatus::cancelled;
    std::string path;  // the chosen folder or file, empty when cancelled
};

VELPANELS_API DialogResult browse_folder(std::uint32_t owner, std::string_view title,
                                         std::string_view initial_folder = {}) noexcept;
// The chosen file must exist.
VELPANELS_API DialogResult open_file(const FileDialogRequest& request) noexcept;
VELPANELS_API DialogResult save_file(const FileDialogRequest& request) noexcept;

}  // namespace gs
