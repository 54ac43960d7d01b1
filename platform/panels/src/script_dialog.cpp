// The scripted back end answers a folder, open or save dialog with the next
// dialog step.
#include "script_backend.h"
#include "script_text.h"

namespace gs::script {

// Records a dialog request, matches it against the next step and answers with that step's path or
// as cancelled. The request is recorded and written out before the match, so a dialog nobody
// scripted still shows up ahead of the error. A mismatch or a lack of steps ends the run through
// fail, and the program sees an empty result.
DialogResult ScriptBackend::dialog(const DialogRequest& request) {
    Entry e;
    e.kind = EntryKind::dialog;
    e.dialog = request.kind;
    e.panel = std::string(request.owner_panel);
    e.title = std::string(request.title);
    e.initial = std::string(request.initial_folder);
    // A suggested file name takes the place of the folder in the record.
    if (request.file && !request.file->initial_name.empty()) e.initial = std::string(request.file->initial_name);
    std::string head = std::string("dialog ") + dialog_name(request.kind) +
                       " owner=" + (e.panel.empty() ? std::string("-") : e.panel) + " title=" + quote(e.title) +
                       " initial=" + quote(e.initial);
    if (request.file) {
        std::string filters;
        // Joined as description|pattern pairs, for example "Text|*.txt;All|*".
        for (const FileFilter& f : request.file->filters)
            filters += (filters.empty() ? "" : ";") + std::string(f.description) + "|" + std::string(f.pattern);
        if (!filters.empty()) head += " filters=" + quote(filters);
    }
    line(head);
    record_.push_back(e);
    const std::size_t at = record_.size() - 1;
    if (ended_) {
        line("  cancelled (the run has ended)");
        return {};
    }
    const std::string met = std::string("a ") + dialog_name(request.kind) + " dialog (" + quote(e.title) + ")";
    if (next_ >= steps_.size()) {
        fail("out of steps: the program showed " + met);
        return {};
    }
    const std::size_t index = next_;
    // The step counts as taken even if it turns out not to fit.
    const Step& step = steps_[next_++];
    std::string why;
    if (step.kind != StepKind::dialog || step.dialog != request.kind)
        why = step_name(index) + " was expected, but the program showed " + met;
    else if (!step.title.empty() && !contains_text(e.title, step.title))
        why = step_name(index) + " expects a title with " + quote(step.title) + ", but the program showed " + met;
    if (!why.empty()) {
        fail(why);
        return {};
    }
    // Marked only after the match, so a rejected step does not appear as used.
    record_[at].used_step = true;
    record_[at].step_line = step.line;
    line("  " + step_name(index));
    if (step.cancel) {
        line("  cancelled");
        return {};
    }
    record_[at].answer = step.path;
    line("  chosen " + quote(step.path));
    return {DialogStatus::chosen, step.path};
}

}  // namespace gs::script
