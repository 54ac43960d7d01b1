/*
 * Turns the command line into the folder field's first value and the field's text into the path
 * used; cut_at_blank asks folder_path where that path ends and looks at what follows.
 */
#include "installer/install_folder.h"

#include "installer/installer_panels.h"
#include "velos/directories.h"
#include "velos/path.h"

namespace velxfr::installer {

std::string proposed_folder(const std::vector<std::string>& arguments, std::string_view default_folder) {
    std::string tail;
    for (const std::string& a : arguments) {
        if (!tail.empty()) tail += ' ';
        tail += a;
    }
    if (tail.size() > kFolderWidth) tail.resize(kFolderWidth);
    // The length 2 puts the NUL into the set; without it the view would end there. The test
    // follows the cut, so 100 blanks before a name also give the default.
    if (tail.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos) return std::string(default_folder);
    return tail;
}

std::string default_install_folder() {
    return velos::join(velos::home_directory(), "VELXFR");
}

std::string_view folder_path(std::string_view field_text) {
    const std::size_t end = field_text.find_first_of(std::string_view(" \0", 2));
    return field_text.substr(0, end == std::string_view::npos ? field_text.size() : end);
}

bool cut_at_blank(std::string_view field_text) {
    const std::string_view path = folder_path(field_text);
    const std::string_view rest = field_text.substr(path.size());
    // Text behind a NUL does not count; without one, substr takes all of rest.
    const std::size_t nul = rest.find('\0');
    return rest.substr(0, nul).find_first_not_of(' ') != std::string_view::npos;
}

std::string fitted(std::string_view prefix, std::string_view text, std::string_view suffix, std::size_t limit) {
    const std::size_t fixed = prefix.size() + suffix.size();
    // Sizes are unsigned: subtracting only when fixed is below limit keeps room from wrapping.
    const std::size_t room = fixed < limit ? limit - fixed : 0;
    std::string out(prefix);
    out += text.substr(0, room);
    out += suffix;
    return out;
}

}  // namespace velxfr::installer
