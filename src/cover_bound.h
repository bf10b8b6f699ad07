// Cover bound: a lower bound, found without minimising, on what any
// two-level cover (sum of products) of a function takes, so that a dump
// whose equations cannot fit even a --chip run's store is known before the
// search. Every product of a cover is a cube of ON combinations; a cube of
// d dimensions through combination m goes along d of m's ON neighbours
// (the combinations one input away), any two of which close a square at m
// (the combination across both is ON too), so each of its d directions
// closes a square with d - 1 others. With c(m) the largest d for which d
// of m's directions close d - 1 squares each, the cube is at most 2^c(m)
// combinations and has at least n - c(m) literals. Each combination's
// share of its product is then at least 2^-c(m) of a product and
// (n - c(m)) 2^-c(m) of its literals; the sums of the shares bound the
// cover's products and literals. A product of L literals takes
// at least 2L tokens (each input, the ANDs between them, the OR before it),
// the sum one fewer.
//
// The inputs the function flips with wherever the others stand (f = Ai ^
// g, a parity or a code's check bit, which an XOR chain writes in a few
// tokens) are taken out first: the bound is g's, with two tokens for each
// input of the chain (one fewer where g is a constant).
//
// Bit-parallel over the truth table (bits.h), 64 combinations a word; no
// allocation beyond one count table of the function's size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cover_bound {

struct Bound {
    std::uint64_t products;  // products of a cover at least
    std::uint64_t tokens;    // tokens of its equation at least
};

// The bound of the function of `inputs` inputs (at most 20) whose table
// is `table` (bits::table_words(inputs) words); a constant function takes
// one token and no product. Without `squares`, c(m) is m's ON neighbours
// alone: a weaker bound, found in a fraction of the time (the squares are
// counted for each pair of inputs).
Bound sum_bound(const std::uint64_t* table, unsigned inputs, bool squares = true);

// The better of the function's bound and its complement's (written
// negated: one token more).
Bound output_bound(const std::uint64_t* table, unsigned inputs, bool squares = true);

}  // namespace cover_bound
