// The picture drawn in place of a picture file that cannot be found.
#pragma once

#include <QPixmap>

namespace gs::qt {

// A document with an arrow up and an arrow down, the sign of a transfer,
// `size` pixels square.
[[nodiscard]] QPixmap drawn_picture(int size);

}  // namespace gs::qt
