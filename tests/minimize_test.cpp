#include "minimize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/exact_cover.h"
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
                if (cover.size() == best.terms && minimize::literal_count(cover) == best.literals)
                    ++exact_cost;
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

}  // namespace
