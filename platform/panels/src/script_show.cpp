// The scripted back end's record of a panel on screen: what a show writes,
// show-and-return, and a requested close.
#include <algorithm>

#include "script_backend.h"
#include "script_text.h"

namespace gs::script {

// Turns a panel call into an Entry, writes it to the transcript and appends it to the record.
// show_and_return runs these in order: snapshot copies what it needs from the call's definition,
// areas and control block, write_show prints that copy, and only then is it moved into record_. A
// requested close skips the snapshot and records a nearly empty entry.
Entry ScriptBackend::snapshot(const PanelCall& call, int function) const {
    const PanelDef& def = call.definition;
    Entry e;
    e.kind = EntryKind::show;
    e.panel = std::string(def.name);
    e.function = function;
    e.window = call.window;
    for (int i = 1; i <= call.fields.count(); ++i) {
        const Control* c = call.fields.control(i);
        // A number without a control still gets an entry, with an empty value. Secrets are masked
        // here, before they reach the record.
        e.fields.push_back({i, c ? shown_value(*c, call.fields.text(i)) : std::string()});
        if (call.control.is_protected(i)) e.protected_fields.push_back(i);
        const ColourPair pair = call.control.colours(i);
        // A NUL colour counts as a blank. The pair is recorded when at least one half is set, so
        // NUL with 'R' is kept as " R".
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
    // Empty fields are left out of the transcript, although the Entry still holds them.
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
        // A selected third row with the text Oslo is written as: row 3 S "Oslo".
        for (const ListRow& r : l.rows)
            line("    row " + std::to_string(r.row) + (r.selected ? " S " : " - ") + quote(r.text));
    }
}

std::uint16_t ScriptBackend::show_and_return(PanelCall& call) {
    Entry e = snapshot(call, call.function);
    write_show(e);
    record_.push_back(std::move(e));
    // A show normally reports no event; once ended_ is set, the caller gets a close instead.
    return ended_ ? kEventClose : kEventNone;
}

void ScriptBackend::close(std::string_view panel, std::uint32_t window, bool requested) {
    if (!requested) return;  // a panel leaving because another is waited on is no call
    Entry e;
    e.kind = EntryKind::show;
    e.panel = std::string(panel);
    // Closes share EntryKind::show, so Session::shows returns them too; the function code tells
    // them apart.
    e.function = kClose;
    e.window = window;
    line("close " + e.panel + " window=" + std::to_string(window));
    record_.push_back(std::move(e));
}

}  // namespace gs::script
