// A panel definition copied into storage of the back end's own. A window
// outlives the call that opened it, while the module whose table it was drawn
// from may be unloaded: every text the window needs later (captions, refusal
// messages, column headings) is kept here, and the field and list layout
// helpers of definition.h keep working on the copy.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "velpanels/definition.h"

namespace gs::qt {

class OwnedDefinition {
public:
    explicit OwnedDefinition(const PanelDef& source);
    OwnedDefinition(const OwnedDefinition&) = delete;
    OwnedDefinition& operator=(const OwnedDefinition&) = delete;

    [[nodiscard]] const PanelDef& def() const { return def_; }
    [[nodiscard]] const Control& control(std::size_t index) const { return controls_[index]; }
    [[nodiscard]] std::size_t size() const { return controls_.size(); }
    [[nodiscard]] std::uint64_t signature() const { return signature_; }

private:
    std::string_view keep(std::string_view text);

    std::deque<std::string> texts_;  // a deque: growing it moves no string
    std::deque<std::vector<Column>> columns_;
    std::vector<Control> controls_;
    PanelDef def_;
    std::uint64_t signature_ = 0;
};

// What a window's widgets depend on: name, every control's kind, place,
// field, event and texts. The title is not part of it (it can change without
// a new layout).
[[nodiscard]] std::uint64_t signature(const PanelDef& def);

}  // namespace gs::qt
