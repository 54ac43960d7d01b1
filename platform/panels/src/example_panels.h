// Example panels for the runtime's own tests: a logon panel with a secret
// field and a minimum length, a main panel with menus, a status field and a
// list, and a settings panel with a check box that reports its clicks.
#pragma once

#include "velpanels/definition.h"

namespace example {

inline constexpr gs::Control kLogonControls[] = {
    gs::label("User:", 1, 1),
    gs::text_field(1, 8, 1, 2),
    gs::label("Password:", 2, 1),
    gs::password_field(2, 8, 2, 2).min_length(6, "Password must be at least 6 characters but no more than 8!", "Error"),
    gs::check_box("Change Password", 3, 3, 2),
    gs::button("&Ok", 1, 4, 1).checks_fields(),
    gs::button("&Cancel", 2, 4, 2),
};
inline constexpr gs::PanelDef kLogon{"LOGON", "Login", kLogonControls};
static_assert(gs::check(kLogon).empty());

inline constexpr gs::Column kFileColumns[] = {
    {"Name", 0, 20},
    {"Date", 20, 8},
};
inline constexpr gs::Control kMainControls[] = {
    gs::text_view(1, 200, 1, 1).tall(10).span(2),
    gs::label_field(2, 20, 2, 1),
    gs::list(3, 9, 5, 40, 3, 1).with_columns(kFileColumns).on_change(61529),
    gs::button("&Ok", 1, 4, 1),
    gs::button("&Exit", 2, 4, 2),
    gs::menu_item("&Connect", 5),
    gs::menu("&History"),
    gs::menu_item("View Log", 7, 1),
    gs::menu_item("Clear Log", 8, 1),
    gs::shortcut("Ctrl+Shift+L", 9001),
};
inline constexpr gs::PanelDef kMain{"MAINPNL", "Example main panel", kMainControls};
static_assert(gs::check(kMain).empty());

inline constexpr gs::Control kSettingsControls[] = {
    gs::check_box("Backups:", 1, 1, 1).on_change(1001),
    gs::text_field(2, 30, 2, 1),
    gs::text_field(3, 10, 3, 1).secret(),
    gs::button("v", 1, 2, 2),
    gs::button("&Save", 2, 4, 1),
    gs::button("&Exit", 3, 4, 2),
};
inline constexpr gs::PanelDef kSettings{"SETTINGS", "Settings", kSettingsControls};
static_assert(gs::check(kSettings).empty());

}  // namespace example
