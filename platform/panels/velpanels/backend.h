// The back-end interface of the panel runtime. The runtime (GS) checks the
// caller's areas, keeps the window stack and the handles, decodes message
// requests and resets the function code; a back end only draws and answers.
//
// Two back ends exist: the scripted one inside this library (script.h) and
// the Qt one in its own library, loaded with dlopen only when chosen, so that
// programs that run scripted never load Qt. The choice is made once, at the
// first call, from the environment:
//   VELXFR_PANELS=script:<steps file>  the scripted back end, steps from a file
//                                      (VELXFR_PANELS_TRANSCRIPT=<file> for the transcript)
//   VELXFR_PANELS=qt                   the Qt back end
//   unset                              Qt when a display is set (DISPLAY or
//                                      WAYLAND_DISPLAY), otherwise an error
// When no back end can be had, the reason goes to stderr once and every call
// answers with the close event (8003), so callers unwind normally.
//
// Everything a back end is handed is valid during the call only: the
// definition lives in the calling module, which may be unloaded afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "velpanels/areas.h"
#include "velpanels/gs.h"

namespace gs {

struct PanelCall {
    const PanelDef& definition;
    ControlBlock& control;
    FieldArea fields;
    ListArea lists;
    std::uint16_t function;  // as the caller asked (0 or 1)
    std::uint32_t window;    // the handle the runtime gave this panel
    bool opened;             // the window was not open before this call
    bool refill;             // some list asked for a refill ('R'); cleared after the call
};

struct MessageRequest {
    std::string_view panel;  // the panel the box is shown over
    std::uint32_t owner;
    std::string text;   // as the caller wrote it, CR LF kept
    std::string style;  // printable form ("24", "notice1")
    Style decoded;
    DefaultReply default_reply = DefaultReply::first;
};

enum class DialogKind : std::uint8_t { folder, open_file, save_file };

struct DialogRequest {
    DialogKind kind;
    std::uint32_t owner;
    std::string_view owner_panel;   // empty when the owner is not an open panel
    const FileDialogRequest* file;  // open and save dialogs
    std::string_view title;
    std::string_view initial_folder;
};

// Panel checks shared by every back end: the first field that refuses the
// current input (a value shorter than its minimum), or nullptr. Protected
// fields are not checked.
[[nodiscard]] VELPANELS_API const Control* first_refusing_field(const PanelDef& def, const ControlBlock& control,
                                                                const FieldArea& fields);

class VELPANELS_API Backend {
public:
    Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;
    virtual ~Backend();

    // Function 0 without a message: show the panel with every field loaded,
    // wait for the user, write the input into the areas, return the event.
    // A button marked checks_fields() returns only once first_refusing_field
    // finds nothing; until then the panel shows the field's refusal and stays.
    virtual std::uint16_t show_and_wait(PanelCall& call) = 0;
    // Function 1 (and the panel under a message box): show or refresh, return
    // kEventNone, or kEventClose once the back end can show nothing more.
    virtual std::uint16_t show_and_return(PanelCall& call) = 0;
    // Function 2 (requested), and panels that leave the screen because one
    // below them in the stack was shown to wait again (not requested).
    virtual void close(std::string_view panel, std::uint32_t window, bool requested) = 0;
    // A modal box over the panel just shown; returns the reply event.
    virtual std::uint16_t message(const MessageRequest& request) = 0;
    virtual DialogResult dialog(const DialogRequest& request) = 0;
    // A caller's fault the runtime found (already written to stderr).
    virtual void fault(std::string_view text);
    // The caller waits outside the panels (gs::OutsideWait): `ongoing` at
    // every tick, false once the wait is over. Nothing by default.
    virtual void outside_wait(bool ongoing);
};

// The Qt back end's library exports this C entry:
//   extern "C" gs::Backend* velpanels_create_backend(int abi, char* error, std::size_t size);
// It returns nullptr (with a reason in error) when abi differs from its own
// or when no display can be opened.
inline constexpr int kBackendAbi = 2;
inline constexpr const char* kBackendFactory = "velpanels_create_backend";
using BackendFactory = Backend* (*)(int abi, char* error, std::size_t size);

// Puts `backend` in charge until replaced (nullptr: choose again from the
// environment at the next call); returns the back end that was in charge, or
// nullptr when none had been chosen. Open windows are forgotten.
VELPANELS_API Backend* replace_backend(Backend* backend) noexcept;

}  // namespace gs
