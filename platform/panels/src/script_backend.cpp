// The scripted back end: answers waits from steps, records every call, and
// writes the transcript as the calls happen.
#include "script_backend.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace gs::script {

namespace {

const char* kind_name(Kind k) {
    switch (k) {
        case Kind::label:
            return "label";
        case Kind::text:
            return "text field";
        case Kind::password:
            return "password field";
        case Kind::check_box:
            return "check box";
        case Kind::list:
            return "list";
        case Kind::button:
            return "button";
        case Kind::menu:
            return "menu";
        case Kind::sub_menu:
            return "sub-menu";
        case Kind::menu_item:
            return "menu item";
        case Kind::picture:
            return "picture";
        case Kind::gauge:
            return "gauge";
        case Kind::text_view:
            return "text view";
        case Kind::shortcut:
            return "shortcut";
    }
    return "control";
}

const char* dialog_name(DialogKind k) {
    switch (k) {
        case DialogKind::folder:
            return "folder";
        case DialogKind::open_file:
            return "open";
        case DialogKind::save_file:
            return "save";
    }
    return "dialog";
}

const char* reply_name(Reply r) {
    switch (r) {
        case Reply::ok:
            return "ok";
        case Reply::cancel:
            return "cancel";
        case Reply::yes:
            return "yes";
        case Reply::no:
            return "no";
    }
    return "?";
}

// A transcript value: quoted, with CR, LF, quotes and other bytes escaped,
// so that every entry stays on its own line.
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7f) {
                    static const char hex[] = "0123456789ABCDEF";
                    out += "\\x";
                    out += hex[u >> 4];
                    out += hex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string caption_plain(std::string_view caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i])));
    }
    return out;
}

std::string flatten(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (s[i] == '\r' || s[i] == '\n') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// The message contains the fragment as written, or with its line breaks read as blanks.
bool contains_text(std::string_view text, std::string_view fragment) {
    return text.find(fragment) != std::string_view::npos || flatten(text).find(flatten(fragment)) != std::string::npos;
}

std::string shown_value(const Control& c, std::string_view value) {
    if (c.is_secret()) return value.empty() ? std::string() : std::string(kMask);
    return std::string(value);
}

std::string row_text(const Control& list, std::span<const char> row) {
    auto cut = [](std::string_view s) {
        if (const auto nul = s.find('\0'); nul != std::string_view::npos) s = s.substr(0, nul);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    };
    const std::string_view all(row.data(), row.size());
    if (list.columns.empty()) return std::string(cut(all));
    std::string out;
    for (const Column& col : list.columns) {
        if (!out.empty()) out += " | ";
        if (col.offset < all.size()) out += cut(all.substr(col.offset, col.width));
    }
    return out;
}

}  // namespace

ScriptBackend::ScriptBackend(std::vector<Step> steps, const std::string& transcript_path, std::string startup_error,
                             bool warn_on_stderr_at_end)
    : steps_(std::move(steps)), warn_at_end_(warn_on_stderr_at_end) {
    if (!transcript_path.empty()) {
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
    if (ended_) {
        e.text = "the run ended early: " + error_;
    } else if (steps_left() > 0) {
        e.text = std::to_string(steps_left()) + (steps_left() == 1 ? " step" : " steps") + " left, the next is " +
                 step_name(next_);
        if (warn_at_end_) std::fprintf(stderr, "velpanels: script: %s\n", e.text.c_str());
    } else {
        e.text = "every step was used";
    }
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

void ScriptBackend::fault(std::string_view text) {
    Entry e;
    e.kind = EntryKind::fault;
    e.text = std::string(text);
    record_.push_back(e);
    line("fault: " + std::string(text));
}

Entry ScriptBackend::snapshot(const PanelCall& call, int function) const {
    const PanelDef& def = call.definition;
    Entry e;
    e.kind = EntryKind::show;
    e.panel = std::string(def.name);
    e.function = function;
    e.window = call.window;
    for (int i = 1; i <= call.fields.count(); ++i) {
        const Control* c = call.fields.control(i);
        e.fields.push_back({i, c ? shown_value(*c, call.fields.text(i)) : std::string()});
        if (call.control.is_protected(i)) e.protected_fields.push_back(i);
        const ColourPair pair = call.control.colours(i);
        auto shown = [](char ch) { return ch == '\0' ? ' ' : ch; };
        if (shown(pair.foreground) != ' ' || shown(pair.background) != ' ')
            e.colours.push_back({i, std::string{shown(pair.foreground), shown(pair.background)}});
    }
    for (const Control& c : def.controls) {
        if (c.is_command() && call.control.is_disabled(def, c) &&
            std::find(e.disabled_events.begin(), e.disabled_events.end(), c.event) == e.disabled_events.end())
            e.disabled_events.push_back(c.event);
    }
    e.focus = call.control.focus;
    for (int l = 1; l <= call.lists.lists(); ++l) {
        ListShown shown;
        shown.list = l;
        shown.refill = call.lists.refill_requested(l);
        const Control* lc = find_list(def, l);
        for (int r = 1; r <= call.lists.count(l); ++r)
            shown.rows.push_back({r, call.lists.selected(l, r), row_text(*lc, call.lists.row(l, r))});
        e.lists.push_back(std::move(shown));
    }
    return e;
}

void ScriptBackend::write_show(const Entry& e) {
    line("show " + e.panel + " function=" + std::to_string(e.function) + " window=" + std::to_string(e.window));
    for (const FieldValue& f : e.fields)
        if (!f.value.empty()) line("  field " + std::to_string(f.field) + " " + quote(f.value));
    auto numbers = [](const auto& v) {
        std::string s;
        for (auto n : v) s += " " + std::to_string(n);
        return s;
    };
    if (!e.protected_fields.empty()) line("  protected" + numbers(e.protected_fields));
    if (!e.disabled_events.empty()) line("  disabled" + numbers(e.disabled_events));
    for (const auto& [field, pair] : e.colours) line("  colours " + std::to_string(field) + " " + quote(pair));
    if (e.focus != 0) line("  focus " + std::to_string(e.focus));
    for (const ListShown& l : e.lists) {
        line("  list " + std::to_string(l.list) + (l.refill ? " refill" : "") +
             " rows=" + std::to_string(l.rows.size()));
        for (const ListRow& r : l.rows)
            line("    row " + std::to_string(r.row) + (r.selected ? " S " : " - ") + quote(r.text));
    }
}

std::uint16_t ScriptBackend::show_and_return(PanelCall& call) {
    Entry e = snapshot(call, call.function);
    write_show(e);
    record_.push_back(std::move(e));
    return ended_ ? kEventClose : kEventNone;
}

void ScriptBackend::close(std::string_view panel, std::uint32_t window, bool requested) {
    if (!requested) return;  // a panel leaving because another is waited on is no call
    Entry e;
    e.kind = EntryKind::show;
    e.panel = std::string(panel);
    e.function = kClose;
    e.window = window;
    line("close " + e.panel + " window=" + std::to_string(window));
    record_.push_back(std::move(e));
}

namespace {

bool can_give_event(const Control& c) {
    return c.event != 0 &&
           (c.is_command() || c.kind == Kind::shortcut || c.kind == Kind::check_box || c.kind == Kind::list);
}

const Control* control_by_caption(const PanelDef& def, const std::string& caption) {
    const std::string wanted = caption_plain(caption);
    for (const Control& c : def.controls)
        if (can_give_event(c) && caption_plain(c.caption) == wanted) return &c;
    return nullptr;
}

// Among the controls that give this event, the first one enabled, else the
// first one.
const Control* control_by_event(const PanelCall& call, std::uint16_t event) {
    const PanelDef& def = call.definition;
    const Control* any = nullptr;
    for (const Control& c : def.controls) {
        if (!can_give_event(c) || c.event != event) continue;
        if (!any) any = &c;
        const bool off = c.is_command() ? call.control.is_disabled(def, c) : call.control.is_protected(c.field);
        if (!off) return &c;
    }
    return any;
}

}  // namespace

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
        if (is_close_event(event)) return {};
        control = control_by_event(call, event);
        if (!control)
            return "panel " + std::string(def.name) + " has no control that gives event " + std::to_string(event);
    }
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
    if (!c) return "there is no field " + std::to_string(ed.field) + on;
    if (c->kind != Kind::text && c->kind != Kind::password && c->kind != Kind::check_box)
        return name + " is a " + kind_name(c->kind) + " and takes no typing";
    if (call.control.is_protected(ed.field)) return name + " is protected";
    if (ed.value.size() > c->width)
        return name + " holds " + std::to_string(c->width) + " characters; the step types " +
               std::to_string(ed.value.size());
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
        call.fields.set(ed.field, ed.value);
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
        if (s.row < 0 || s.row > rows)
            return "list " + std::to_string(s.list) + on + " has " + std::to_string(rows) + " rows; row " +
                   std::to_string(s.row) + " cannot be selected";
        call.lists.select_only(s.list, s.row);
        write_selection_field(def, s.list, call.lists, call.fields);
        line("  select " + std::to_string(s.list) + " " + (s.row == 0 ? std::string("none") : std::to_string(s.row)));
    }
    return {};
}

std::string ScriptBackend::apply(const Step& step, PanelCall& call, Entry& entry) {
    const std::string on = " on panel " + std::string(call.definition.name);
    if (std::string error = check_expectations(step, call, on); !error.empty()) return error;
    if (std::string error = apply_edits(step, call, entry, on); !error.empty()) return error;
    return apply_selections(step, call, on);
}

std::uint16_t ScriptBackend::show_and_wait(PanelCall& call) {
    const PanelDef& def = call.definition;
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
    while (true) {
        if (next_ >= steps_.size()) return fail("out of steps: " + met + " waits for the user and no step is left");
        const std::size_t index = next_;
        const Step& step = steps_[next_++];
        if (step.kind != StepKind::panel || step.panel != def.name)
            return fail(step_name(index) + " was expected, but the program showed " + met);
        line("  " + step_name(index));
        record_[at].used_step = true;
        record_[at].step_line = step.line;
        Entry& entry = record_[at];
        if (std::string why = apply(step, call, entry); !why.empty()) return fail(step_name(index) + ": " + why);

        std::uint16_t event = 0;
        const Control* control = nullptr;
        if (std::string why = resolve_event(step, call, event, control); !why.empty())
            return fail(step_name(index) + ": " + why);
        const bool checks = control && control->runs_checks;
        const Control* refusing = checks ? first_refusing_field(def, call.control, call.fields) : nullptr;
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
        record_[at].event = event;
        line("  event " + std::to_string(event));
        return event;
    }
}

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
    if (ended_) {
        record_[at].event = kEventClose;
        line("  event 8003 (the run has ended)");
        return kEventClose;
    }
    const std::string met = "a message box over panel " + e.panel + " (" + quote(e.text) + ")";
    if (next_ >= steps_.size()) return fail("out of steps: the program showed " + met);
    const std::size_t index = next_;
    const Step& step = steps_[next_++];
    if (step.kind != StepKind::message) return fail(step_name(index) + " was expected, but the program showed " + met);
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

DialogResult ScriptBackend::dialog(const DialogRequest& request) {
    Entry e;
    e.kind = EntryKind::dialog;
    e.dialog = request.kind;
    e.panel = std::string(request.owner_panel);
    e.title = std::string(request.title);
    e.initial = std::string(request.initial_folder);
    if (request.file && !request.file->initial_name.empty()) e.initial = std::string(request.file->initial_name);
    std::string head = std::string("dialog ") + dialog_name(request.kind) +
                       " owner=" + (e.panel.empty() ? std::string("-") : e.panel) + " title=" + quote(e.title) +
                       " initial=" + quote(e.initial);
    if (request.file) {
        std::string filters;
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

// ---- Entry and Session ------------------------------------------------------------

std::string Entry::field(int index) const {
    for (const FieldValue& f : fields)
        if (f.field == index) return f.value;
    return {};
}

bool Entry::is_protected(int field_number) const {
    return std::find(protected_fields.begin(), protected_fields.end(), field_number) != protected_fields.end();
}

bool Entry::is_disabled(std::uint16_t event_number) const {
    return std::find(disabled_events.begin(), disabled_events.end(), event_number) != disabled_events.end();
}

class Session::Impl {
public:
    Impl(std::vector<Step> steps, const std::string& transcript) : backend(std::move(steps), transcript) {}
    ScriptBackend backend;
};

Session::Session(std::vector<Step> steps, std::string transcript_path)
    : impl_(new Impl(std::move(steps), transcript_path)), previous_(replace_backend(&impl_->backend)) {}

Session::~Session() {
    replace_backend(previous_);
    delete impl_;
}

const std::vector<Entry>& Session::record() const {
    return impl_->backend.record();
}

std::vector<const Entry*> Session::shows(std::string_view panel_name) const {
    std::vector<const Entry*> out;
    for (const Entry& e : record())
        if (e.kind == EntryKind::show && e.panel == panel_name) out.push_back(&e);
    return out;
}

std::vector<const Entry*> Session::entries(EntryKind kind) const {
    std::vector<const Entry*> out;
    for (const Entry& e : record())
        if (e.kind == kind) out.push_back(&e);
    return out;
}

bool Session::failed() const {
    return impl_->backend.failed();
}
const std::string& Session::error() const {
    return impl_->backend.error();
}
std::size_t Session::steps_left() const {
    return impl_->backend.steps_left();
}
std::string Session::transcript() const {
    return impl_->backend.transcript();
}

}  // namespace gs::script
