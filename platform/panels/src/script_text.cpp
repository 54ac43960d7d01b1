// How the scripted back end names things and writes values in its transcript,
// and how a step's text is matched against what a panel shows.
#include "script_text.h"

#include <cctype>

namespace gs::script {

// Turns enum values, field contents and list rows into the words the transcript shows, and
// prepares captions and messages for comparison. The functions keep no state between calls. The
// three name functions have no default case; a value outside the enum falls past the switch to a
// general word.
const char* kind_name(Kind k) {
    switch (k) {
        case Kind::label:
            return "label";
        case Kind::text:
            return "text field";
        case Kind::password:
            return "password field";
        case Kind::check_box:
            return "check box";
        case Kind::list:
            return "list";
        case Kind::button:
            return "button";
        case Kind::menu:
            return "menu";
        case Kind::sub_menu:
            return "sub-menu";
        case Kind::menu_item:
            return "menu item";
        case Kind::picture:
            return "picture";
        case Kind::gauge:
            return "gauge";
        case Kind::text_view:
            return "text view";
        case Kind::shortcut:
            return "shortcut";
    }
    return "control";
}

const char* dialog_name(DialogKind k) {
    switch (k) {
        case DialogKind::folder:
            return "folder";
        case DialogKind::open_file:
            return "open";
        case DialogKind::save_file:
            return "save";
    }
    return "dialog";
}

const char* reply_name(Reply r) {
    switch (r) {
        case Reply::ok:
            return "ok";
        case Reply::cancel:
            return "cancel";
        case Reply::yes:
            return "yes";
        case Reply::no:
            return "no";
    }
    return "?";
}

// A transcript value: quoted, with CR, LF, quotes and other bytes escaped,
// so that every entry stays on its own line.
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Without the unsigned copy, bytes from 0x80 up could be negative and pass the test for
        // control characters below; as it is, they are copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7f) {
                    static const char hex[] = "0123456789ABCDEF";
                    // Two digits, high half first: 0x1B becomes \x1B, a form the steps parser
                    // reads back.
                    out += "\\x";
                    out += hex[u >> 4];
                    out += hex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string caption_plain(std::string_view caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // A doubled mark stands for a real ampersand and a single one is dropped: "Save &&
            // E&xit" becomes "save & exit".
            if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
            continue;
        }
        // tolower is undefined for negative values other than EOF, hence the cast.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i])));
    }
    return out;
}

namespace {

std::string flatten(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // CR LF counts as one line break, so "a\r\nb" and "a\nb" both flatten to "a b".
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (s[i] == '\r' || s[i] == '\n') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// The message contains the fragment as written, or with its line breaks read as blanks.
bool contains_text(std::string_view text, std::string_view fragment) {
    // Both sides are flattened, so a fragment with a blank matches a text that breaks the line
    // there. An empty fragment matches every text.
    return text.find(fragment) != std::string_view::npos || flatten(text).find(flatten(fragment)) != std::string::npos;
}

std::string shown_value(const Control& c, std::string_view value) {
    // The mask is the same for every non-empty secret, so the record does not show its length
    // either.
    if (c.is_secret()) return value.empty() ? std::string() : std::string(kMask);
    return std::string(value);
}

std::string row_text(const Control& list, std::span<const char> row) {
    auto cut = [](std::string_view s) {
        // The NUL cut comes first: "ab  " followed by NUL and leftovers ends as "ab". Trimming
        // first would leave the blanks before the NUL.
        if (const auto nul = s.find('\0'); nul != std::string_view::npos) s = s.substr(0, nul);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    };
    const std::string_view all(row.data(), row.size());
    if (list.columns.empty()) return std::string(cut(all));
    std::string out;
    for (const Column& col : list.columns) {
        // The separator depends on the text so far, not on the column number: an empty first
        // column adds none, while "a", "" and "c" give "a |  | c".
        if (!out.empty()) out += " | ";
        // substr throws when the offset lies beyond the row, so such a column adds nothing; a
        // width that runs past the end is clipped.
        if (col.offset < all.size()) out += cut(all.substr(col.offset, col.width));
    }
    return out;
}

}  // namespace gs::script
