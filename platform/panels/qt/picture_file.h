// Finding and loading the file a picture field names.
#pragma once

#include <QPixmap>
#include <QString>

namespace gs::qt {

// Looked for in the current directory, then beside the program's modules, in
// the case given and in upper and lower case; scaled down to `size` pixels
// high. The drawn picture when there is no such file.
[[nodiscard]] QPixmap load_picture(const QString& name, int size);

}  // namespace gs::qt
