// One panel drawn as a Qt window: the widgets are built once from the
// panel's definition (rows and columns of a grid, a menu bar from the menu
// entries), loaded from the caller's areas at every display and read back
// into them when the user's event ends a wait.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "accessible_names.h"
#include "field_text.h"
#include "owned_definition.h"
#include "velpanels/backend.h"

class QAction;
class QCheckBox;
class QEventLoop;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace gs::qt {

class PanelWindow final : public QDialog {
public:
    PanelWindow(const PanelDef& def, std::uint32_t handle);
    ~PanelWindow() override;

    [[nodiscard]] std::uint32_t handle() const { return handle_; }
    [[nodiscard]] const OwnedDefinition& definition() const { return def_; }
    [[nodiscard]] std::string_view panel() const { return def_.def().name; }
    // True when `def` draws the same widgets as this window's definition.
    [[nodiscard]] bool same_layout(const PanelDef& def);

    // Loads every field, list and attribute from the call's areas.
    void load(const PanelCall& call);
    // True when a refresh must be drawn now even if it comes soon after the
    // last one: a gauge that reaches 100 (the end of a pass or a transfer,
    // which may be followed by a pause with no more calls) or a new title.
    [[nodiscard]] bool must_draw(const PanelCall& call, std::span<const char> fields) const;
    // Keeps a copy of the field area and attributes for a refresh that is not
    // drawn now.
    void defer(const PanelCall& call, std::span<const char> fields);
    // The call's whole field area (the fields lie from offset 0 in order).
    [[nodiscard]] std::span<char> field_area(const PanelCall& call) const;
    [[nodiscard]] bool deferred() const { return deferred_; }
    // Draws the copy kept by defer().
    void load_deferred();

    // Waits in a local event loop until a command, a close request or a
    // check box or list that reports its change; writes the input into the
    // call's areas and returns the event.
    std::uint16_t wait(PanelCall& call);
    [[nodiscard]] bool waiting() const { return loop_ != nullptr; }

    // A panel without commands or input (a progress or notice panel) that was
    // last shown without waiting.
    [[nodiscard]] bool progress_only() const { return progress_only_; }
    void set_shown_without_wait(bool on) { shown_without_wait_ = on; }
    [[nodiscard]] bool shown_without_wait() const { return shown_without_wait_; }

    // Frame times, on the coarse monotonic clock: a refresh asks for the
    // time on every call, and a few milliseconds are precision enough.
    using Clock = std::chrono::steady_clock;
    [[nodiscard]] static Clock::time_point now();
    Clock::time_point last_drawn{};
    Clock::time_point last_refreshed{};  // drawn or kept for later

    // Where tests and the PNG tool find the widgets.
    [[nodiscard]] QWidget* field_widget(int field) const;
    [[nodiscard]] QPushButton* button(std::uint16_t event) const;
    [[nodiscard]] QAction* menu_action(std::uint16_t event) const;
    [[nodiscard]] QMenuBar* menu_bar() const { return menu_bar_; }
    // The title the table gives (message boxes over the panel carry it).
    [[nodiscard]] QString panel_title() const;
    // Before the window is shown: a window larger than the room on its screen
    // gets scroll bars inside a window that fits.
    void fit_to(const QRect& available);
    [[nodiscard]] bool scrolled() const { return is_scrolled_; }

    // The bytes a label, text view, list or picture last showed.
    using Shown = std::string;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct Bound {
        std::size_t index = 0;  // in the owned definition
        QWidget* widget = nullptr;
        QAction* action = nullptr;
        QString loaded;  // text fields: the value last loaded
        bool loaded_checked = false;
        Shown shown;            // labels and text views: the bytes last shown
        int colour_state = -1;  // last colour pair applied, packed
        QPalette plain;         // the widget's own palette
    };

    void build();
    void scan_controls();
    [[nodiscard]] bool is_main_panel() const;
    void set_window_kind();
    // One maker per control kind that needs the window; nullptr for the
    // kinds without a widget of their own (menus, shortcuts).
    QWidget* make_widget(std::size_t index, const Control& c);
    QWidget* make_check_box(const Control& c);
    QWidget* make_list_widget(const Control& c);
    QWidget* make_button(std::size_t index, const Control& c);
    void make_shortcut(const Control& c);
    // Puts a control's widget into its grid cell; a second one in the same
    // cell sits beside the first.
    void place(QWidget* w, const Control& c);
    // Accessible names and descriptions (accessible_names.h).
    void name_controls();
    void name_from_fields();
    void assign_accelerators();
    [[nodiscard]] QString window_title(std::string_view title) const;
    [[nodiscard]] static bool is_cancel_caption(std::string_view caption);
    void build_menus();
    void load_from(const ControlBlock& control, const FieldArea& fields, const ListArea* lists, std::string_view title);
    void load_field(Bound& b, const Control& c, const FieldArea& fields, const ListArea* lists, bool is_protected);
    static void load_edit(Bound& b, const Control& c, const FieldArea& fields, bool is_protected);
    void load_picture_field(Bound& b, const Control& c, const FieldArea& fields);
    void load_list(Bound& b, const Control& c, const ListArea& lists, int list_number);
    void store(PanelCall& call);
    void activate(std::size_t bound_index);
    void finish(std::uint16_t event);
    void apply_colours(Bound& b, const ControlBlock& control, int field, bool is_protected);
    [[nodiscard]] int list_number(std::size_t control_index) const;

    OwnedDefinition def_;
    std::uint32_t handle_;
    const PanelDef* last_source_ = nullptr;  // the table last seen; compared by address only
    std::vector<Bound> bound_;
    QMenuBar* menu_bar_ = nullptr;
    QVBoxLayout* root_ = nullptr;
    QWidget* body_ = nullptr;           // the grid's widget
    QSpacerItem* menu_room_ = nullptr;  // keeps every menu of the bar in view
    QScrollArea* scroll_ = nullptr;     // once the panel did not fit its screen
    bool is_scrolled_ = false;
    QPointer<QWidget> left_focus_;  // where the focus was when the last wait ended
    struct NamedByFields {
        std::size_t bound;
        AccessibleText text;
    };
    std::vector<NamedByFields> named_by_fields_;
    bool labels_changed_ = false;
    bool has_menu_ = false;
    bool has_list_ = false;
    int default_button_ = -1;  // the control index of the button Enter presses
    // The grid while it is built.
    QGridLayout* grid_ = nullptr;
    std::map<std::pair<int, int>, QWidget*> cells_;
    std::map<std::pair<int, int>, QHBoxLayout*> shared_cells_;
    std::string title_;
    bool progress_only_ = true;
    struct Gauge {
        int field;
        std::size_t offset;  // in the field area
        std::size_t width;
    };
    std::vector<Gauge> gauges_;
    std::size_t attributes_ = 0;  // attribute entries the panel uses
    bool shown_without_wait_ = false;

    QEventLoop* loop_ = nullptr;
    PanelCall* call_ = nullptr;  // the call being waited on
    std::uint16_t result_ = 0;

    bool deferred_ = false;
    ControlBlock deferred_control_;
    std::vector<char> deferred_fields_;
    std::string deferred_title_;
};

}  // namespace gs::qt
