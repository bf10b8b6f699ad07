// The cover bound: never above the exact minimum (fewest products, and the
// tokens of its sum) on every kind of small function, in both polarities;
// exact where every ON combination stands alone; an XOR chain taken out
// before the bound (a parity costs its chain, not 2^(n-1) products); and
// far above the store on noise of 20 inputs, where it has to decide.
#include "cover_bound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bits.h"
#include "support/exact_cover.h"
#include "support/logic_functions.h"
#include "support/random.h"

namespace {

using logic_functions::Table;

bool parity(std::uint32_t a) { return bits::popcount(a) % 2 != 0; }

// The tokens of the cheapest sum the exact method finds: each input, a
// '!' before each negated one, the ANDs and ORs between.
unsigned exact_tokens(const Table& t, unsigned inputs) {
    const exact::Minimum m = exact::minimum(t[0] & bits::valid_bits(inputs), 0, inputs);
    if (m.literals == 0) return 1;  // a constant
    return 2 * m.literals - 1;      // at least: the '!'s are not counted
}

TEST(CoverBound, NeverAboveTheExactMinimum) {
    random_cases::Random random(0xB0D);
    for (unsigned inputs = 1; inputs <= 6; ++inputs) {
        for (unsigned density : {16u, 64u, 128u, 200u, 250u}) {
            for (unsigned r = 0; r < 40; ++r) {
                const Table t =
                    logic_functions::random_table(inputs, density, random.below(1u << 30));
                const cover_bound::Bound b = cover_bound::sum_bound(t.data(), inputs);
                const exact::Minimum m = exact::minimum(t[0], 0, inputs);
                EXPECT_LE(b.products, m.terms) << inputs << " inputs, table " << t[0];
                EXPECT_LE(b.tokens, exact_tokens(t, inputs)) << t[0];
                const Table off = logic_functions::complement(t, inputs);
                const cover_bound::Bound both = cover_bound::output_bound(t.data(), inputs);
                EXPECT_LE(both.tokens, b.tokens);
                EXPECT_LE(both.tokens, exact_tokens(off, inputs) + 1u) << t[0];
            }
        }
    }
}

TEST(CoverBound, KnownFunctions) {
    struct Case {
        const char* what;
        unsigned inputs;
        std::function<bool(std::uint32_t)> f;
        std::uint64_t products, tokens;
    };
    const Case cases[] = {
        // Every ON combination alone: one product of every input each.
        {"isolated", 6, [](std::uint32_t a) { return a == 0 || a == 0x3F || a == 0x15; }, 3, 35},
        {"one product", 8, [](std::uint32_t a) { return (a & 0x83) == 0x81; }, 1, 5},
        {"constant 0", 7, [](std::uint32_t) { return false; }, 0, 1},
        {"constant 1", 7, [](std::uint32_t) { return true; }, 0, 1},
        // A0 ^ ... ^ A11: the chain alone.
        {"parity", 12, parity, 0, 2 * 12 - 1},
        // A5 ^ A4 ^ A1 A0: the chain of two, then the product.
        {"chain and rest", 6, [](std::uint32_t a) { return parity(a & 0x30) != ((a & 3u) == 3u); },
         1, 3 + 2 * 2},
    };
    for (const Case& c : cases) {
        const Table t = logic_functions::table_of(c.inputs, c.f);
        const cover_bound::Bound b = cover_bound::sum_bound(t.data(), c.inputs);
        EXPECT_EQ(b.products, c.products) << c.what;
        EXPECT_EQ(b.tokens, c.tokens) << c.what;
    }
}

TEST(CoverBound, NoiseOfTwentyInputsIsFarAboveTheStore) {
    const Table t = logic_functions::random_table(20, 128, 7);
    const cover_bound::Bound b = cover_bound::output_bound(t.data(), 20);
    EXPECT_GT(b.tokens, 65535u / 4);
    EXPECT_GT(b.products, 1000u);
}

}  // namespace
