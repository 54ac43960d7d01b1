// FTPERROR, the error panel every deliverable shows a failure on: one long
// read-only message and Ok.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velpanels/areas.h"
#include "velpanels/definition.h"

namespace velxfr::panels {

// ---- FTPERROR ---------------------------------------------------------------

inline constexpr std::size_t kErrorMessageWidth = 2000;
inline constexpr int kErrorMessageField = 1;
inline constexpr std::uint16_t kErrorOk = 1;

inline constexpr gs::Control kFtpErrorControls[] = {
    // Wrapped: a long cause is read whole, never scrolled sideways.
    gs::text_view(kErrorMessageField, static_cast<int>(kErrorMessageWidth), 1, 1).tall(8).wrapped(),
    gs::button("&Ok", kErrorOk, 2, 1),
};
inline constexpr gs::PanelDef kFtpError{"FTPERROR", "Error!", kFtpErrorControls};
static_assert(gs::check(kFtpError).empty());

// Shows `message` (cut at 2000 characters) on FTPERROR, waits for the user
// and takes the panel off the screen again.
void show_error(gs::Panel& ftperror, std::string_view message);

}  // namespace velxfr::panels
