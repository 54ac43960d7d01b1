/*
 * Joins a folder and a name, adding kSeparator unless the folder already ends with it.
 */
#include "velos/path.h"

namespace velos {

std::string join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != kSeparator) path += kSeparator;
    path += name;
    return path;
}

}  // namespace velos
