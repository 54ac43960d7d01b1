// Writing what the user typed, ticked and selected back into the call's areas.
#include "panel_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "control_kinds.h"

namespace gs::qt {

// Called when a wait ends and also before a button's checks run, so it can run twice for one
// answer. Texts and check boxes renew their loaded value once written, and the second pass then
// finds them unchanged.
void PanelWindow::store(PanelCall& call) {
    for (Bound& b : bound_) {
        const Control& c = def_.control(b.index);
        if (!c.has_field() || !b.widget || !is_field_input(c.kind)) continue;
        switch (c.kind) {
            case Kind::text:
            case Kind::password: {
                // Only what the user changed is written: an untouched field
                // keeps its bytes, NUL padding included.
                const QString value = static_cast<QLineEdit*>(b.widget)->text();
                if (value != b.loaded && !call.control.is_protected(c.field)) {
                    // Latin-1 gives one byte for each character, so é is the single byte 0xE9.
                    const QByteArray bytes = value.toLatin1();
                    call.fields.set(c.field,
                                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
                    b.loaded = value;
                }
                break;
            }
            case Kind::check_box: {
                const bool on = static_cast<QCheckBox*>(b.widget)->isChecked();
                // An untouched box is not written, so its field keeps the bytes the caller put
                // there.
                if (on != b.loaded_checked) {
                    call.fields.set_checked(c.field, on);
                    b.loaded_checked = on;
                }
                break;
            }
            case Kind::list: {
                auto* tree = static_cast<QTreeWidget*>(b.widget);
                const int l = list_number(b.index);
                // Row 0 stands for no selection. Items count from 0 and rows from 1, hence the
                // added one: the first item gives row 1.
                int row = 0;
                const QList<QTreeWidgetItem*> chosen = tree->selectedItems();
                if (!chosen.isEmpty()) row = tree->indexOfTopLevelItem(chosen.first()) + 1;
                call.lists.select_only(l, row);
                // The order matters: the lists must hold the new selection before they are handed
                // on to be written to the field.
                write_selection_field(call.definition, l, call.lists, call.fields);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace gs::qt
