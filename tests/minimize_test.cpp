#include "minimize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/exact_cover.h"
#include "support/logic_functions.h"
#include "support/random.h"

namespace {

using minimize::Cover;
using minimize::Cube;
using minimize::minimal_cover;
using minimize::TableView;
using random_cases::Random;
using Words = std::vector<std::uint64_t>;

// ---- Functions under test, and the checks of a cover, done here independently ---------------

struct Function {
    unsigned inputs;
    Words on;
    Words dc;  // empty: completely specified
};

bool bit(const Words& t, std::uint32_t a) { return (t[a / 64] >> (a % 64)) & 1u; }
void set_bit(Words& t, std::uint32_t a) { t[a / 64] |= std::uint64_t{1} << (a % 64); }
std::uint32_t combinations(unsigned inputs) { return std::uint32_t{1} << inputs; }

Function function_of(unsigned inputs, const std::function<bool(std::uint32_t)>& on,
                     const std::function<bool(std::uint32_t)>& dc = nullptr) {
    Function f{inputs, Words(minimize::table_words(inputs)), Words{}};
    if (dc) f.dc.assign(f.on.size(), 0);
    for (std::uint32_t a = 0; a < combinations(inputs); ++a) {
        if (on(a)) set_bit(f.on, a);
        if (dc && dc(a)) set_bit(f.dc, a);
    }
    return f;
}

bool is_dc(const Function& f, std::uint32_t a) { return !f.dc.empty() && bit(f.dc, a); }

// The function with ON and OFF exchanged, the don't-cares kept.
Function complement(const Function& f) {
    return function_of(
        f.inputs, [&](std::uint32_t a) { return !bit(f.on, a) && !is_dc(f, a); },
        f.dc.empty() ? std::function<bool(std::uint32_t)>{}
                     : [&](std::uint32_t a) { return is_dc(f, a); });
}

Cover minimized(const Function& f) {
    return minimal_cover(TableView{f.on.data(), f.inputs}, f.dc.empty() ? nullptr : f.dc.data());
}

// Calls visit(a) for every combination of the cube over the given inputs.
template <class Visit>
void each_combination(Cube c, unsigned inputs, Visit visit) {
    const std::uint32_t free = ~c.used & (combinations(inputs) - 1);
    std::uint32_t sub = 0;
    do {
        visit(c.positive | sub);
        sub = (sub - free) & free;
    } while (sub != 0);
}

// How many products of the cover hold at each combination.
std::vector<std::uint32_t> coverage(const Cover& cover, unsigned inputs) {
    std::vector<std::uint32_t> count(combinations(inputs), 0);
    for (Cube c : cover) each_combination(c, inputs, [&](std::uint32_t a) { ++count[a]; });
    return count;
}

// The cover is the function, each product is a prime implicant, none is
// redundant, and no product names an input outside `allowed`.
::testing::AssertionResult exact_prime_irredundant(const Function& f, const Cover& cover,
                                                   std::uint32_t allowed = ~0u) {
    const std::uint32_t inputs_mask = combinations(f.inputs) - 1;
    for (Cube c : cover) {
        if ((c.positive & ~c.used) != 0 || (c.used & ~inputs_mask) != 0)
            return ::testing::AssertionFailure()
                   << "malformed product " << c.used << "/" << c.positive;
        if ((c.used & ~allowed) != 0)
            return ::testing::AssertionFailure() << "product names an input outside " << allowed;
    }
    auto count = coverage(cover, f.inputs);
    for (std::uint32_t a = 0; a < combinations(f.inputs); ++a) {
        if (is_dc(f, a)) continue;
        if (bit(f.on, a) != (count[a] > 0))
            return ::testing::AssertionFailure() << "the cover is " << (count[a] > 0) << " at " << a
                                                 << ", the function is " << bit(f.on, a);
    }
    auto off = [&](std::uint32_t a) { return !bit(f.on, a) && !is_dc(f, a); };
    for (Cube c : cover) {
        for (unsigned i = 0; i < f.inputs; ++i) {
            if (((c.used >> i) & 1u) == 0) continue;
            bool meets_off = false;  // the half that dropping Ai would add
            each_combination(Cube{c.used, c.positive ^ (1u << i)}, f.inputs,
                             [&](std::uint32_t a) { meets_off = meets_off || off(a); });
            if (!meets_off)
                return ::testing::AssertionFailure()
                       << "product " << c.used << "/" << c.positive << " is not prime in A" << i;
        }
        bool alone = false;
        each_combination(c, f.inputs, [&](std::uint32_t a) {
            alone = alone || (count[a] == 1 && bit(f.on, a) && !is_dc(f, a));
        });
        if (!alone)
            return ::testing::AssertionFailure()
                   << "product " << c.used << "/" << c.positive << " is redundant";
    }
    return ::testing::AssertionSuccess();
}

exact::Minimum exact_minimum(const Function& f) {
    return exact::minimum(f.on[0], f.dc.empty() ? 0 : f.dc[0], f.inputs);
}

Function random_function(Random& rng, unsigned inputs, unsigned on_in_8, unsigned dc_in_8) {
    Words on(minimize::table_words(inputs)), dc(on.size());
    for (std::uint32_t a = 0; a < combinations(inputs); ++a) {
        if (rng.below(8) < dc_in_8) {
            set_bit(dc, a);
        } else if (rng.below(8) < on_in_8) {
            set_bit(on, a);
        }
    }
    return Function{inputs, on, dc_in_8 ? dc : Words{}};
}

// ---- Quality against the exact minimum -----------------------------------------------------

struct RandomGroup {
    unsigned inputs;
    unsigned on_in_8;  // chance of an ON combination among the cared ones, in eighths
    unsigned dc_in_8;  // chance of a don't-care combination, in eighths
    unsigned functions;
};

// Random functions of up to six inputs and their complements: each cover
// is checked, and its size compared with the exact minimum.
TEST(MinimizeQuality, RandomFunctionsReachTheExactMinimumNearlyAlways) {
    const RandomGroup groups[] = {
        {3, 4, 0, 100}, {4, 2, 0, 150}, {4, 4, 0, 150}, {5, 2, 0, 200}, {5, 4, 0, 250},
        {6, 2, 0, 300}, {6, 4, 0, 500}, {6, 6, 0, 200}, {5, 4, 2, 150}, {6, 4, 2, 200},
    };
    Random rng(0x5EED1234ABCDull);
    unsigned total = 0, exact_terms = 0, exact_cost = 0;
    for (const RandomGroup& g : groups) {
        unsigned group_total = 0, group_exact = 0;
        for (unsigned k = 0; k < g.functions; ++k) {
            Function f = random_function(rng, g.inputs, g.on_in_8, g.dc_in_8);
            for (const Function& h : {f, complement(f)}) {
                Cover cover = minimized(h);
                ASSERT_TRUE(exact_prime_irredundant(h, cover)) << "inputs " << g.inputs;
                exact::Minimum best = exact_minimum(h);
                ASSERT_GE(cover.size(), best.terms);
                ASSERT_LE(cover.size(), best.terms + 1u)
                    << "inputs " << g.inputs << ", table " << h.on[0];
                ++group_total;
                if (cover.size() == best.terms) ++group_exact;
                if (cover.size() != best.terms) continue;
                // On this seed every cover of the fewest products also has
                // the fewest literals.
                EXPECT_EQ(minimize::literal_count(cover), best.literals)
                    << "inputs " << g.inputs << ", table " << h.on[0];
                if (minimize::literal_count(cover) == best.literals) ++exact_cost;
            }
        }
        std::printf("[ RATE     ] %u inputs, ON %u/8, don't care %u/8: %u of %u at the minimum\n",
                    g.inputs, g.on_in_8, g.dc_in_8, group_exact, group_total);
        total += group_total;
        exact_terms += group_exact;
    }
    const double rate = static_cast<double>(exact_terms) / total;
    std::printf(
        "[ RATE     ] minimum number of products: %u of %u (%.2f%%); "
        "minimum products and literals: %u (%.2f%%)\n",
        exact_terms, total, 100.0 * rate, exact_cost, 100.0 * exact_cost / total);
    EXPECT_GE(rate, 0.95);
}

// Dense functions of six inputs (a few OFF combinations scattered) on
// which the rounds and the first last attempts stop two products above
// the minimum: only every prime, chosen among long enough, finds it.
TEST(MinimizeQuality, DenseSixInputFunctionsReachTheExactMinimum) {
    const std::uint64_t tables[] = {0xef6fb7ffdff87f77, 0xf647beff6f7ff7fd, 0xffddbfffffb6fdff,
                                    0xffff7ffbf7fdfb7f, 0xbdffdffdffebff7f};
    for (std::uint64_t table : tables) {
        const Function f{6, Words{table}, Words{}};
        const Cover cover = minimized(f);
        EXPECT_TRUE(exact_prime_irredundant(f, cover));
        const exact::Minimum best = exact_minimum(f);
        EXPECT_EQ(cover.size(), best.terms) << std::hex << table;
        EXPECT_EQ(minimize::literal_count(cover), best.literals) << std::hex << table;
    }
}

}  // namespace

// ---- Functions whose minimal sums are known -------------------------------------------------

struct KnownForm {
    std::string name;
    unsigned inputs;
    std::function<bool(std::uint32_t)> on;
    std::size_t products;
    unsigned literals;
};

bool odd_parity(std::uint32_t a) {
    bool odd = false;
    for (; a != 0; a &= a - 1) odd = !odd;
    return odd;
}

std::vector<KnownForm> known_forms() {
    std::vector<KnownForm> forms = {
        {"constant 0", 0, [](std::uint32_t) { return false; }, 0, 0},
        {"constant 1", 0, [](std::uint32_t) { return true; }, 1, 0},
        {"constant 0 of 20 inputs", 20, [](std::uint32_t) { return false; }, 0, 0},
        {"constant 1 of 20 inputs", 20, [](std::uint32_t) { return true; }, 1, 0},
        {"A3 of 7 inputs", 7, [](std::uint32_t a) { return (a >> 3) & 1u; }, 1, 1},
        {"!A3 of 7 inputs", 7, [](std::uint32_t a) { return !((a >> 3) & 1u); }, 1, 1},
        {"A19 of 20 inputs", 20, [](std::uint32_t a) { return (a >> 19) & 1u; }, 1, 1},
        {"!A0 of 20 inputs", 20, [](std::uint32_t a) { return !(a & 1u); }, 1, 1},
        {"A2 & !A5 of 6 inputs", 6, [](std::uint32_t a) { return (a & 0x24u) == 0x04u; }, 1, 2},
        {"A1 | A4 of 5 inputs", 5, [](std::uint32_t a) { return (a & 0x12u) != 0; }, 2, 2},
        {"inverted decoder output, a NAND of six", 6, [](std::uint32_t a) { return a != 0x2Du; }, 6,
         6},
        {"chip select D000-DFFF of 16 inputs", 16,
         [](std::uint32_t a) { return (a >> 12) == 0xDu; }, 1, 4},
    };
    // A one-of-16 decoder: A0..A3 the address, A4 an enable active high, A5
    // one active low; each output is one product of all six.
    for (std::uint32_t k = 0; k < 16; ++k) {
        forms.push_back({"decoder output " + std::to_string(k), 6,
                         [k](std::uint32_t a) { return (a & 15u) == k && (a >> 4) == 1u; }, 1, 6});
    }
    for (unsigned n : {1u, 2u, 3u, 5u, 8u, 10u}) {
        forms.push_back({"parity of " + std::to_string(n) + " inputs", n, odd_parity,
                         std::size_t{1} << (n - 1), n << (n - 1)});
    }
    // The memory map's regions: O0 !A15 !A14; O1 A15 !A14 + !A15 A14; O2
    // A15..A12 = 1100; O3 A15..A7 = 1111 1111 0; O4 and O5 A15..A3; O6
    // FFF0-FFF3 and FFF0/FFF8 (A3 free).
    const std::size_t map_products[7] = {1, 2, 1, 1, 1, 1, 2};
    const unsigned map_literals[7] = {2, 4, 4, 9, 13, 13, 14 + 15};
    for (unsigned o = 0; o < 7; ++o) {
        forms.push_back(
            {"memory map O" + std::to_string(o), 16,
             [o](std::uint32_t a) { return (logic_functions::memory_map(a) >> o) & 1u; },
             map_products[o], map_literals[o]});
    }
    return forms;
}

TEST(MinimizeKnownForms, ReachTheirMinimalSums) {
    for (const KnownForm& form : known_forms()) {
        SCOPED_TRACE(form.name);
        Function f = function_of(form.inputs, form.on);
        Cover cover = minimized(f);
        EXPECT_TRUE(exact_prime_irredundant(f, cover));
        EXPECT_EQ(cover.size(), form.products);
        EXPECT_EQ(minimize::literal_count(cover), form.literals);
    }
}

// The hex decoder's minimal sums, and the BCD decoder's with the codes
// 10..15 left open: the textbook ones (for hex, a = B'D' + A'C + BC + AD' +
// A'BD + AB'C', A the most significant input; for BCD, a = A + C + BD +
// B'D'). The table is checked against the exact minimum too.
TEST(MinimizeKnownForms, SevenSegmentDecodersReachTheTextbookSums) {
    struct Segment {
        char name;
        std::size_t hex_products;
        unsigned hex_literals;
        std::size_t bcd_products;
        unsigned bcd_literals;
    };
    const Segment segments[] = {{'a', 6, 14, 4, 6},  {'b', 5, 13, 3, 5}, {'c', 5, 10, 3, 3},
                                {'d', 5, 14, 5, 10}, {'e', 4, 8, 2, 4},  {'f', 5, 11, 4, 7},
                                {'g', 5, 11, 4, 7}};
    for (unsigned s = 0; s < 7; ++s) {
        SCOPED_TRACE(std::string("segment ") + segments[s].name);
        auto lit = [s](std::uint32_t digit) {
            return (logic_functions::hex_segments(digit) >> s) & 1u;
        };
        Function hex = function_of(4, lit);
        Function bcd = function_of(4, lit, [](std::uint32_t digit) { return digit >= 10; });
        Cover hex_cover = minimized(hex), bcd_cover = minimized(bcd);
        EXPECT_TRUE(exact_prime_irredundant(hex, hex_cover));
        EXPECT_TRUE(exact_prime_irredundant(bcd, bcd_cover));
        EXPECT_EQ(hex_cover.size(), segments[s].hex_products);
        EXPECT_EQ(minimize::literal_count(hex_cover), segments[s].hex_literals);
        EXPECT_EQ(bcd_cover.size(), segments[s].bcd_products);
        EXPECT_EQ(minimize::literal_count(bcd_cover), segments[s].bcd_literals);
        exact::Minimum hex_best = exact_minimum(hex), bcd_best = exact_minimum(bcd);
        EXPECT_EQ(hex_best.terms, segments[s].hex_products);
        EXPECT_EQ(hex_best.literals, segments[s].hex_literals);
        EXPECT_EQ(bcd_best.terms, segments[s].bcd_products);
        EXPECT_EQ(bcd_best.literals, segments[s].bcd_literals);
    }
}

// Random functions of four inputs placed on four of many: only those four
// appear, and the cover is as small as the four-input function's minimum.
TEST(MinimizeKnownForms, InputsTheFunctionIgnoresNeverAppear) {
    struct Placement {
        unsigned inputs;
        unsigned on[4];  // where the four inputs of the small function go
        unsigned functions;
    };
    const Placement placements[] = {{12, {1, 4, 6, 9}, 40}, {20, {0, 5, 17, 19}, 6}};
    Random rng(0xD1CEu);
    for (const Placement& place : placements) {
        std::uint32_t allowed = 0;
        for (unsigned i : place.on) allowed |= 1u << i;
        for (unsigned k = 0; k < place.functions; ++k) {
            const std::uint64_t small = rng.below(65536);
            auto on = [&](std::uint32_t a) {
                unsigned index = 0;
                for (unsigned j = 0; j < 4; ++j) index |= ((a >> place.on[j]) & 1u) << j;
                return ((small >> index) & 1u) != 0;
            };
            Function f = function_of(place.inputs, on);
            Cover cover = minimized(f);
            EXPECT_TRUE(exact_prime_irredundant(f, cover, allowed)) << "table " << small;
            EXPECT_EQ(cover.size(), exact::minimum(small, 0, 4).terms) << "table " << small;
        }
    }
}

// Don't-cares all round a few OFF combinations: the cover takes in the
// don't-cares it can, but no OFF combination beside them.
TEST(MinimizeKnownForms, DontCaresNeverLetInAnOffCombination) {
    const struct {
        const char* name;
        unsigned inputs;
        std::uint32_t on, dc;  // one bit a combination; the others OFF
        Cover cover;
    } cases[] = {
        // A1 A0 only: A0 alone would hold the OFF 0101, A1 alone 0110.
        {"one ON, its neighbours but two don't-care",
         4,
         0x0080u,
         0xFFFFu & ~0x00E1u,
         {Cube{0x3, 0x3}}},
        {"one ON, one OFF, the rest don't-care", 4, 0x8000u, 0x7FFEu, {Cube{0x1, 0x1}}},
        {"no ON, one OFF", 3, 0x00u, 0xDFu, {}},
        // 100 and 101 both: they are don't-care, and 110 and 111 are A2's.
        {"ON and don't-care at the same combinations", 3, 0xF0u, 0x30u, {Cube{0x4, 0x4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Function f = function_of(
            c.inputs, [&](std::uint32_t a) { return (c.on >> a & 1u) != 0; },
            [&](std::uint32_t a) { return (c.dc >> a & 1u) != 0; });
        const Cover cover = minimized(f);
        EXPECT_TRUE(exact_prime_irredundant(f, cover));
        EXPECT_EQ(cover, c.cover);
    }
}

// ---- Larger functions: exact, prime and irredundant -------------------------------------------

TEST(MinimizeCovers, LargerRandomFunctionsGivePrimeIrredundantCovers) {
    const RandomGroup groups[] = {
        {7, 4, 0, 20}, {8, 1, 0, 10}, {9, 4, 1, 10}, {10, 6, 0, 4}, {12, 1, 0, 3}, {12, 4, 2, 2},
    };
    Random rng(0xB16B00B5u);
    for (const RandomGroup& g : groups) {
        for (unsigned k = 0; k < g.functions; ++k) {
            Function f = random_function(rng, g.inputs, g.on_in_8, g.dc_in_8);
            for (const Function& h : {f, complement(f)}) {
                EXPECT_TRUE(exact_prime_irredundant(h, minimized(h))) << "inputs " << g.inputs;
            }
        }
    }
}

TEST(MinimizeCovers, AluSliceOutputsGivePrimeIrredundantCovers) {
    for (unsigned o = 0; o < 8; ++o) {
        SCOPED_TRACE("output " + std::to_string(o));
        Function f = function_of(
            15, [o](std::uint32_t a) { return (logic_functions::alu_slice(a) >> o) & 1u; });
        for (const Function& h : {f, complement(f)})
            EXPECT_TRUE(exact_prime_irredundant(h, minimized(h)));
    }
}

// A wide function of 20 inputs: a few products of many literals and of few,
// overlapping, with a block of don't-cares.
TEST(MinimizeCovers, TwentyInputsWithDontCares) {
    auto on = [](std::uint32_t a) {
        return (a & 0xF0000u) == 0xA0000u || (a & 0x3FFu) == 0x2A5u || (a & 0x81001u) == 0x81001u;
    };
    Function f = function_of(20, on, [](std::uint32_t a) { return (a >> 14) == 0x3Fu; });
    for (const Function& h : {f, complement(f)})
        EXPECT_TRUE(exact_prime_irredundant(h, minimized(h)));
}

// ---- The contract at its edges ----------------------------------------------------------------

TEST(MinimizeContract, MoreInputsThanTwentyGiveTheEmptyCoverAndReadNothing) {
    EXPECT_TRUE(minimal_cover(TableView{nullptr, minimize::MAX_INPUTS + 1}).empty());
}

// Below six inputs the bits of the word above 2^inputs are not looked at.
TEST(MinimizeContract, BitsBeyondTheTableAreIgnored) {
    Random rng(77);
    for (unsigned inputs = 0; inputs < 6; ++inputs) {
        const std::uint64_t valid = (std::uint64_t{1} << (1u << inputs)) - 1;
        for (unsigned k = 0; k < 20; ++k) {
            const std::uint64_t clean =
                (std::uint64_t{rng.below(1u << 16)} * 0x9E3779B97F4A7C15ull) & valid;
            const std::uint64_t noisy = clean | (~valid & 0xA5A5A5A5A5A5A5A5ull);
            EXPECT_EQ(minimal_cover(TableView{&clean, inputs}),
                      minimal_cover(TableView{&noisy, inputs}))
                << inputs << " inputs, table " << clean;
        }
    }
}

// A combination both ON and don't-care is a don't-care; no don't-care table
// and one of zeros are the same.
TEST(MinimizeContract, DontCaresOverrideOnAndNoTableMeansNone) {
    const Words on = {0xFFFFFFFFFFFFFFFFull}, dc = {0x00000000FFFF0000ull}, none = {0};
    Function f{6, {0xFFFFFFFF0000FFFFull}, dc};  // the same function, written without the overlap
    EXPECT_EQ(minimal_cover(TableView{on.data(), 6}, dc.data()), minimized(f));
    EXPECT_TRUE(exact_prime_irredundant(f, minimal_cover(TableView{on.data(), 6}, dc.data())));
    const Words t = {0x0123456789ABCDEFull};
    EXPECT_EQ(minimal_cover(TableView{t.data(), 6}, none.data()),
              minimal_cover(TableView{t.data(), 6}));
}

// The products come in the order the header gives: fewer literals first,
// then by `used`, then by `positive`.
TEST(MinimizeContract, ProductsComeInTheirFixedOrder) {
    Function f = function_of(8, [](std::uint32_t a) { return a % 3 == 0 || (a & 0xC0u) == 0x80u; });
    Cover cover = minimized(f);
    ASSERT_GT(cover.size(), 2u);
    for (std::size_t k = 1; k < cover.size(); ++k) {
        const Cube a = cover[k - 1], b = cover[k];
        const unsigned la = minimize::literal_count(a), lb = minimize::literal_count(b);
        EXPECT_TRUE(la < lb || (la == lb &&
                                (a.used < b.used || (a.used == b.used && a.positive < b.positive))))
            << "products " << k - 1 << " and " << k;
    }
}
