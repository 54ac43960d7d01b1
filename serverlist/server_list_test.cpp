// Listed names as SRVLIST takes them (quotes off, whole or not at all) and
// the name a deletion sends back.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "serverlist/server_list.h"

namespace velxfr::srvlist {
namespace {

// A name as the server lists it and what listed_name must make of it; no value in taken means it
// must be refused. The name field also becomes part of the test's name, so it must be unique and
// hold no blanks.
struct NameCase {
    const char* name;
    std::string listed;
    std::optional<std::string> taken;
};

// googletest finds this by argument-dependent lookup, so it must stay in NameCase's namespace.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ListedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ListedName, IsTheWholeDataSetNameOrNothing) {
    const NameCase& c = GetParam();
    const std::optional<std::string_view> got = listed_name(c.listed);
    // The result is a view into c.listed, copied here so that both sides are optional strings.
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.taken);
}

// 44 characters, the longest a z/OS data set name can be.
const std::string k44 = "AGENCY.RESULTS.ABCD1234.U3651030.X2345678.AB";

// Length counts after the quotes come off: k44 in quotes is 46 characters and passes, while one
// more letter leaves 45 and fails. A quote left inside would end the quoted name of a deletion
// early.
INSTANTIATE_TEST_SUITE_P(
    Names, ListedName,
    ::testing::Values(NameCase{"Bare", "VEL.DATA.PR012345.U3651030", "VEL.DATA.PR012345.U3651030"},
                      NameCase{"QuotesTakenOff", "'VEL.DATA.PR012345.U3651030'", "VEL.DATA.PR012345.U3651030"},
                      NameCase{"CutAtCrLf", "'A.B.U0011200'\r\nJUNK", "A.B.U0011200"},
                      NameCase{"FortyFourQuoted", "'" + k44 + "'", k44}, NameCase{"FortyFourBare", k44, k44},
                      NameCase{"FortyFiveIsNotListed", "'" + k44 + "C'", std::nullopt},
                      NameCase{"OneQuoteOnlyIsNotListed", "'A.B.U0011200", std::nullopt},
                      NameCase{"QuoteInsideIsNotListed", "'A.B'' DELE X.U0011200'", std::nullopt},
                      NameCase{"BlankInsideIsNotListed", "A.B C.U0011200", std::nullopt},
                      NameCase{"ControlCharacterIsNotListed", "A.B\tC.U0011200", std::nullopt},
                      NameCase{"EmptyQuotesAreNotListed", "''", std::nullopt}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return std::string(p.param.name); });

// Type 1's pattern comes to 'VEL.DATA.PR012345.*', 21 characters and so within the limit of 34.
// Beyond it there would be no pattern, and the name would come back unquoted.
TEST(DeleteName, IsQuotedWhenTheTypesPatternIsQuoted) {
    config::Record record = config::default_record();
    set_text(field_span(record, config::kProviderId), "PR012345");
    set_text(field_span(record, config::spec_field(1, config::kUploadServerName)), "'VEL.DATA.@.#'");
    set_text(field_span(record, config::spec_field(2, config::kUploadServerName)), "DATA.@.#");
    EXPECT_EQ(delete_name(record, 1, "VEL.DATA.PR012345.U3651030"), "'VEL.DATA.PR012345.U3651030'");
    // Listed behind the user's prefix, and so deleted the same way.
    EXPECT_EQ(delete_name(record, 2, "DATA.PR012345.U3651030"), "DATA.PR012345.U3651030");
}

}  // namespace
}  // namespace velxfr::srvlist
