// The builders for steps written in code: a test's steps without a steps file.
#include <utility>

#include "velpanels/script.h"

namespace gs::script {

// Builds script steps through chained calls. A free function such as panel, message or folder
// makes a Step of one kind; the member functions then change it and return the same object. Edits,
// selections and expectations pile up in call order, while the other setters replace what was
// there. The steps file parser builds its steps with the same functions.
Step& Step::set(int field, std::string value) {
    edits.push_back({field, std::move(value)});
    return *this;
}
Step& Step::tick(int field, bool on) {
    // Stored as an ordinary edit, so ticks keep their place among the values set before and after
    // them.
    return set(field, on ? "1" : "0");
}
Step& Step::select(int list, int row) {
    selections.push_back({list, row});
    return *this;
}
Step& Step::expect(int field, std::string fragment) {
    expects.push_back({field, std::move(fragment)});
    return *this;
}
Step& Step::press(std::uint16_t event_number) {
    event = event_number;
    // A step is pressed by number or by caption; each overload clears what the other one set, so
    // the last press wins.
    event_caption.clear();
    return *this;
}
Step& Step::press(std::string caption) {
    event.reset();
    event_caption = std::move(caption);
    return *this;
}
Step& Step::close() {
    return press(kEventClose);
}
Step& Step::expect_refusal() {
    refused = true;
    return *this;
}
Step& Step::with_style(std::string s) {
    style = std::move(s);
    return *this;
}
Step& Step::with_text(std::string fragment) {
    text = std::move(fragment);
    return *this;
}
Step& Step::with_title(std::string fragment) {
    title = std::move(fragment);
    return *this;
}
Step& Step::over(std::string panel_name) {
    // Writes the same member that panel() fills, so on a panel step this would replace the panel's
    // own name.
    panel = std::move(panel_name);
    return *this;
}

Step panel(std::string name) {
    Step s;
    s.kind = StepKind::panel;
    s.panel = std::move(name);
    return s;
}

Step message(Reply reply) {
    Step s;
    s.kind = StepKind::message;
    s.reply = reply;
    return s;
}

namespace {
Step dialog_step(DialogKind kind, std::string path, bool cancel) {
    Step s;
    s.kind = StepKind::dialog;
    s.dialog = kind;
    s.path = std::move(path);
    s.cancel = cancel;
    return s;
}
}  // namespace

Step folder(std::string path) {
    return dialog_step(DialogKind::folder, std::move(path), false);
}
Step open_file(std::string path) {
    return dialog_step(DialogKind::open_file, std::move(path), false);
}
Step save_file(std::string path) {
    return dialog_step(DialogKind::save_file, std::move(path), false);
}
Step cancel_dialog(DialogKind kind) {
    // The path stays empty; the cancel flag alone carries the outcome.
    return dialog_step(kind, {}, true);
}

}  // namespace gs::script
