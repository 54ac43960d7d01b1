// The list of submitted files still on the server: for each defined file
// type, the names the server lists for the type's upload name with the
// provider's identity, and when each was sent.
#pragma once

#include <optional>
#include <string>

#include "serverlist/sent_date.h"
#include "shared/config_record.h"
#include "velftp.h"
#include "velpanels/areas.h"

namespace velxfr::srvlist {

inline constexpr std::size_t kMaxPatternLength = 34;

// The type's upload server file name up to its first "@", the provider ID up
// to its first blank, then ".*'": 'AGENCY.DATA.@.#' and ABCD1234 give
// 'AGENCY.DATA.ABCD1234.*'. Type 6 has no upload settings; its pattern
// comes from the place holder at the same position. Nothing when the
// pattern would be longer than 34 characters.
[[nodiscard]] std::optional<std::string> listing_pattern(config::View record, int type);

// A listed name as a data set name: up to its first CR LF, without the
// quotes a server puts around a fully qualified name. Nothing for a name
// longer than the row's 44 characters (cut, it would name another data
// set) or one that could not be given back in quotes (a blank, a quote or a
// control character inside).
[[nodiscard]] std::optional<std::string_view> listed_name(std::string_view name);

// The name DELE gets for a listed name of `type`: in single quotes when the
// type's pattern is quoted, so a z/OS server takes it as fully qualified
// and not behind the user's prefix, as the send path's names are; as
// listed otherwise (an unquoted pattern lists names behind that prefix).
[[nodiscard]] std::string delete_name(config::View record, int type, std::string_view name);

struct Today {
    int day_of_year = 1;
    int year = 1970;
};

// Rebuilds the list rows of `view` (HSTVFYMP) from the server: types 1 to 6
// in order, stopping at the first description that is all NUL or all
// blank; at most 100 rows. The selection is cleared and a refill asked for.
void build_list(gs::Panel& view, velftp_handle handle, config::View record, Today today);

}  // namespace velxfr::srvlist
