// GAL fit: the polarity chosen for each output (the cheaper cover, the
// ON-set on a tie and for a constant, and within the exact minimum's
// + 10% on every function of up to six inputs), the comment line of a
// cover, and the notes on the GAL16V8's and GAL22V10's cells at each
// boundary of their products.
#include "gal_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bits.h"
#include "equation_search.h"
#include "support/exact_cover.h"
#include "support/random.h"

namespace {

using gal_fit::Counted;
using gal_fit::OutputCover;

// The function the chosen cover gives: its cover's table, complemented
// where the cover is of the OFF-set.
std::uint64_t function_of(const OutputCover& c, unsigned inputs) {
    std::uint64_t t = equation_search::cover_table(c.cover, inputs)[0];
    return c.complemented ? ~t & bits::valid_bits(inputs) : t;
}

TEST(GalFit, EachOutputTakesTheCheaperPolarity) {
    struct Case {
        const char* what;
        unsigned inputs;
        std::uint64_t on;
        bool complemented;
        std::size_t products;
    };
    const Case cases[] = {
        {"A0 A1 A2: the ON-set's one product", 3, 0x80, false, 1},
        {"!(A0 A1 A2): the complement's one product, not the ON-set's 3", 3, 0x7F, true, 1},
        {"A0 | A1 | A2 | A3: the complement's one, not 4", 4, 0xFFFE, true, 1},
        {"A0 ^ A1: 2 products either way, the ON-set kept", 2, 0x6, false, 2},
        {"1 everywhere: the ON-set's product, not the empty complement", 4, 0xFFFF, false, 1},
        {"0 everywhere: the empty ON-set", 4, 0x0, false, 0},
        {"!A3 | A0 A1 A2: the complement's 3 (A3 !A0, A3 !A1, A3 !A2), not 2", 4, 0x80FF, false, 2},
    };
    for (const Case& c : cases) {
        const std::uint64_t words[1] = {c.on};
        const OutputCover chosen = gal_fit::cheaper_polarity(minimize::TableView{words, c.inputs});
        EXPECT_EQ(chosen.complemented, c.complemented) << c.what;
        EXPECT_EQ(chosen.cover.size(), c.products) << c.what;
        EXPECT_EQ(function_of(chosen, c.inputs), c.on) << c.what;
    }
}

TEST(GalFit, TheProductsStayWithinTheExactMinimumOfTheCheaperPolarity) {
    random_cases::Random random(0x6A1);
    for (int round = 0; round < 400; ++round) {
        const unsigned inputs = 2 + random.below(5);
        const std::uint64_t valid = bits::valid_bits(inputs);
        std::uint64_t on = 0;
        for (unsigned a = 0; a < (1u << inputs); ++a) {
            if (random.chance(round % 3 == 0 ? 5 : 2)) on |= std::uint64_t{1} << a;
        }
        if (round % 3 == 1) on = ~on & valid;  // dense: the complement cheaper
        if (on == 0 || on == valid) continue;  // a constant keeps its ON-set (above)
        const std::uint64_t words[1] = {on};
        const OutputCover chosen = gal_fit::cheaper_polarity(minimize::TableView{words, inputs});
        const unsigned best = std::min(exact::minimum(on, 0, inputs).terms,
                                       exact::minimum(~on & valid, 0, inputs).terms);
        EXPECT_LE(chosen.cover.size() * 10, best * 11u) << std::hex << on << " of " << inputs;
        EXPECT_EQ(function_of(chosen, inputs), on) << std::hex << on;
    }
}

TEST(GalFit, TheCommentGivesTheProductsAndThePhase) {
    const minimize::Cover two = {minimize::Cube{1, 1}, minimize::Cube{2, 2}};
    EXPECT_EQ(std::string(gal_fit::cover_comment(3, OutputCover{two, true}).c_str()),
              "O3: 2 products, complement (phase 0)");
    EXPECT_EQ(std::string(gal_fit::cover_comment(0, OutputCover{{two[0]}, false}).c_str()),
              "O0: 1 product, ON-set (phase 1)");
}

TEST(GalFit, TheNotesNameTheCellsEachOutputFits) {
    struct Case {
        std::vector<Counted> outputs;
        const char* gal16v8;
        const char* gal22v10;
    };
    const Case cases[] = {
        {{{0, 1}, {1, 7}, {2, 7}},
         "GAL16V8: O0..O2 fit an output cell beside its output-enable product (7 products or "
         "fewer)",
         "GAL22V10: O0..O2 fit any cell (8 products or fewer)"},
        // 8 fits a GAL16V8 cell only without its output enable, and every
        // GAL22V10 cell; one output alone "fits".
        {{{1, 8}},
         "GAL16V8: O1 fits one without (8)",
         "GAL22V10: O1 fits any cell (8 products or fewer)"},
        // Each boundary of the GAL22V10's cells: 9 and 10, 11 and 12, ...
        {{{0, 9}, {1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 14}, {6, 15}, {7, 16}, {8, 17}},
         "GAL16V8: O0..O8 fit none (more than 8)",
         "GAL22V10: O0, O1 the cells of 10 or more (pins 15..22); O2, O3 the cells of 12 or more "
         "(pins 16..21); O4, O5 the cells of 14 or more (pins 17..20); O6, O7 the cells of 16 or "
         "more (pins 18, 19); O8 none (more than 16)"},
        {{{0, 2}, {2, 8}, {3, 3}, {5, 4}, {6, 40}},
         "GAL16V8: O0, O3, O5 fit an output cell beside its output-enable product (7 products or "
         "fewer); O2 fits one without (8); O6 fits none (more than 8)",
         "GAL22V10: O0, O2, O3, O5 fit any cell (8 products or fewer); O6 none (more than 16)"},
    };
    for (const Case& c : cases) {
        const std::vector<Text> notes = gal_fit::fit_notes(c.outputs);
        ASSERT_EQ(notes.size(), 2u) << c.gal16v8;
        EXPECT_EQ(std::string(notes[0].c_str()), c.gal16v8);
        EXPECT_EQ(std::string(notes[1].c_str()), c.gal22v10);
    }
    EXPECT_TRUE(gal_fit::fit_notes({}).empty());
}

}  // namespace
