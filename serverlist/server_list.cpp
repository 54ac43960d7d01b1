/*
 * Fills the panel's list with the files still on the server and works out the name a deletion must
 * send. build_list goes through the file types; for each, list_type opens a listing with the
 * pattern from listing_pattern, passes the names through listed_name and sent_at, and has add_row
 * write those that both accept. delete_name builds the same pattern again, so a deletion is quoted
 * as its listing was.
 */
#include "serverlist/server_list.h"

#include <algorithm>
#include <array>

#include "serverlist/srvlist_panels.h"

namespace velxfr::srvlist {
namespace {

// A 44-character name with two quotes, CR LF and a NUL takes 49 bytes.
inline constexpr std::size_t kNameBuffer = 50;

bool type_defined(config::View record, int type) {
    const FieldView d = field_view(record, config::description_field(type));
    return !is_all_nul(d) && !is_all_blank(d);
}

void add_row(const gs::ListArea& lists, int row, int type, std::string_view name, config::View record,
             const SentAt& at) {
    const std::span<char> text = lists.row(1, row);
    fill(text, ' ');
    field_span(text, kRowType)[0] = '0';
    field_span(text, kRowType)[1] = static_cast<char>('0' + type);
    // Padded with NUL, not blanks: the deletion reads the name back up to the first NUL.
    set_text(field_span(text, kRowName), name, '\0');
    std::ranges::copy(field_view(record, config::description_field(type)), field_span(text, kRowDescription).begin());
    set_text(field_span(text, kRowDate), at.date);
    set_text(field_span(text, kRowTime), at.time);
}

// Adds the rows of one type's listing; returns the row count after it.
int list_type(const gs::ListArea& lists, int rows, velftp_handle handle, config::View record, int type, Today today) {
    const std::optional<std::string> pattern = listing_pattern(record, type);
    if (!pattern || velftp_open_listing(handle, pattern->c_str(), 1) <= 0) {
        (void)velftp_close_listing(handle);  // nothing was listed either way
        return rows;
    }
    std::array<char, kNameBuffer> buffer{};
    // Past 100 rows the listing is still read to its end, but nothing more is added.
    while (velftp_next_entry(handle) == 0) {
        if (velftp_entry_name(handle, buffer.data(), static_cast<std::int32_t>(buffer.size())) <= 0 || rows >= kMaxRows)
            continue;
        const std::optional<std::string_view> name = listed_name(buffer.data());
        const std::optional<SentAt> at = name ? sent_at(*name, today.day_of_year, today.year) : std::nullopt;
        if (at) add_row(lists, ++rows, type, *name, record, *at);
    }
    (void)velftp_close_listing(handle);  // the rows are read already
    return rows;
}

}  // namespace

std::optional<std::string_view> listed_name(std::string_view name) {
    name = name.substr(0, name.find("\r\n"));
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
    if (name.empty() || name.size() > kRowName.width) return std::nullopt;
    // As a signed char, a byte above 0x7F is negative and fails the first test; unsigned, it fails
    // the second.
    const bool quotable = std::ranges::all_of(name, [](char c) { return c > ' ' && c < 0x7F && c != '\''; });
    if (!quotable) return std::nullopt;
    return name;
}

std::string delete_name(config::View record, int type, std::string_view name) {
    const std::optional<std::string> pattern = listing_pattern(record, type);
    if (!pattern || !pattern->starts_with('\'')) return std::string(name);
    return "'" + std::string(name) + "'";
}

std::optional<std::string> listing_pattern(config::View record, int type) {
    const std::string_view name = text_to_nul(field_view(record, config::spec_field(type, config::kUploadServerName)));
    std::string pattern(name.substr(0, name.find('@')));
    pattern.append(text_to_blank(field_view(record, config::kProviderId))).append(".*'");
    // The ending takes 3 characters, so the name part and the provider ID may have 31 together.
    if (pattern.size() > kMaxPatternLength) return std::nullopt;
    return pattern;
}

void build_list(gs::Panel& view, velftp_handle handle, config::View record, Today today) {
    const gs::ListArea lists = view.lists();
    int rows = 0;
    // A gap ends the list: with type 3 undescribed, types 4 to 6 are not asked for.
    for (int type = 1; type <= config::kMaxFileTypes && type_defined(record, type); ++type)
        rows = list_type(lists, rows, handle, record, type, today);
    lists.set_count(1, rows);
    lists.select_only(1, 0);
    lists.request_refill(1);
    // delete_selected looks at this field to tell that nothing is chosen, so it is reset along
    // with the row selection.
    view.fields().set(kSelectionField, kNoSelection);
}

}  // namespace velxfr::srvlist
