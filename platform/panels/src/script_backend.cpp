// The scripted back end's run: its steps, its record and the transcript it
// writes as the calls happen, and how a run ends.
#include "script_backend.h"

#include <cerrno>
#include <cstring>

#include "script_text.h"

namespace gs::script {

// Keeps a scripted run's state: the steps and the index of the next one, the record of what
// happened, and the transcript in memory and optionally in a file. The answering methods take
// steps by moving that index on, and fail ends the run for good, after which calls answer as
// closed. The destructor writes the closing line, so a transcript is complete only once the back
// end is destroyed.
ScriptBackend::ScriptBackend(std::vector<Step> steps, const std::string& transcript_path, std::string startup_error,
                             bool warn_on_stderr_at_end)
    : steps_(std::move(steps)), warn_at_end_(warn_on_stderr_at_end) {
    if (!transcript_path.empty()) {
        // An unwritable file costs only the file; the transcript in memory goes on and the run is
        // not failed.
        file_ = std::fopen(transcript_path.c_str(), "w");
        if (!file_)
            std::fprintf(stderr, "velpanels: script: the transcript %s cannot be written (%s)\n",
                         transcript_path.c_str(), std::strerror(errno));
    }
    line("# velpanels transcript: " + std::to_string(steps_.size()) + " steps");
    if (!startup_error.empty()) fail(startup_error);
}

ScriptBackend::~ScriptBackend() {
    Entry e;
    e.kind = EntryKind::end;
    // An ended run has already reported its error, so steps left over are mentioned only when the
    // run was still going.
    if (ended_) {
        e.text = "the run ended early: " + error_;
    } else if (steps_left() > 0) {
        e.text = std::to_string(steps_left()) + (steps_left() == 1 ? " step" : " steps") + " left, the next is " +
                 step_name(next_);
        if (warn_at_end_) std::fprintf(stderr, "velpanels: script: %s\n", e.text.c_str());
    } else {
        e.text = "every step was used";
    }
    // Written before the file is closed, because line still uses it.
    line("end: " + e.text);
    record_.push_back(std::move(e));
    if (file_) std::fclose(file_);
}

void ScriptBackend::line(const std::string& text) {
    transcript_ += text;
    transcript_ += '\n';
    if (file_) {
        std::fputs(text.c_str(), file_);
        std::fputc('\n', file_);
        // Flushed line by line, so the file shows how far the program came even if it dies.
        std::fflush(file_);
    }
}

std::string ScriptBackend::step_name(std::size_t index) const {
    std::string name = "step " + std::to_string(index + 1);
    if (index < steps_.size() && steps_[index].line > 0) name += " (line " + std::to_string(steps_[index].line) + ")";
    if (index < steps_.size()) {
        const Step& s = steps_[index];
        switch (s.kind) {
            case StepKind::panel:
                name += ": panel " + s.panel;
                break;
            case StepKind::message:
                name += ": a message box";
                break;
            case StepKind::dialog:
                name += std::string(": a ") + dialog_name(s.dialog) + " dialog";
                break;
        }
    }
    return name;
}

std::uint16_t ScriptBackend::fail(const std::string& reason) {
    // Only the first failure is kept, since later ones would merely follow from it.
    if (ended_) return kEventClose;
    ended_ = true;
    error_ = reason;
    Entry e;
    e.kind = EntryKind::fault;
    e.text = reason;
    record_.push_back(e);
    line("error: " + reason);
    std::fprintf(stderr, "velpanels: script: %s\n", reason.c_str());
    std::fflush(stderr);
    return kEventClose;
}

// Notes a caller's fault without ending the run, so the following steps can still be used.
void ScriptBackend::fault(std::string_view text) {
    Entry e;
    e.kind = EntryKind::fault;
    e.text = std::string(text);
    record_.push_back(e);
    line("fault: " + std::string(text));
}

}  // namespace gs::script
