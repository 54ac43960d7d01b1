// The scripted back end's words for controls, dialogs and replies, its
// transcript quoting, and the text matching its steps use.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "velpanels/script.h"

namespace gs::script {

const char* kind_name(Kind k);
const char* dialog_name(DialogKind k);
const char* reply_name(Reply r);

// A transcript value: quoted, with CR, LF, quotes and other bytes escaped,
// so that every entry stays on its own line.
std::string quote(std::string_view s);

// A caption as a step may name it: without its "&" marks, in lower case.
std::string caption_plain(std::string_view caption);

// The message contains the fragment as written, or with its line breaks read as blanks.
bool contains_text(std::string_view text, std::string_view fragment);

// A field's value as the record shows it: the mask for a secret that holds anything.
std::string shown_value(const Control& c, std::string_view value);

// A list row as the record shows it: each column cut at NUL and trailing blanks, joined by " | ".
std::string row_text(const Control& list, std::span<const char> row);

}  // namespace gs::script
