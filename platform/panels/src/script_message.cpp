// The scripted back end answers a message box with the next message step.
#include "script_backend.h"
#include "script_text.h"

namespace gs::script {

// Answers a message box by turning the next step's reply into the event of the matching button.
// The box is recorded first; then the step's kind, panel, style, text and reply are tested in that
// order, and the first misfit ends the run with a close event.
std::uint16_t ScriptBackend::message(const MessageRequest& request) {
    Entry e;
    e.kind = EntryKind::message;
    e.panel = std::string(request.panel);
    e.text = request.text;
    e.style = request.style;
    e.default_reply = request.default_reply;
    const char* no_default = e.default_reply == DefaultReply::no ? " default=no" : "";
    line("message over " + e.panel + " style=" + e.style + no_default + " " + quote(e.text));
    record_.push_back(e);
    const std::size_t at = record_.size() - 1;
    // After a failure the box is still recorded, but no step is looked at.
    if (ended_) {
        record_[at].event = kEventClose;
        line("  event 8003 (the run has ended)");
        return kEventClose;
    }
    const std::string met = "a message box over panel " + e.panel + " (" + quote(e.text) + ")";
    if (next_ >= steps_.size()) return fail("out of steps: the program showed " + met);
    const std::size_t index = next_;
    // Moves on before the tests, so index is kept for naming the step in errors.
    const Step& step = steps_[next_++];
    if (step.kind != StepKind::message) return fail(step_name(index) + " was expected, but the program showed " + met);
    // Panel, style and text are optional in a step; an empty one matches any box. Panel and style
    // must be equal, while the text need only pass contains_text.
    if (!step.panel.empty() && step.panel != e.panel)
        return fail(step_name(index) + " expects a message box over panel " + step.panel + ", but the program showed " +
                    met);
    if (!step.style.empty() && step.style != e.style)
        return fail(step_name(index) + " expects style " + step.style + ", but the program showed " + met +
                    " with style " + e.style);
    if (!step.text.empty() && !contains_text(e.text, step.text))
        return fail(step_name(index) + " expects a message with " + quote(step.text) + ", but the program showed " +
                    met);
    const std::uint16_t event = reply_event(request.decoded.buttons, step.reply);
    // No event means the box has no such button, as when a step replies yes to a box that offers
    // only OK.
    if (event == kEventNone)
        return fail(step_name(index) + ": the reply " + reply_name(step.reply) + " is not a button of style " +
                    e.style + " in " + met);
    record_[at].used_step = true;
    record_[at].step_line = step.line;
    record_[at].event = event;
    line("  " + step_name(index));
    line("  reply " + std::string(reply_name(step.reply)) + " event " + std::to_string(event));
    return event;
}

}  // namespace gs::script
