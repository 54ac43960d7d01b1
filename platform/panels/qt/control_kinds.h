// Which control kinds take the user's input.
#pragma once

#include "velpanels/definition.h"

namespace gs::qt {

inline bool is_field_input(Kind k) {
    return k == Kind::text || k == Kind::password || k == Kind::check_box || k == Kind::list;
}

}  // namespace gs::qt
