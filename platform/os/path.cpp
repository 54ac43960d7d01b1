#include "velos/path.h"

#include <cstring>

namespace velos {

std::string join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != kSeparator) path += kSeparator;
  path += name;
  return path;
}

std::string_view up_to_nul(std::string_view field) {
  const auto end = field.find('\0');
  return end == std::string_view::npos ? field : field.substr(0, end);
}

std::string_view up_to_blank(std::string_view field) {
  field = up_to_nul(field);
  const auto end = field.find(' ');
  return end == std::string_view::npos ? field : field.substr(0, end);
}

std::string field_path(std::string_view folder_field, std::string_view name_field) {
  return join(up_to_nul(folder_field), up_to_blank(name_field));
}

bool to_field(std::string_view text, char* field, std::size_t width) {
  if (text.size() > width) return false;
  std::memset(field, 0, width);
  if (!text.empty()) std::memcpy(field, text.data(), text.size());
  return true;
}

}  // namespace velos
