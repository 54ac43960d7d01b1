/*
 * Copies a panel definition with its texts and columns into storage of its own, and reduces a
 * definition to a 64-bit number for comparing layouts. The constructor copies control by control,
 * passing texts through keep(), then points def_ at the finished controls and hashes that copy.
 * The hash reads contents, not addresses, so a copy and its source give the same number.
 */
#include "owned_definition.h"

namespace gs::qt {

namespace {

class Hash {
public:
    void bytes(std::string_view s) {
        // The length goes in first, so neighbouring texts cannot run together: "ab", "c" and "a",
        // "bc" feed different bytes.
        number(s.size());
        for (const char c : s) step(static_cast<unsigned char>(c));
    }
    void number(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) step(static_cast<unsigned char>((v >> (8 * i)) & 0xFFu));
    }
    [[nodiscard]] std::uint64_t value() const { return h_; }

private:
    void step(unsigned char c) {
        h_ ^= c;
        h_ *= 1099511628211ull;  // FNV-1a
    }
    std::uint64_t h_ = 14695981039346656037ull;
};

}  // namespace

std::uint64_t signature(const PanelDef& def) {
    Hash h;
    h.bytes(def.name);
    h.number(static_cast<std::uint64_t>(def.window));
    h.number(def.controls.size());
    for (const Control& c : def.controls) {
        // Each value has its own bits in the word: kind 3 with field 5 and the rest 0 gives 3 + 5
        // * 256 = 1283.
        h.number(static_cast<std::uint64_t>(c.kind) | std::uint64_t{c.field} << 8 | std::uint64_t{c.width} << 24 |
                 std::uint64_t{c.event} << 40);
        h.number(std::uint64_t{c.row} | std::uint64_t{c.column} << 8 | std::uint64_t{c.column_span} << 16 |
                 std::uint64_t{c.lines} << 24 | std::uint64_t{c.level} << 32 | std::uint64_t{c.min_chars} << 40 |
                 std::uint64_t{c.secret_value} << 48 | std::uint64_t{c.runs_checks} << 49 |
                 static_cast<std::uint64_t>(c.selection) << 50);
        h.number(std::uint64_t{c.rows} | std::uint64_t{c.row_width} << 16);
        h.bytes(c.caption);
        h.bytes(c.help_text);
        h.bytes(c.refusal);
        h.bytes(c.refusal_title);
        h.number(c.columns.size());
        for (const Column& col : c.columns) {
            h.bytes(col.heading);
            h.number(std::uint64_t{col.offset} | std::uint64_t{col.width} << 16);
        }
    }
    return h.value();
}

OwnedDefinition::OwnedDefinition(const PanelDef& source) {
    controls_.reserve(source.controls.size());
    for (const Control& c : source.controls) {
        Control copy = c;
        copy.caption = keep(c.caption);
        copy.help_text = keep(c.help_text);
        copy.refusal = keep(c.refusal);
        copy.refusal_title = keep(c.refusal_title);
        if (!c.columns.empty()) {
            std::vector<Column>& cols = columns_.emplace_back(c.columns.begin(), c.columns.end());
            for (Column& col : cols) col.heading = keep(col.heading);
            copy.columns = cols;
        }
        controls_.push_back(copy);
    }
    def_.name = keep(source.name);
    def_.title = keep(source.title);
    // Set after the last push_back, since a view taken earlier would miss controls added later.
    def_.controls = controls_;
    def_.window = source.window;
    signature_ = qt::signature(def_);
}

std::string_view OwnedDefinition::keep(std::string_view text) {
    if (text.empty()) return {};
    // Short strings may hold their characters inside the object, so a container that moved its
    // strings could leave these views dangling.
    return texts_.emplace_back(text);
}

}  // namespace gs::qt
