// The parser of the line-based steps file (docs/panel-script.md).
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "velpanels/script.h"

namespace gs::script {

namespace {

// Parses a steps file line by line into Steps and stops at the first error. load_steps reads the
// file and passes its text to parse_steps, which runs a fresh Parser; run cuts the lines,
// parse_line picks a method by keyword, and that method takes its arguments from a Reader. A panel
// step spans several lines: a panel line opens it, press or close ends it, and open_ tells which
// state holds. Message and dialog steps take one line each and are refused while a panel step is
// open.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// CR is cut at the end only: run splits at LF, so each line of a CR LF file still carries its CR.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Reads the next blank-separated word, or a quoted string, from `rest`.
class Reader {
public:
    // The reader and the words it hands out are views into the caller's text, which must outlive
    // them.
    explicit Reader(std::string_view text) : rest_(trim(text)) {}

    [[nodiscard]] bool done() const { return rest_.empty(); }
    [[nodiscard]] std::string_view rest() const { return rest_; }

    // Returns an empty word when nothing is left, which callers treat as a missing argument. The
    // closing skip lets done() answer without looking past blanks.
    std::string_view word() {
        skip();
        std::size_t n = 0;
        while (n < rest_.size() && !is_blank(rest_[n])) ++n;
        const std::string_view w = rest_.substr(0, n);
        rest_.remove_prefix(n);
        skip();
        return w;
    }

    // A quoted string at the front: "..." with \" \\ \r \n \t \xHH.
    bool quoted(std::string& out, std::string& error) {
        skip();
        if (rest_.empty() || rest_.front() != '"') {
            error = "a quoted string was expected";
            return false;
        }
        std::size_t i = 1;
        out.clear();
        while (i < rest_.size() && rest_[i] != '"') {
            char c = rest_[i++];
            // unescape moves i past the whole escape, so an escaped quote is added to the text and
            // never reaches the loop's test for the closing one.
            if (c == '\\') {
                // A backslash as the last character leaves the loop and is reported below as a
                // missing closing quote.
                if (i >= rest_.size()) break;
                if (!unescape(i, c, error)) return false;
            }
            out += c;
        }
        if (i >= rest_.size()) {
            error = "the quoted string has no closing \"";
            return false;
        }
        rest_.remove_prefix(i + 1);
        // Refuses input such as "a"b, which would otherwise be read as two arguments.
        if (!rest_.empty() && !is_blank(rest_.front())) {
            error = "a blank must follow the closing \"";
            return false;
        }
        skip();
        return true;
    }

    // The rest of the line as a value: quoted, or taken as it stands.
    bool value(std::string& out, std::string& error) {
        skip();
        if (!rest_.empty() && rest_.front() == '"') {
            if (!quoted(out, error)) return false;
            if (!rest_.empty()) {
                error = "nothing may follow the quoted value";
                return false;
            }
            return true;
        }
        // Unquoted text keeps its inner blanks and its backslashes as they are: after "set 3 ",
        // the rest C:\temp new is stored unchanged. With nothing left the value is empty, and that
        // is accepted here.
        out = std::string(rest_);
        rest_ = {};
        return true;
    }

    // One word or quoted string.
    bool item(std::string& out, std::string& error) {
        // Unlike value, an unquoted item ends at the first blank, so more arguments can follow it.
        skip();
        if (!rest_.empty() && rest_.front() == '"') return quoted(out, error);
        out = std::string(word());
        return true;
    }

private:
    // The character an escape at rest_[i] (just after the backslash) stands
    // for; i moves past the escape.
    bool unescape(std::size_t& i, char& c, std::string& error) {
        // The caller has already checked that i lies inside rest_.
        const char e = rest_[i++];
        switch (e) {
            case '\\':
            case '"':
                c = e;
                return true;
            case 'r':
                c = '\r';
                return true;
            case 'n':
                c = '\n';
                return true;
            case 't':
                c = '\t';
                return true;
            case 'x':
                return hex_byte(i, c, error);
            default:
                error = std::string("unknown escape \\") + e;
                return false;
        }
    }

    bool hex_byte(std::size_t& i, char& c, std::string& error) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            // Past the end a NUL is tested instead; it is no hex digit, so a cut-off escape fails
            // without reading beyond the view.
            const int d = hex_digit(i < rest_.size() ? rest_[i] : '\0');
            if (d < 0) {
                error = "\\x needs two hex digits";
                return false;
            }
            // For \x4A, v is 4 after the first digit and 4 * 16 + 10 = 74 after the second, the
            // letter J.
            v = v * 16 + d;
            ++i;
        }
        c = static_cast<char>(v);
        return true;
    }

    static int hex_digit(char h) {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        return -1;
    }

    void skip() {
        while (!rest_.empty() && is_blank(rest_.front())) rest_.remove_prefix(1);
    }
    std::string_view rest_;
};

// A decimal number from 0 to max, digits only.
bool number(std::string_view w, int max, int& out) {
    // Five digits keep v at 99999 or less, so it cannot overflow before it is compared with max.
    // Leading zeros count too: 000012 is refused.
    if (w.empty() || w.size() > 5) return false;
    int v = 0;
    for (char c : w) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    // Written only on success; after a failure the caller's variable keeps its old value.
    out = v;
    return true;
}

// Case matters: "OK" is refused, and out is then left alone.
bool parse_reply(std::string_view w, Reply& out) {
    if (w == "ok")
        out = Reply::ok;
    else if (w == "cancel")
        out = Reply::cancel;
    else if (w == "yes")
        out = Reply::yes;
    else if (w == "no")
        out = Reply::no;
    else
        return false;
    return true;
}

// Holds the state of a single parse. run moves the result out at the end, so a Parser serves one
// text.
class Parser {
public:
    ParseResult run(std::string_view text) {
        std::size_t start = 0;
        // Allowing start to equal the size lets empty text, and the empty piece after a final line
        // break, pass through as a blank line.
        while (start <= text.size() && result_.ok()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            ++line_;
            parse_line(text.substr(start, end - start));
            if (end == text.size()) break;
            start = end + 1;
        }
        // Reported at the line that opened the step, since the end of the file would say little
        // about which panel is unfinished.
        if (result_.ok() && open_) fail_at(open_line_, "the panel step has no press or close");
        return std::move(result_);
    }

private:
    void fail(const std::string& what) { fail_at(line_, what); }
    void fail_at(int line, const std::string& what) {
        // Keeps the first error; a later one does not overwrite it.
        if (!result_.ok()) return;
        result_.error = "line " + std::to_string(line) + ": " + what;
        result_.error_line = line;
        // A failed parse hands back no partial script. It also leaves current() without a step to
        // refer to, so a keyword method must return straight after a failure.
        result_.steps.clear();
    }

    // Valid only while open_ is set. The last step is then the open panel step, because
    // need_closed keeps other steps from being added behind it.
    Step& current() { return result_.steps.back(); }

    bool need_open(std::string_view keyword) {
        if (open_) return true;
        fail("\"" + std::string(keyword) + "\" belongs inside a panel step (after a panel line)");
        return false;
    }

    bool need_closed(std::string_view keyword) {
        if (!open_) return true;
        fail("\"" + std::string(keyword) + "\" starts a new step, but the panel step from line " +
             std::to_string(open_line_) + " has no press or close yet");
        return false;
    }

    // One parser per keyword; the keyword itself is read already.
    using KeywordParser = void (Parser::*)(std::string_view keyword, Reader& r);
    struct Keyword {
        std::string_view word;
        KeywordParser parse;
    };

    void parse_line(std::string_view raw) {
        // Keywords that share a method, such as set and expect, are told apart by the keyword
        // passed to it. A new word needs a row here and a method with this signature.
        static constexpr Keyword kKeywords[] = {
            {"panel", &Parser::parse_panel},
            {"set", &Parser::parse_field_value},
            {"expect", &Parser::parse_field_value},
            {"tick", &Parser::parse_tick},
            {"untick", &Parser::parse_tick},
            {"select", &Parser::parse_select},
            {"expect-refusal", &Parser::parse_expect_refusal},
            {"press", &Parser::parse_press},
            {"close", &Parser::parse_close},
            {"message", &Parser::parse_message},
            {"folder", &Parser::parse_dialog},
            {"open", &Parser::parse_dialog},
            {"save", &Parser::parse_dialog},
        };
        const std::string_view text = trim(raw);
        // The mark starts a comment only at the front of a line; in "set 1 #5" it belongs to the
        // value.
        if (text.empty() || text.front() == '#') return;
        Reader r(text);
        const std::string_view keyword = r.word();
        for (const Keyword& k : kKeywords) {
            if (k.word == keyword) return (this->*k.parse)(keyword, r);
        }
        fail("unknown keyword \"" + std::string(keyword) + "\"");
    }

    void parse_panel(std::string_view keyword, Reader& r) {
        if (!need_closed(keyword)) return;
        const std::string_view name = r.word();
        if (name.empty() || name.size() > kNameWidth || !r.done())
            return fail("panel needs one panel name of 1 to 8 characters");
        Step s = panel(std::string(name));
        s.line = line_;
        result_.steps.push_back(std::move(s));
        // From here until press or close, the lines that follow add to this step.
        open_ = true;
        open_line_ = line_;
    }

    // set and expect: a field number and a value.
    void parse_field_value(std::string_view keyword, Reader& r) {
        if (!need_open(keyword)) return;
        int field = 0;
        // A missing number arrives as an empty word, which number refuses, so it gets the same
        // message as a malformed one.
        if (!number(r.word(), 9999, field) || field == 0)
            return fail(std::string(keyword) + " needs a field number from 1");
        std::string value;
        std::string error;
        if (!r.value(value, error)) return fail(error);
        if (keyword == "set")
            current().set(field, std::move(value));
        else
            current().expect(field, std::move(value));
    }

    void parse_tick(std::string_view keyword, Reader& r) {
        if (!need_open(keyword)) return;
        int field = 0;
        if (!number(r.word(), 9999, field) || field == 0 || !r.done())
            return fail(std::string(keyword) + " needs one field number from 1");
        current().tick(field, keyword == "tick");
    }

    void parse_select(std::string_view keyword, Reader& r) {
        if (!need_open(keyword)) return;
        int list = 0;
        int row = 0;
        if (!number(r.word(), 99, list) || list == 0) return fail("select needs a list number from 1");
        const std::string_view w = r.word();
        // The word none leaves row at 0, which stands for no row, as in ListArea::select_only.
        if (w != "none" && !number(w, 65535, row)) return fail("select needs a row number (from 1) or none");
        if (!r.done()) return fail("select takes a list and a row");
        current().select(list, row);
    }

    void parse_expect_refusal(std::string_view keyword, Reader& r) {
        if (!need_open(keyword)) return;
        if (!r.done()) return fail("expect-refusal takes nothing more");
        current().expect_refusal();
    }

    void parse_press(std::string_view keyword, Reader& r) {
        if (!need_open(keyword)) return;
        std::string what;
        std::string error;
        if (!r.value(what, error)) return fail(error);
        if (what.empty()) return fail("press needs an event number or a caption");
        int event = 0;
        // value has removed the quotes by now, so 12 and "12" both mean event 12. A single other
        // character makes it a caption, as in "12 items".
        const bool digits = what.find_first_not_of("0123456789") == std::string::npos;
        if (digits && !number(what, 65535, event)) return fail("event numbers go from 1 to 65535");
        if (digits) {
            if (event == 0) return fail("event 0 is no event");
            // The cast loses nothing, as number has already limited the event to 65535.
            current().press(static_cast<std::uint16_t>(event));
        } else {
            current().press(std::move(what));
        }
        // The step is already in the result; clearing the flag only allows the next panel, message
        // or dialog line.
        open_ = false;
    }

    void parse_close(std::string_view keyword, Reader& r) {
        if (!need_open(keyword)) return;
        if (!r.done()) return fail("close takes nothing more");
        current().close();
        open_ = false;
    }

    void parse_message(std::string_view keyword, Reader& r) {
        if (!need_closed(keyword)) return;
        Reply reply = Reply::ok;
        if (!parse_reply(r.word(), reply)) return fail("message needs its reply: ok, cancel, yes or no");
        Step s = message(reply);
        s.line = line_;
        // The step is stored only once its options are read. When options returns false it has
        // already reported the error.
        if (!options(r, s, {"style", "text", "over"})) return;
        result_.steps.push_back(std::move(s));
    }

    // folder, open and save: a path, or cancel unquoted.
    void parse_dialog(std::string_view keyword, Reader& r) {
        if (!need_closed(keyword)) return;
        const DialogKind kind = keyword == "folder" ? DialogKind::folder
                                : keyword == "open" ? DialogKind::open_file
                                                    : DialogKind::save_file;
        // Has to be noted before item strips the quotes: open cancel dismisses the dialog, while
        // open "cancel" answers with a path of that name.
        const bool quoted = !r.rest().empty() && r.rest().front() == '"';
        std::string path;
        std::string error;
        if (!r.item(path, error)) return fail(error);
        if (path.empty()) return fail(std::string(keyword) + " needs a path, or cancel");
        Step s = (!quoted && path == "cancel") ? cancel_dialog(kind) : dialog_step_for(kind, std::move(path));
        s.line = line_;
        if (!options(r, s, {"title"})) return;
        result_.steps.push_back(std::move(s));
    }

    static Step dialog_step_for(DialogKind kind, std::string path) {
        switch (kind) {
            case DialogKind::folder:
                return folder(std::move(path));
            case DialogKind::open_file:
                return open_file(std::move(path));
            case DialogKind::save_file:
                return save_file(std::move(path));
        }
        // Reached only for a value outside the enum; the switch covers the three kinds
        // parse_dialog passes.
        return folder(std::move(path));
    }

    // key=value options; a value may be quoted (key="two words").
    bool options(Reader& r, Step& s, std::initializer_list<std::string_view> allowed) {
        while (!r.done()) {
            const std::string_view rest = r.rest();
            const std::size_t eq = rest.find('=');
            const std::size_t blank = rest.find_first_of(" \t");
            // A blank ahead of the equals sign means the first word is no option. In "foo text=x"
            // the blank is at 3 and the sign at 8, so foo is reported.
            if (eq == std::string_view::npos || (blank != std::string_view::npos && blank < eq)) {
                fail("expected key=value, found \"" + std::string(r.word()) + "\"");
                return false;
            }
            const std::string key(rest.substr(0, eq));
            bool known = false;
            // The allowed keys depend on the keyword: title is refused on a message, and style on
            // a dialog.
            for (std::string_view a : allowed) known = known || a == key;
            if (!known) {
                fail("unknown option \"" + key + "\"");
                return false;
            }
            // A second reader starts just after the equals sign, so a quoted value may hold
            // blanks. Its constructor trims, so blanks between the sign and the value are skipped.
            Reader value_reader(rest.substr(eq + 1));
            std::string value;
            std::string error;
            if (!value_reader.item(value, error)) {
                fail(error);
                return false;
            }
            // Continues behind the value: after text="disk full" over=MAIN has given its text, r
            // holds over=MAIN.
            r = value_reader;
            if (key == "style") s.style = value;
            if (key == "text") s.text = value;
            // over shares the panel member, as Step::over does. A key given twice keeps its last
            // value.
            if (key == "over") s.panel = value;
            if (key == "title") s.title = value;
        }
        return true;
    }

    ParseResult result_;
    int line_ = 0;
    bool open_ = false;
    int open_line_ = 0;
};

}  // namespace

ParseResult parse_steps(std::string_view text) {
    return Parser().run(text);
}

ParseResult load_steps(const std::string& path) {
    // Binary mode keeps the bytes as they are on every platform; trim deals with the CR of CR LF
    // files.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ParseResult r;
        r.error = path + ": the steps file cannot be read (" + std::strerror(errno) + ")";
        return r;
    }
    std::ostringstream text;
    text << in.rdbuf();
    ParseResult r = parse_steps(text.str());
    if (!r.ok()) r.error = path + ": " + r.error;
    return r;
}

}  // namespace gs::script
