/*
 * Checks guarded_entry with stderr captured around each call: a normal result passes through
 * silently, while an escaping exception runs the failure step, if one is given, and leaves one
 * line. Each capture is read back before the next one starts, as gtest allows only one at a time.
 */
#include "shared/module_entry.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace velxfr {
namespace {

TEST(GuardedEntry, ReturnsWhatTheWorkReturns) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(guarded_entry(
                  "XFRCALL", [] { return 7; }, [] { return -99; }),
              7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(GuardedEntry, AnEscapingExceptionBecomesTheFailureAndOneLine) {
    struct Case {
        void (*thrower)();
        std::string line;
    };
    // The lambdas capture nothing, so they convert to plain function pointers. The thrown 42 is no
    // std::exception, so its line ends without a colon and cause.
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "FILEAUD: the call ended on an internal error: std::bad_alloc\n"},
        {[] { throw std::runtime_error("disk on fire"); },
         "FILEAUD: the call ended on an internal error: disk on fire\n"},
        {[] { throw 42; }, "FILEAUD: the call ended on an internal error\n"},
    };
    for (const Case& c : cases) {
        char result = ' ';
        testing::internal::CaptureStderr();
        // This failure step returns nothing and sets the caller's variable instead; the blank
        // turns to E only if it ran.
        guarded_entry(
            "FILEAUD", [&] { c.thrower(); }, [&] { result = 'E'; });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(result, 'E');
    }
}

TEST(GuardedEntry, AVoidEntryJustEnds) {
    testing::internal::CaptureStderr();
    guarded_entry("SRVLIST", [] { throw std::logic_error("x"); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SRVLIST: the call ended on an internal error: x\n");
}

}  // namespace
}  // namespace velxfr
