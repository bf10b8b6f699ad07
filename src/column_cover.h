// Column cover: the cheapest set of columns that meets every row of a
// covering problem of up to 64 columns (fewest columns, then the smallest
// sum of their weights), by a branch and bound that stops after a given
// number of nodes with the best choice found so far. The minimiser
// chooses with it among the cubes of one group. Uses the bit helpers and
// the stable sort only.
#pragma once

#include <vector>

#include "bits.h"

namespace column_cover {

using bits::Word;

// The columns chosen (bit k for column k), and whether the search ran to
// its end within the node limit: then no cheaper set meets every row.
struct Choice {
    Word columns;
    bool complete;
};

// The cheapest set of the columns 0 .. weights.size() - 1 that meets every
// row, a row being the set of columns that meet it. weights holds 1 to 64
// weights; each row names at least one of those columns and no other.
// After node_limit nodes the best choice found so far stands, at worst the
// greedy one the search starts from, which meets every row and of which no
// column can go. The same problem always gives the same choice.
Choice cheapest_columns(std::vector<Word> rows, std::vector<unsigned> weights, unsigned node_limit);

}  // namespace column_cover
