// The column cover: the set of columns it chooses meets every row, costs
// what the exact cover of tests/support costs whenever the search ends
// within its node limit, and is at least a cover of which no column can go
// when the limit stops it at once.
#include "column_cover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/exact_cover.h"
#include "support/random.h"

namespace {

using column_cover::cheapest_columns;
using column_cover::Choice;
using column_cover::Word;
using random_cases::Random;

constexpr unsigned UNBOUNDED = 1u << 24;

bool meets_every_row(const std::vector<Word>& rows, Word columns) {
    for (Word row : rows) {
        if ((row & columns) == 0) return false;
    }
    return true;
}

exact::Minimum cost_of(Word columns, const std::vector<unsigned>& weights) {
    exact::Minimum cost{0, 0};
    for (unsigned k = 0; k < weights.size(); ++k) {
        if ((columns >> k & 1u) == 0) continue;
        ++cost.terms;
        cost.literals += weights[k];
    }
    return cost;
}

// The exact cover's answer, the problem turned around: each column the
// set of rows (up to 64) it meets.
exact::Minimum exact_minimum(const std::vector<Word>& rows, const std::vector<unsigned>& weights) {
    std::vector<exact::Column> columns;
    for (unsigned k = 0; k < weights.size(); ++k) {
        std::uint64_t met = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) met |= (rows[r] >> k & 1u) << r;
        columns.push_back(exact::Column{met, weights[k]});
    }
    const std::uint64_t all_rows =
        rows.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << rows.size()) - 1;
    return exact::cheapest_columns(columns, all_rows);
}

::testing::AssertionResult costs(const Choice& choice, const std::vector<unsigned>& weights,
                                 exact::Minimum expected) {
    const exact::Minimum cost = cost_of(choice.columns, weights);
    if (cost.terms == expected.terms && cost.literals == expected.literals)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "columns " << std::hex << choice.columns << std::dec << " cost " << cost.terms
           << " columns of weight " << cost.literals << ", not " << expected.terms << " of "
           << expected.literals;
}

// No column of the choice can go: each is the only chosen one of some row.
bool none_needless(const std::vector<Word>& rows, Word columns) {
    for (Word rest = columns; rest != 0; rest &= rest - 1) {
        if (meets_every_row(rows, columns & ~(rest & (~rest + 1)))) return false;
    }
    return true;
}

std::vector<Word> cycle_of_64() {
    std::vector<Word> rows;
    for (unsigned k = 0; k < 64; ++k) rows.push_back(Word{1} << k | Word{1} << ((k + 1) % 64));
    return rows;
}

struct Case {
    std::string name;
    std::vector<Word> rows;
    std::vector<unsigned> weights;
    exact::Minimum cost;
};

TEST(ColumnCover, SmallProblemsCostTheirMinimum) {
    const Case cases[] = {
        {"one row, one column", {0b1}, {3}, {1, 3}},
        {"fewer columns before less weight", {0b011, 0b110}, {1, 5, 1}, {1, 5}},
        {"of two equal counts the lighter", {0b11}, {4, 2}, {1, 2}},
        {"a row of one column forces it", {0b001, 0b011, 0b110}, {1, 1, 2}, {2, 2}},
        {"rows repeated and in any order", {0b110, 0b011, 0b110, 0b011}, {2, 9, 2}, {1, 9}},
        // Greedy takes column 2 (the first of the two meeting five rows),
        // then 0 and 1, and none of them can go; columns 0 and 3 do.
        {"where greedy takes three",
         {0b1010, 0b1100, 0b0001, 0b1101, 0b1110, 0b0111, 0b1110},
         {1, 1, 1, 1},
         {2, 2}},
        {"the 64th column alone meets a row", {Word{1} << 63, Word{1} << 63 | 1}, {}, {1, 1}},
        {"a cycle of 64 columns", cycle_of_64(), {}, {32, 32}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.weights.empty()) c.weights.assign(64, 1);
        const Choice choice = cheapest_columns(c.rows, c.weights, UNBOUNDED);
        EXPECT_TRUE(choice.complete);
        EXPECT_TRUE(meets_every_row(c.rows, choice.columns));
        EXPECT_TRUE(costs(choice, c.weights, c.cost));
        EXPECT_TRUE(costs(choice, c.weights, exact_minimum(c.rows, c.weights)));
    }
}

// With no node to search the greedy choice stands: a cover, none of its
// columns needless, and not known to be the cheapest; of two columns
// meeting as many rows it takes the lighter.
TEST(ColumnCover, TheNodeLimitLeavesTheGreedyChoice) {
    const std::vector<Word> rows = {0b1010, 0b1100, 0b0001, 0b1101, 0b1110, 0b0111, 0b1110};
    const std::vector<unsigned> weights(4, 1);
    const Choice greedy = cheapest_columns(rows, weights, 0);
    EXPECT_FALSE(greedy.complete);
    EXPECT_EQ(greedy.columns, Word{0b0111});
    EXPECT_TRUE(none_needless(rows, greedy.columns));
    EXPECT_EQ(cheapest_columns(rows, weights, UNBOUNDED).columns, Word{0b1001});
    EXPECT_EQ(cheapest_columns({0b111, 0b110}, {1, 3, 2}, 0).columns, Word{0b100});
}

struct RandomGroup {
    unsigned columns;
    unsigned most_rows;   // 1 to this many rows
    unsigned row_in_16;   // chance of a column in a row, in sixteenths
    unsigned max_weight;  // weights from 1 to this
    unsigned node_limit;
    unsigned problems;
};

// Random rows over random columns: every choice meets every row and has no
// needless column at the node limit 0; wherever the search ends within its
// limit it costs the exact minimum, and it is never below it.
TEST(ColumnCover, RandomProblemsCostTheExactMinimumWhereTheSearchEnds) {
    const RandomGroup groups[] = {
        {3, 8, 8, 3, UNBOUNDED, 400},    {8, 16, 4, 1, UNBOUNDED, 400},
        {12, 32, 3, 6, UNBOUNDED, 300},  {20, 64, 2, 4, UNBOUNDED, 200},
        {24, 64, 6, 20, UNBOUNDED, 150}, {64, 64, 1, 3, 4000, 60},
    };
    Random rng(0xC01C0);
    for (const RandomGroup& g : groups) {
        unsigned ended = 0;
        for (unsigned k = 0; k < g.problems; ++k) {
            std::vector<Word> rows(1 + rng.below(g.most_rows));
            for (Word& row : rows) {
                for (unsigned c = 0; c < g.columns; ++c)
                    row |= Word{rng.below(16) < g.row_in_16} << c;
                if (row == 0) row = Word{1} << rng.below(g.columns);
            }
            std::vector<unsigned> weights(g.columns);
            for (unsigned& w : weights) w = 1 + rng.below(g.max_weight);
            SCOPED_TRACE(std::to_string(g.columns) + " columns, problem " + std::to_string(k));
            const Choice greedy = cheapest_columns(rows, weights, 0);
            ASSERT_TRUE(meets_every_row(rows, greedy.columns));
            ASSERT_TRUE(none_needless(rows, greedy.columns));
            const Choice choice = cheapest_columns(rows, weights, g.node_limit);
            ASSERT_TRUE(meets_every_row(rows, choice.columns));
            const exact::Minimum best = exact_minimum(rows, weights);
            if (choice.complete) {
                ++ended;
                ASSERT_TRUE(costs(choice, weights, best));
            } else {
                ASSERT_FALSE(exact::less(cost_of(choice.columns, weights), best));
            }
        }
        // Unbounded, every search ends; otherwise the comparison is empty.
        if (g.node_limit == UNBOUNDED) {
            EXPECT_EQ(ended, g.problems) << g.columns << " columns";
        } else {
            EXPECT_GT(ended, 0u) << g.columns << " columns";
        }
    }
}

}  // namespace
