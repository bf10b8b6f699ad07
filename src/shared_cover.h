// Shared cover: a two-level cover of several outputs at once, for a PLA,
// whose AND plane holds each product once however many outputs sum it: the
// fewest distinct products found, rather than the fewest of each output.
// The rows to cover are the pairs (output, ON combination), over the inputs
// some output depends on. The products tried are:
//   - up to PRIME_INPUTS such inputs, every multi-output prime (a cube
//     inside some outputs from which no literal can be dropped without
//     leaving one of them);
//   - above, those of each output's minimal cover and of the minimal covers
//     of the ANDs of groups of outputs (the products two or more outputs
//     may share), at most SEARCHED_GROUPS groups, and only while the
//     outputs' own covers hold at most SEARCHED_PRODUCTS products (a dump of
//     data gets its own covers as they are).
// The products that alone cover a pair are taken and the products whose
// open pairs another covers dropped, in turn, until neither changes
// anything; a branch and bound chooses among up to 64 left (column_cover.h),
// a greedy step taking the product with the most open pairs while more are
// left. Then every product that the others make redundant is dropped, and
// an output's 1 wherever its other products cover it. Where that comes to
// as many products as the outputs' own covers together or more, or the
// products tried are so many that comparing their pairs two by two would
// take more than PAIR_WORK words, the outputs' own covers are the cover.
// Allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "minimize.h"

namespace shared_cover {

constexpr unsigned PRIME_INPUTS = 10;
constexpr std::size_t SEARCHED_PRODUCTS = 1024;
constexpr std::size_t SEARCHED_GROUPS = 100;
constexpr std::size_t PAIR_WORK = std::size_t{1} << 30;

// The covers found, and the distinct products of the outputs' own minimal
// covers, for comparison.
struct SharedCover {
    std::vector<minimize::Cover> covers;
    std::size_t own_products;
};

// The covers of the outputs (covers[o] of tables[o], each a truth table of
// `inputs` inputs, minimize.h's TableView layout), sharing products: each
// cover is 1 exactly where its table is. inputs at most
// minimize::MAX_INPUTS, at most 32 tables (else every cover is empty).
SharedCover shared_cover(const std::vector<const std::uint64_t*>& tables, unsigned inputs);

// The number of distinct products of the covers: the terms of their PLA.
std::size_t distinct_products(const std::vector<minimize::Cover>& covers);

}  // namespace shared_cover
