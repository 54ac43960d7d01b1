/*
 * Expands a template in one pass: template and ID are first cut to their widths and ends, then
 * each character is copied or replaced.
 */
#include "shared/server_names.h"

#include <algorithm>

namespace velxfr::servername {

std::string expand(FieldView name_template, FieldView provider_id, std::string_view qualifier) {
    const std::string_view pattern = text_to_blank(name_template.first(std::min(name_template.size(), kTemplateWidth)));
    const std::string_view id = text_to_blank(provider_id.first(std::min(provider_id.size(), kProviderIdWidth)));
    std::string name;
    // The name never exceeds kMaxLength, so the subtraction cannot wrap; a piece too long is cut.
    const auto add = [&name](std::string_view piece) { name.append(piece.substr(0, kMaxLength - name.size())); };
    for (const char c : pattern) {
        if (name.size() == kMaxLength) break;
        if (c == kProviderIdMark) {
            add(id);
        } else if (c == kTimestampMark) {
            add(qualifier);
        } else {
            name.push_back(c);
        }
    }
    return name;
}

}  // namespace velxfr::servername
