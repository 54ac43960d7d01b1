// The runtime behind GS: checks what the caller passes, keeps the window
// stack and handles, decodes message requests, and hands the drawing to the
// back end chosen at the first call.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "script_backend.h"
#include "velpanels/backend.h"
#include "velpanels/gs.h"

namespace gs {

// Carries a panel call from the caller's areas to a back end and brings the event back in the
// control block. The table and areas are checked first, then the function code picks closing or
// showing, and list selections are written to their fields before the event returns. One Runtime
// object holds the back end in charge, the stack of open windows and the handle counter; dialogs
// use the same stack to name their owner. Failures reach the caller as a close event or an empty
// dialog result, not as exceptions.
Backend::~Backend() = default;
void Backend::fault(std::string_view) {}
void Backend::outside_wait(bool) {}

// Walks the controls in table order and returns the first whose text is too short, so table order
// decides which refusal the user sees. Controls without a minimum or a field are skipped, and so
// are protected fields, which the user could not correct. With a minimum of 6, a text of 5
// characters refuses and one of 6 passes. nullptr means nothing refuses.
const Control* first_refusing_field(const PanelDef& def, const ControlBlock& control, const FieldArea& fields) {
    for (const Control& c : def.controls) {
        if (c.min_chars == 0 || !c.has_field() || control.is_protected(c.field)) continue;
        if (fields.text(c.field).size() < c.min_chars) return &c;
    }
    return nullptr;
}

namespace {

void to_stderr(std::string_view text) {
    // A string_view need not end in a NUL, so the length goes along as the precision, which printf
    // requires to be an int.
    std::fprintf(stderr, "velpanels: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

// Stands in when no back end can be had: says why once, then answers every
// call as if the user had closed the window.
class ClosedBackend final : public Backend {
public:
    explicit ClosedBackend(std::string reason) : reason_(std::move(reason)) {}
    std::uint16_t show_and_wait(PanelCall&) override { return tell(); }
    std::uint16_t show_and_return(PanelCall&) override { return tell(); }
    // Nothing was ever drawn, so there is nothing to take down.
    void close(std::string_view, std::uint32_t, bool) override {}
    std::uint16_t message(const MessageRequest&) override { return tell(); }
    DialogResult dialog(const DialogRequest&) override {
        tell();
        return {};
    }

private:
    std::uint16_t tell() {
        // Only the first call prints the reason; a program that shows panels in a loop would
        // otherwise repeat it on each pass.
        if (!told_) to_stderr(reason_ + "; every panel answers as closed");
        told_ = true;
        return kEventClose;
    }
    std::string reason_;
    bool told_ = false;
};

// One entry of the window stack. The name is an owned copy, so the entry does not depend on the
// caller's definition staying alive.
struct OpenWindow {
    std::string panel;
    std::uint32_t handle;
};

// Marks this library's own file for dladdr.
const char kAnchor = 0;

// The state shared by the calls: the back end in charge, the open windows and the next handle.
// current_ only points and may refer to a back end the caller owns; owned_ holds the one chosen
// here. Nothing in it is locked.
class Runtime {
public:
    ~Runtime() {
        // The Qt back end is left to the process exit: Qt objects must not be
        // torn down from a static destructor.
        if (owned_is_qt_) (void)owned_.release();
    }

    // Chooses on first use only. After replace(nullptr) current_ is empty again, but an existing
    // owned_ is taken up once more instead of reading the environment a second time.
    Backend& backend() {
        if (!current_) {
            if (!owned_) choose();
            current_ = owned_.get();
        }
        return *current_;
    }

    // The back end in charge, without choosing one: nullptr before the first call.
    [[nodiscard]] Backend* chosen() const { return current_; }

    // Puts another back end in charge without taking ownership and returns the previous one, which
    // is nullptr if none was in charge. The stack is emptied because its windows belong to the
    // previous back end; the handle counter runs on, so old handles are not given out again
    // straight away.
    Backend* replace(Backend* next) {
        Backend* before = current_;
        current_ = next;
        stack.clear();
        return before;
    }

    std::uint32_t new_handle() {
        // Handle 0 means no window, so the counter skips it when it wraps: after 4294967295 the
        // next handle is 1.
        if (next_handle_ == 0) next_handle_ = 1;
        return next_handle_++;
    }

    // Open windows from bottom to top; the last element is the topmost one.
    std::vector<OpenWindow> stack;

private:
    // Sets owned_ on every path, which backend() relies on when it dereferences the result. An
    // explicit VELXFR_PANELS wins over the display variables, and an unknown value is reported
    // instead of falling back to a display.
    void choose() {
        const char* value = std::getenv("VELXFR_PANELS");
        const std::string choice = value ? value : "";
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The prefix has 7 characters: "script:a.txt" leaves the path "a.txt".
        if (choice.rfind("script:", 0) == 0) {
            const std::string path = choice.substr(7);
            const char* transcript = std::getenv("VELXFR_PANELS_TRANSCRIPT");
            const std::string transcript_path = transcript ? transcript : "";
            if (path.empty()) {
                // The startup error ends the scripted run at once, so panels answer as closed
                // while a transcript is still written.
                owned_ = std::make_unique<script::ScriptBackend>(std::vector<script::Step>{}, transcript_path,
                                                                 "VELXFR_PANELS=script: names no steps file", true);
                return;
            }
            script::ParseResult parsed = script::load_steps(path);
            owned_ =
                std::make_unique<script::ScriptBackend>(std::move(parsed.steps), transcript_path, parsed.error, true);
            return;
        }
        if (choice == "qt") {
            load_qt();
            return;
        }
        if (!choice.empty()) {
            owned_ = std::make_unique<ClosedBackend>("VELXFR_PANELS=" + choice +
                                                     " is not known (use script:<steps file> or qt)");
            return;
        }
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // A display variable that is set but empty counts as no display.
        if ((x && *x) || (wayland && *wayland)) {
            load_qt();
            return;
        }
        owned_ = std::make_unique<ClosedBackend>(
            "no display to draw panels on, and VELXFR_PANELS is not set "
            "(VELXFR_PANELS=script:<steps file> answers panels from a file)");
    }

    void load_qt() {
        std::string folder;
        Dl_info info{};
        // Looks up the file this code was loaded from, so that the Qt library is sought beside it.
        // "/opt/x/libp.so" gives the folder "/opt/x/" with its slash; without a slash the folder
        // stays empty, and dlopen then searches the loader's usual places for the bare name.
        if (dladdr(&kAnchor, &info) != 0 && info.dli_fname) {
            folder = info.dli_fname;
            const auto slash = folder.rfind('/');
            folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
        }
        std::string reason;
        void* library = nullptr;
        for (const char* name : {"libvelpanels_qt.so", "LIBVELPANELS_QT.SO"}) {
            const std::string path = folder + name;
            // RTLD_NOW makes unresolved symbols fail here, where a fallback is still possible,
            // rather than at a later call. RTLD_LOCAL keeps the library's symbols from resolving
            // those of libraries loaded later.
            library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (library) break;
            // Keeps the reason for the first name only, so a failure of the second spelling does
            // not hide it.
            if (reason.empty()) {
                const char* e = dlerror();
                reason = e ? e : path + " will not load";
            }
        }
        if (!library) {
            owned_ = std::make_unique<ClosedBackend>("the Qt panel back end is not available: " + reason);
            return;
        }
        auto factory = reinterpret_cast<BackendFactory>(dlsym(library, kBackendFactory));
        if (!factory) {
            owned_ =
                std::make_unique<ClosedBackend>(std::string("the Qt panel back end has no entry ") + kBackendFactory);
            return;
        }
        // Zeroed, so the message below is an empty string if the factory writes nothing.
        char error[256] = {};
        Backend* qt = factory(kBackendAbi, error, sizeof error);
        if (!qt) {
            owned_ = std::make_unique<ClosedBackend>(std::string("the Qt panel back end would not start: ") + error);
            return;
        }
        // The library handle is not closed, because the back end's code lives in that library and
        // must stay mapped as long as the object is used.
        owned_.reset(qt);
        owned_is_qt_ = true;
    }

    Backend* current_ = nullptr;
    std::unique_ptr<Backend> owned_;
    bool owned_is_qt_ = false;
    std::uint32_t next_handle_ = 1;
};

// Built at the first call rather than at program start, so it does not depend on the order in
// which static objects are set up.
Runtime& runtime() {
    static Runtime instance;
    return instance;
}

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// Reports a failed call and leaves the block in a state the caller can go on with: a close event,
// and the function code back at show-and-wait so that a bad code is not carried into the next
// call.
std::uint16_t fault(ControlBlock& control, const std::string& text) {
    to_stderr(text);
    try {
        // The back end may itself be what failed, so an exception from it is dropped; the text has
        // already gone to stderr.
        runtime().backend().fault(text);
    } catch (...) {
    }
    control.function = kShowAndWait;
    control.event = kEventClose;
    return kEventClose;
}

// A caller's fault in the areas or the table; empty when the call is sound.
std::string check_call(ControlBlock& control, const PanelDef& def, std::span<char> list, std::span<char> fields) {
    // The table comes first, because the size computations below work from it.
    const std::string_view problem = check(def);
    if (!problem.empty()) return "panel " + quoted(def.name) + ": " + std::string(problem);
    const std::string_view named = control.panel_name();
    if (named.empty()) {
        // An unnamed control block takes on the definition's name. From then on the block is tied
        // to that panel, and passing it with another definition is a fault.
        control.set_panel(def.name);
    } else if (named != def.name) {
        return "the control block names panel " + quoted(named) + " but the definition is " + quoted(def.name);
    }
    // An area larger than needed is accepted; only a shorter one is a fault. The list area is
    // looked at only when the panel has lists, so a panel without any may pass an empty span.
    if (fields.size() < field_area_size(def))
        return "panel " + quoted(def.name) + ": the field area holds " + std::to_string(fields.size()) +
               " bytes, the panel needs " + std::to_string(field_area_size(def));
    if (list_count(def) > 0 && list.size() < list_area_size(def))
        return "panel " + quoted(def.name) + ": the list area holds " + std::to_string(list.size()) +
               " bytes, the panel needs " + std::to_string(list_area_size(def));
    if (control.function > kClose)
        return "panel " + quoted(def.name) + ": function code " + std::to_string(control.function) +
               " is not 0, 1 or 2";
    return {};
}

// Closes the windows above position `keep` (top first).
void close_above(Runtime& rt, std::size_t keep) {
    while (rt.stack.size() > keep) {
        const OpenWindow w = rt.stack.back();
        rt.stack.pop_back();
        rt.backend().close(w.panel, w.handle, false);
    }
}

// Where the panel named `name` sits in the stack (the highest such); the
// stack's size when it is not open.
std::size_t stack_position(const Runtime& rt, std::string_view name) {
    std::size_t at = rt.stack.size();
    // The loop runs on after a match, so a later and therefore higher entry wins.
    for (std::size_t i = 0; i < rt.stack.size(); ++i)
        if (rt.stack[i].panel == name) at = i;
    return at;
}

// Closes the panel at `at` with every one above it; a panel not open is no fault.
std::uint16_t close_panel(Runtime& rt, Backend& backend, ControlBlock& control, std::size_t at) {
    // With A, B and C open and A to be closed, C and then B go first with requested false, then A
    // with requested true. The flag tells the back end which window the caller named.
    if (at < rt.stack.size()) {
        close_above(rt, at + 1);
        const OpenWindow w = rt.stack.back();
        rt.stack.pop_back();
        backend.close(w.panel, w.handle, true);
    }
    // Reset even when the panel was not open, so closing twice gives the same result as closing
    // once.
    control.window = 0;
    control.event = kEventNone;
    return kEventNone;
}

// Opens the panel on top of the stack, or brings forward the one already
// open at `at`; its window handle.
std::uint32_t take_window(Runtime& rt, const PanelDef& def, std::uint16_t function, std::size_t at) {
    if (at == rt.stack.size()) {
        rt.stack.push_back({std::string(def.name), rt.new_handle()});
        return rt.stack.back().handle;
    }
    // Waiting on a panel lower in the stack: the ones above it leave the screen.
    if (function == kShowAndWait) close_above(rt, at + 1);
    return rt.stack[at].handle;
}

bool any_refill_requested(const ListArea& lists) {
    bool refill = false;
    for (int l = 1; l <= lists.lists(); ++l) refill = refill || lists.refill_requested(l);
    return refill;
}

// Shows the panel as asked: with the message box over it, waiting, or not.
std::uint16_t show_panel(Backend& backend, ControlBlock& control, PanelCall& call) {
    if (control.has_message()) {
        // The request is built before clear_message runs, since it takes its text, style and
        // default reply from the block.
        MessageRequest request{call.definition.name,
                               call.window,
                               std::string(control.message_text()),
                               style_text(control.style),
                               decode_style(control.style),
                               control.default_reply};
        // With a message the panel is shown without waiting, whatever the function code asks; the
        // wait is the box's, and its reply becomes the event. The message is cleared first, so it
        // appears for one call only.
        std::uint16_t event = backend.show_and_return(call);
        control.clear_message();
        // A panel that already answered, for instance as closed, gets no box over it.
        if (event == kEventNone) event = backend.message(request);
        return event;
    }
    if (call.function == kShowAndWait) return backend.show_and_wait(call);
    return backend.show_and_return(call);
}

// A list's field always tells its selection, also after a refill.
void settle_lists(const PanelDef& def, ListArea& lists, const FieldArea& fields) {
    // Lists are numbered from 1. Clearing the refill mark here makes it last for one call.
    for (int l = 1; l <= lists.lists(); ++l) {
        write_selection_field(def, l, lists, fields);
        lists.clear_refill(l);
    }
}

std::uint16_t run(ControlBlock& control, const PanelDef& def, std::span<char> list, std::span<char> fields) {
    if (std::string problem = check_call(control, def, list, fields); !problem.empty()) return fault(control, problem);
    Runtime& rt = runtime();
    Backend& backend = rt.backend();
    const std::uint16_t function = control.function;
    // The code is read and then reset, so it holds for this call alone: a caller that does not set
    // it again gets show-and-wait.
    control.function = kShowAndWait;

    const std::size_t at = stack_position(rt, def.name);
    if (function == kClose) return close_panel(rt, backend, control, at);

    // Must be worked out before take_window, which may push a new entry and so change the stack's
    // size.
    const bool opened = at == rt.stack.size();
    const std::uint32_t handle = take_window(rt, def, function, at);
    control.window = handle;

    ListArea lists(def, list);
    // The refill state is captured before showing, because settle_lists clears the marks
    // afterwards.
    PanelCall call{def, control, FieldArea(def, fields), lists, function, handle, opened, any_refill_requested(lists)};
    const std::uint16_t event = show_panel(backend, control, call);
    settle_lists(def, lists, call.fields);
    control.event = event;
    return event;
}

DialogResult run_dialog(DialogKind kind, std::uint32_t owner, std::string_view title, std::string_view initial_folder,
                        const FileDialogRequest* file) {
    Runtime& rt = runtime();
    std::string_view owner_panel;
    // Handle 0 and handles no longer open leave the owner name empty, which is not a fault. The
    // name is a view into the stack, so the stack must stay unchanged until the dialog returns.
    for (const OpenWindow& w : rt.stack)
        if (w.handle == owner && owner != 0) owner_panel = w.panel;
    const DialogRequest request{kind, owner, owner_panel, file, title, initial_folder};
    return rt.backend().dialog(request);
}

}  // namespace

Backend* replace_backend(Backend* backend) noexcept {
    return runtime().replace(backend);
}

// The boundary to the caller: being noexcept, it turns exceptions from the checks or the back end
// into a reported fault and a close event.
std::uint16_t GS(ControlBlock& control, const PanelDef& definition, std::span<char> list,
                 std::span<char> fields) noexcept {
    try {
        return run(control, definition, list, fields);
    } catch (const std::exception& e) {
        return fault(control, std::string("panel ") + quoted(definition.name) + ": the back end failed: " + e.what());
    } catch (...) {
        return fault(control, "panel " + quoted(definition.name) + ": the back end failed");
    }
}

namespace {
DialogResult guarded_dialog(DialogKind kind, std::uint32_t owner, std::string_view title,
                            std::string_view initial_folder, const FileDialogRequest* file) noexcept {
    try {
        return run_dialog(kind, owner, title, initial_folder, file);
    } catch (...) {
        to_stderr("a file or folder dialog failed");
        // The empty result is also what the scripted back end gives for a cancelled dialog, so
        // callers need no separate path for failures.
        return {};
    }
}

// Tells the back end in charge, if one was chosen, of a wait outside the panels.
void tell_outside_wait(bool ongoing) noexcept {
    try {
        // Asks for the back end without choosing one, so a tick before the first panel does not
        // load Qt or open a transcript.
        if (Backend* b = runtime().chosen()) b->outside_wait(ongoing);
    } catch (...) {
        to_stderr("the panels could not be redrawn");
    }
}
}  // namespace

void outside_wait_tick() noexcept {
    tell_outside_wait(true);
}

void outside_wait_end() noexcept {
    tell_outside_wait(false);
}

DialogResult browse_folder(std::uint32_t owner, std::string_view title, std::string_view initial_folder) noexcept {
    return guarded_dialog(DialogKind::folder, owner, title, initial_folder, nullptr);
}

DialogResult open_file(const FileDialogRequest& request) noexcept {
    return guarded_dialog(DialogKind::open_file, request.owner, request.title, request.initial_folder, &request);
}

DialogResult save_file(const FileDialogRequest& request) noexcept {
    return guarded_dialog(DialogKind::save_file, request.owner, request.title, request.initial_folder, &request);
}

}  // namespace gs
