// The scripted back end answers a panel's wait with the next panel step:
// its checks, typing and selections, then its event (or the panel's refusal).
#include "script_backend.h"
#include "script_text.h"

namespace gs::script {

namespace {

// Drives a waiting panel from the script: a step's expectations are checked, its edits and
// selections applied, and its event resolved to a control that is present and enabled. Close
// events need no control. If the control runs the field checks and a field is too short, the panel
// stays up and the next step continues on it; otherwise the event is returned. A step that does
// not fit ends the run through fail, which answers as closed.
bool can_give_event(const Control& c) {
    return c.event != 0 &&
           (c.is_command() || c.kind == Kind::shortcut || c.kind == Kind::check_box || c.kind == Kind::list);
}

const Control* control_by_caption(const PanelDef& def, const std::string& caption) {
    // Both captions go through caption_plain, so they are compared in the same form. The first
    // match in table order wins.
    const std::string wanted = caption_plain(caption);
    for (const Control& c : def.controls)
        if (can_give_event(c) && caption_plain(c.caption) == wanted) return &c;
    return nullptr;
}

// Among the controls that give this event, the first one enabled, else the
// first one.
const Control* control_by_event(const PanelCall& call, std::uint16_t event) {
    // Several controls may share an event. If a disabled button and an enabled menu item give the
    // same one, the menu item is returned; if none is enabled, the first is returned so that the
    // caller can name it as disabled.
    const PanelDef& def = call.definition;
    const Control* any = nullptr;
    for (const Control& c : def.controls) {
        if (!can_give_event(c) || c.event != event) continue;
        if (!any) any = &c;
        // Commands are switched off through the disabled state, the other controls through their
        // field's protection.
        const bool off = c.is_command() ? call.control.is_disabled(def, c) : call.control.is_protected(c.field);
        if (!off) return &c;
    }
    return any;
}

}  // namespace

// Fills in the event and the control behind it, and returns why not when that fails. The step
// names either an event number or a caption; a caption takes its event from the control found.
std::string ScriptBackend::resolve_event(const Step& step, const PanelCall& call, std::uint16_t& event,
                                         const Control*& control) const {
    const PanelDef& def = call.definition;
    control = nullptr;
    if (!step.event) {
        control = control_by_caption(def, step.event_caption);
        if (!control)
            return "panel " + std::string(def.name) + " has no button or menu item \"" + step.event_caption + "\"";
        event = control->event;
    } else {
        event = *step.event;
        // Closing belongs to the window and not to a control, so control stays null and no field
        // checks run later.
        if (is_close_event(event)) return {};
        control = control_by_event(call, event);
        if (!control)
            return "panel " + std::string(def.name) + " has no control that gives event " + std::to_string(event);
    }
    // A control that is neither a command nor tied to a field cannot be off.
    const bool off = control->is_command() ? call.control.is_disabled(def, *control)
                                           : control->has_field() && call.control.is_protected(control->field);
    if (off)
        return std::string(kind_name(control->kind)) + " \"" + std::string(control->caption) + "\" (event " +
               std::to_string(event) + ") is disabled on panel " + std::string(def.name);
    return {};
}

namespace {

std::string check_expectations(const Step& step, const PanelCall& call, const std::string& on) {
    for (const Expectation& x : step.expects) {
        const Control* c = call.fields.control(x.field);
        if (!c) return "there is no field " + std::to_string(x.field) + on;
        // Tested before the text is read, so a secret value does not end up in the error message.
        if (c->is_secret()) return "field " + std::to_string(x.field) + on + " is secret; its value cannot be checked";
        const std::string_view shown = call.fields.text(x.field);
        if (!contains_text(shown, x.fragment))
            return "field " + std::to_string(x.field) + on + " shows " + quote(shown) + ", expected it to contain " +
                   quote(x.fragment);
    }
    return {};
}

// Why the step may not type this value into the field; empty when it may.
std::string edit_refusal(const Edit& ed, const Control* c, const PanelCall& call, const std::string& on) {
    const std::string name = "field " + std::to_string(ed.field) + on;
    // The missing control is handled first, as the tests below dereference it.
    if (!c) return "there is no field " + std::to_string(ed.field) + on;
    if (c->kind != Kind::text && c->kind != Kind::password && c->kind != Kind::check_box)
        return name + " is a " + kind_name(c->kind) + " and takes no typing";
    if (call.control.is_protected(ed.field)) return name + " is protected";
    // Too long a value is refused rather than cut: nine characters for a field of width 8 fail the
    // step.
    if (ed.value.size() > c->width)
        return name + " holds " + std::to_string(c->width) + " characters; the step types " +
               std::to_string(ed.value.size());
    // An empty value is refused too; clearing the box takes "0".
    if (c->kind == Kind::check_box && ed.value != "0" && ed.value != "1")
        return name + " is a check box: set it to 0 or 1";
    if (ed.value.find('\0') != std::string::npos || ed.value.find('\r') != std::string::npos ||
        ed.value.find('\n') != std::string::npos)
        return name + " is one line: the value holds a line break or NUL";
    return {};
}

}  // namespace

std::string ScriptBackend::apply_edits(const Step& step, PanelCall& call, Entry& entry, const std::string& on) {
    for (const Edit& ed : step.edits) {
        const Control* c = call.fields.control(ed.field);
        if (std::string refusal = edit_refusal(ed, c, call, on); !refusal.empty()) return refusal;
        // Edits take effect one by one, so those before a refused one stay in the field area.
        call.fields.set(ed.field, ed.value);
        // The record and the transcript get the form from shown_value, not the raw value that went
        // into the field.
        entry.input.push_back({ed.field, shown_value(*c, ed.value)});
        line("  set " + std::to_string(ed.field) + " " + quote(shown_value(*c, ed.value)));
    }
    return {};
}

std::string ScriptBackend::apply_selections(const Step& step, PanelCall& call, const std::string& on) {
    const PanelDef& def = call.definition;
    for (const Selection& s : step.selections) {
        const Control* lc = find_list(def, s.list);
        if (!lc) return "there is no list " + std::to_string(s.list) + on;
        if (call.control.is_protected(lc->field)) return "list " + std::to_string(s.list) + on + " is protected";
        const int rows = call.lists.count(s.list);
        // Row 0 stands for no selection. In a list of 3 rows 0 to 3 are accepted and 4 is refused.
        if (s.row < 0 || s.row > rows)
            return "list " + std::to_string(s.list) + on + " has " + std::to_string(rows) + " rows; row " +
                   std::to_string(s.row) + " cannot be selected";
        call.lists.select_only(s.list, s.row);
        // Brings the list's field in line at once, so the record of the selection and the field
        // agree before the event is resolved.
        write_selection_field(def, s.list, call.lists, call.fields);
        line("  select " + std::to_string(s.list) + " " + (s.row == 0 ? std::string("none") : std::to_string(s.row)));
    }
    return {};
}

std::string ScriptBackend::apply(const Step& step, PanelCall& call, Entry& entry) {
    const std::string on = " on panel " + std::string(call.definition.name);
    // Expectations come before the edits, so they see what the panel shows and not what this step
    // is about to type. After a refusal they also see what the earlier step typed.
    if (std::string error = check_expectations(step, call, on); !error.empty()) return error;
    if (std::string error = apply_edits(step, call, entry, on); !error.empty()) return error;
    return apply_selections(step, call, on);
}

std::uint16_t ScriptBackend::show_and_wait(PanelCall& call) {
    const PanelDef& def = call.definition;
    // Taken before a step touches the fields, so the entry holds the panel as the program passed
    // it.
    Entry first = snapshot(call, kShowAndWait);
    write_show(first);
    record_.push_back(std::move(first));
    const std::size_t at = record_.size() - 1;
    if (ended_) {
        record_[at].event = kEventClose;
        line("  event 8003 (the run has ended)");
        return kEventClose;
    }
    const std::string met = "panel " + std::string(def.name);
    // Goes round again only after an expected refusal; the other paths return.
    while (true) {
        if (next_ >= steps_.size()) return fail("out of steps: " + met + " waits for the user and no step is left");
        const std::size_t index = next_;
        const Step& step = steps_[next_++];
        if (step.kind != StepKind::panel || step.panel != def.name)
            return fail(step_name(index) + " was expected, but the program showed " + met);
        line("  " + step_name(index));
        record_[at].used_step = true;
        record_[at].step_line = step.line;
        // Fetched anew on each pass, because adding a refusal entry below may move the record's
        // storage. The index stays valid.
        Entry& entry = record_[at];
        if (std::string why = apply(step, call, entry); !why.empty()) return fail(step_name(index) + ": " + why);

        std::uint16_t event = 0;
        const Control* control = nullptr;
        if (std::string why = resolve_event(step, call, event, control); !why.empty())
            return fail(step_name(index) + ": " + why);
        // A close event has no control, so the panel can be closed with fields that are too short.
        const bool checks = control && control->runs_checks;
        const Control* refusing = checks ? first_refusing_field(def, call.control, call.fields) : nullptr;
        // Refusal and script must agree both ways. With a minimum of 6 and "abc" typed, a step not
        // marked refused ends the run; with "abcdef" a step marked refused does.
        if (refusing && !step.refused)
            return fail(step_name(index) + ": panel " + std::string(def.name) + " refused event " +
                        std::to_string(event) + ": field " + std::to_string(refusing->field) + " holds fewer than " +
                        std::to_string(refusing->min_chars) + " characters (" + quote(refusing->refusal) + ")");
        if (!refusing && step.refused)
            return fail(step_name(index) + " expected panel " + std::string(def.name) + " to refuse event " +
                        std::to_string(event) + ", but it took it");
        if (refusing) {
            // The panel shows its refusal and stays; the next step goes on with it.
            Entry r;
            // A refusal gets an entry of its own, with the title kept in style. What was typed
            // remains, so the next step need only correct the short field.
            r.kind = EntryKind::refusal;
            r.panel = std::string(def.name);
            r.text = std::string(refusing->refusal);
            r.style = std::string(refusing->refusal_title);
            r.event = event;
            r.used_step = true;
            r.step_line = step.line;
            line("  refused event " + std::to_string(event) + ": " + quote(r.text) + " title " + quote(r.style));
            record_.push_back(std::move(r));
            continue;
        }
        // Goes to the panel's first entry, even after refusals. Its step line is then that of the
        // last step, the one that gave the event.
        record_[at].event = event;
        line("  event " + std::to_string(event));
        return event;
    }
}

}  // namespace gs::script
