// Minimize: a minimal sum of products of a Boolean function of up to 20
// inputs, given as a truth table, for decompiling a chip's dump: few
// products and, among those, few literals. Every product of the cover is a
// prime implicant and none is redundant. The cover is a heuristic minimum;
// docs/decompile.md says how it is found and what it costs in time and
// memory. Allocates; keeps no state between calls, so calls may run in
// parallel.
#pragma once

#include <cstdint>

#include "bits.h"
#include "cubes.h"

namespace minimize {

// The most inputs a function may have: A0 to A19, the address lines of a
// 1 MiB chip.
constexpr unsigned MAX_INPUTS = 20;

// The number of 64-bit words of a truth table of the given number of inputs:
// 1 up to six inputs, 2^(inputs - 6) from six up.
using bits::table_words;

// A truth table, read in place: the value at input combination a (input Ai
// is bit i of a) is bit (a % 64) of words[a / 64]. words has
// table_words(inputs) words; below six inputs only the low 2^inputs bits of
// words[0] count, the others are not looked at.
struct TableView {
    const std::uint64_t* words;
    unsigned inputs;
};

// The products and covers of cubes.h, and what callers ask of them.
using cubes::ascending;
using cubes::Cover;
using cubes::Cube;
using cubes::cube_value;
using cubes::descending;
using cubes::literal_count;

// A minimal sum of products of the function `on`: the cover is 1 at every
// combination where `on` is 1 and 0 at every other one. The products come
// in a fixed order (fewer literals first, then by `used`, then by
// `positive`), so the same table always gives the same cover.
// on.inputs must be at most MAX_INPUTS; a larger one gives the empty cover
// and nothing is read.
Cover minimal_cover(TableView on);

// The same for a function left open at some combinations: dont_care is a
// table of the same shape as on (nullptr for none), 1 where the value does
// not matter. The cover is 1 wherever on is 1 and dont_care is 0, and 0
// wherever both are 0; where dont_care is 1 it is whatever makes the cover
// smallest. A product never has a literal of an input that neither the ON
// nor the OFF combinations depend on.
Cover minimal_cover(TableView on, const std::uint64_t* dont_care);

}  // namespace minimize
