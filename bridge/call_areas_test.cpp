// The bridge's steps with a stand-in engine: what reaches the engine from
// the caller's areas and what comes back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/bridge_run.h"
#include "bridge/call_areas.h"

namespace velxfr::bridge {
namespace {

struct Reduction {
    std::int32_t in;
    std::int16_t out;
    // GoogleTest calls this to show a failing case as "10001 -> 1" instead of dumping the struct's
    // bytes.
    friend void PrintTo(const Reduction& r, std::ostream* os) { *os << r.in << " -> " << r.out; }
};

class Reduce : public ::testing::TestWithParam<Reduction> {};

TEST_P(Reduce, KeepsTheDividendsSign) {
    EXPECT_EQ(reduce(GetParam().in), GetParam().out);
}

// The extremes prove that the division comes before the narrowing to 16 bits. The minimum is
// written as a subtraction because 2147483648 does not fit a 32-bit int before the minus is
// applied.
INSTANTIATE_TEST_SUITE_P(Values, Reduce,
                         ::testing::Values(Reduction{0, 0}, Reduction{1, 1}, Reduction{-1, -1}, Reduction{9999, 9999},
                                           Reduction{-9999, -9999}, Reduction{10000, 0}, Reduction{10001, 1},
                                           Reduction{-10001, -1}, Reduction{2147483647, 3647},
                                           Reduction{-2147483647 - 1, -3648}),
                         [](const ::testing::TestParamInfo<Reduction>& p) {
                             // Widened first, because negating -2147483648 overflows 32 bits. The
                             // word replaces the minus sign, which a GoogleTest name may not
                             // contain, and keeps the cases 1 and -1 apart.
                             const long long v = p.param.in;
                             return (v < 0 ? "minus_" : "") + std::to_string(v < 0 ? -v : v);
                         });

// The caller's twelve integers as the little-endian bytes of area 3.
std::array<unsigned char, kElementsSize> area3(const std::array<std::int32_t, kElementCount>& values) {
    std::array<unsigned char, kElementsSize> bytes{};
    for (int i = 0; i < kElementCount; ++i) {
        // The unsigned form gives the two's complement bits to shift out, low byte first: -10001
        // is 0xFFFFD8EF and is stored as EF D8 FF FF.
        const auto u = static_cast<std::uint32_t>(values[static_cast<std::size_t>(i)]);
        for (int b = 0; b < 4; ++b)
            bytes[static_cast<std::size_t>(i * 4 + b)] = static_cast<unsigned char>(u >> (8 * b));
    }
    return bytes;
}

// Keeps the record it was called with, then plays the engine: entry k's
// result becomes -k, the overall result 42.
struct StandIn {
    std::array<char, callrec::kSize> seen{};
    bool loads = true;
    int calls = 0;
    static bool run(callrec::Span record, void* context) {
        // A RunEngine is a plain function pointer, so run is static and gets its object through
        // the context argument.
        auto* self = static_cast<StandIn*>(context);
        // Leaving before the count is raised keeps calls at 0, which stands for an engine that was
        // never entered.
        if (!self->loads) return false;
        ++self->calls;
        std::memcpy(self->seen.data(), record.data(), record.size());
        for (int k = 1; k <= callrec::kEntryCount; ++k)
            callrec::set_entry_result(record, k, static_cast<std::int16_t>(-k));
        callrec::set_overall_result(record, 42);
        return true;
    }
};

// Eight bytes with blanks and NULs among them: run_bridge must pass the ID on whole, so a copy
// that stopped at the first NUL would lose the final Z.
constexpr char kProvider[] = "AB1 \0\0 Z";

TEST(BridgeRun, EngineGetsReducedEntriesAndResultsComeBackInTheOddElements) {
    // Values on both sides of 10000, with both signs, in type and result places: element 5 (20002)
    // is the result of entry 3 and becomes 2, element 8 (-20003) is the type of entry 5 and
    // becomes -3, element 9 (123456) becomes 3456.
    auto elements = area3({10001, -10001, 9999, 0, -1, 20002, 6, 7, -20003, 123456, 2, -2});
    const auto before = elements;
    StandIn engine;
    const std::int32_t result =
        run_bridge(std::span<const char, 8>(kProvider, 8), '2', elements, &StandIn::run, &engine);

    EXPECT_EQ(result, 42);
    ASSERT_EQ(engine.calls, 1);
    const callrec::View seen(engine.seen);
    EXPECT_EQ(std::string(engine.seen.data(), 8), std::string(kProvider, 8));
    EXPECT_EQ(callrec::mode(seen), '2');
    const std::int16_t types[] = {1, 9999, -1, 6, -3, 2};
    const std::int16_t results[] = {-1, 0, 2, 7, 3456, -2};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(callrec::entry_type(seen, k), types[k - 1]) << "entry " << k;
        EXPECT_EQ(callrec::entry_result(seen, k), results[k - 1]) << "entry " << k;
    }
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(element(elements, 2 * k - 2), element(before, 2 * k - 2)) << "type element of entry " << k;
        EXPECT_EQ(element(elements, 2 * k - 1), -k) << "result element of entry " << k;
    }
}

TEST(BridgeRun, NegativeResultsAreSignExtendedToFourBytes) {
    auto elements = area3({});
    StandIn engine;
    (void)run_bridge(std::span<const char, 8>(kProvider, 8), '1', elements, &StandIn::run, &engine);
    // Bytes 4 to 7 are element 1. Filling up with zeros instead of the sign would give FF FF 00
    // 00, which is 65535.
    for (std::size_t b = 4; b < 8; ++b) EXPECT_EQ(elements[b], 0xFF) << "byte " << b;  // -1 in element 1
}

TEST(ProviderId, IsReadToItsFirstNulAndPaddedWithBlanks) {
    // The sizes are given by hand because strlen would stop at the NUL inside the last case. That
    // case also shows that nothing after the NUL reaches the ID, and the 12-character one that the
    // ID is cut at eight.
    const struct {
        const char* given;
        std::size_t size;  // bytes of given, its NULs included
        std::string id;
    } cases[] = {{"PRV1", 5, "PRV1    "},
                 {"PR012345", 9, "PR012345"},
                 {"PR0123456789", 13, "PR012345"},
                 {"", 1, "        "},
                 {"AB\0CDEFG", 9, "AB      "}};
    for (const auto& c : cases) {
        // Exactly the given bytes, so that ASan sees any read past them.
        const std::vector<char> area(c.given, c.given + c.size);
        const ProviderId id = provider_id_from(area.data());
        EXPECT_EQ(std::string(id.data(), id.size()), c.id) << c.given;
    }
}

TEST(BridgeRun, AnUnknownModeGivesBadArgumentAndNeverReachesTheEngine) {
    auto elements = area3({1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto before = elements;
    for (const char mode : {'0', '4', '5', '6', '7', 'A', '\0', ' '}) {
        StandIn engine;
        EXPECT_EQ(run_bridge(std::span<const char, 8>(kProvider, 8), mode, elements, &StandIn::run, &engine), -98)
            << static_cast<int>(mode);
        EXPECT_EQ(engine.calls, 0);
        EXPECT_EQ(elements, before);
    }
    for (const char mode : {'1', '2', '3', '8', '9'}) EXPECT_TRUE(known_mode(mode)) << mode;
}

TEST(BridgeRun, EngineThatCannotBeBoundGivesMinus99AndWritesNothing) {
    auto elements = area3({1, 5, 2, 6, 3, 7, 0, 0, 0, 0, 0, 0});
    const auto before = elements;
    StandIn engine;
    engine.loads = false;
    // The literal -99, not kEngineNotLoaded, makes the test fail if the constant's value changes.
    EXPECT_EQ(run_bridge(std::span<const char, 8>(kProvider, 8), '1', elements, &StandIn::run, &engine), -99);
    EXPECT_EQ(elements, before);
}

}  // namespace
}  // namespace velxfr::bridge
