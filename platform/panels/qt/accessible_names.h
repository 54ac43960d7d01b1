// What a screen reader calls each control of a panel, taken from the panel's
// own texts on its grid:
//  - a check box: its caption; without one, the label field right of it
//    (CALLSCRN's type captions), and the label fields after that on its row
//    (the type's result line) describe it;
//  - a field, list or text view: the fixed texts left of it on its row (a
//    row of an upload/download pair also takes the row label of the row
//    above, "1)"), and the heading above its column ("PC Folder"; a heading
//    of as many lines as the columns it spans names each by its line);
//  - a browse button ("v"): "Browse: " and the name of the field left of it;
//  - anything left without a name: the panel's title.
// Buttons with a caption and menu entries are named by their caption by Qt.
#pragma once

#include <QString>

#include <vector>

#include "velpanels/definition.h"

namespace gs::qt {

struct AccessibleText {
    QString name;                         // the fixed part of the name
    int name_field = 0;                   // a label field whose shown text is the name
    std::vector<int> description_fields;  // label fields whose shown texts describe it
};

// One entry per control of def, by index; empty for the controls that are
// not named here.
[[nodiscard]] std::vector<AccessibleText> accessible_texts(const PanelDef& def);

}  // namespace gs::qt
