// XFRMENU's command line: the options the `velxfr` command passes on, the
// mistakes refused, and the usage text.
#include "launcher/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velxfr::launcher {
namespace {

// Runs a table of argument lists through the parser, then searches the usage text for the parts a
// user relies on.
TEST(CommandLine, OptionsAndMistakes) {
    using A = CommandLine::Action;
    struct Case {
        std::vector<std::string_view> args;
        A action;
        // Compared only in rows whose action is run.
        const char* import;
    };
    // The last two rows use options that are valid on their own: --help must stand alone, and a
    // second --import finds a path already set.
    const Case cases[] = {
        {{}, A::run, ""},
        {{"--import", "/tmp/VELXFR.CFG"}, A::run, "/tmp/VELXFR.CFG"},
        {{"--import=/tmp/x"}, A::run, "/tmp/x"},
        {{"--help"}, A::help, ""},
        {{"-h"}, A::help, ""},
        {{"--version"}, A::version, ""},
        {{"--import"}, A::bad, ""},
        {{"--import", ""}, A::bad, ""},
        {{"--verbose"}, A::bad, ""},
        {{"VELXFR.CFG"}, A::bad, ""},
        {{"--help", "--version"}, A::bad, ""},
        {{"--import", "a", "--import", "b"}, A::bad, ""},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = parse_command_line(c.args);
        // An empty list has no args[0] to label a failure with, hence "(none)".
        EXPECT_EQ(parsed.action, c.action) << (c.args.empty() ? "(none)" : c.args[0]);
        if (c.action == A::run) {
            EXPECT_EQ(parsed.import_path, c.import);
        }
        if (c.action == A::bad) {
            // Only the presence of a text is checked, so the wording can change freely.
            EXPECT_FALSE(parsed.error.empty());
        }
    }
    // This folder is the argument and must reappear in the text; the site names come from
    // constants.
    const std::string usage = usage_text("/home/office/.local/share/velxfr");
    for (const char* part : {"velxfr [--import PATH]", "velxfr --help", "velxfr --version",
                             "/home/office/.local/share/velxfr", "VELXFR_SITE_DIR", "/etc/velxfr"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace velxfr::launcher
