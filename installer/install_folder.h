// The installation folder: proposed from the command line, typed into a
// 100-character field, and used up to its first blank.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velxfr::installer {

// The command tail (the arguments joined by blanks, at most 100 characters),
// or default_folder when it is empty or all blanks.
[[nodiscard]] std::string proposed_folder(const std::vector<std::string>& arguments, std::string_view default_folder);

// $HOME/VELXFR, the home folder taken from the password database when HOME
// is not set.
[[nodiscard]] std::string default_install_folder();

// The field's text up to its first blank (or NUL).
[[nodiscard]] std::string_view folder_path(std::string_view field_text);

// True when the field holds more after the first blank than blanks: the
// folder will be cut there.
[[nodiscard]] bool cut_at_blank(std::string_view field_text);

// prefix + text + suffix, with text cut so that the whole fits `limit`
// characters (a message box holds 120).
[[nodiscard]] std::string fitted(std::string_view prefix, std::string_view text, std::string_view suffix = {},
                                 std::size_t limit = 120);

}  // namespace velxfr::installer
