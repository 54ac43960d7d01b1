// The widget of each control kind that needs nothing of its window: labels,
// text fields, lists, pictures, gauges and text views.
#pragma once

class QTreeWidget;
class QWidget;

#include "velpanels/definition.h"

namespace gs::qt {

QWidget* make_label(const Control& c);
QWidget* make_edit(const Control& c);
QTreeWidget* make_list(const Control& c);
QWidget* make_picture();
QWidget* make_gauge();
QWidget* make_text_view(const Control& c);

}  // namespace gs::qt
