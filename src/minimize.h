// Two-level minimisation: a Boolean function of up to 20 inputs, given as a
// truth table, turned into a sum of products with few product terms and,
// among those, few literals.
//
// Method. The initial cover is the irredundant sum of products that the
// recursive Minato-Morreale construction gives from the table. EXPAND
// makes each product a prime implicant, dropping first the literals that
// let it swallow other products of the cover, then as many more as the
// OFF-set allows. IRREDUNDANT keeps the products that alone cover some ON
// combination and, of the others, the cheapest set that covers the rest
// (exactly, by a bounded branch and bound, for groups of up to 64 products
// that share combinations; greedily beyond). REDUCE shrinks each product,
// in turn, to the smallest one that still covers what no other product
// does. On a large cover the essential primes are set aside first. REDUCE,
// EXPAND and IRREDUNDANT repeat while the cost (products, then literals)
// falls (on a large cover, while it falls by a fair part); then two last
// attempts add new primes: those that each reduced product, expanded,
// makes of two or more reduced products, and then every prime through a
// reduced product or through a combination only one product covers.
// IRREDUNDANT chooses among old and new, and if that is cheaper the loop
// goes on. A function of up to six inputs (one table word) is offered
// every one of its primes in that last attempt, and chosen among for longer.
//
// All containment and intersection tests run on the truth tables, 64 input
// combinations to a word (inputs A0..A5 inside a word, A6 and up selecting
// the word), touching only the words a product covers; how many products
// cover each combination is kept in binary over bit planes of the table.
//
// Result. Every product of the cover is a prime implicant and none is
// redundant, so an input the function does not depend on never appears in
// it. The cover is a heuristic minimum; on random functions of up to six
// inputs it had the fewest products possible in each of 320,000 tried (with
// and without don't-cares, of every density), where it had more in about
// one case in 200 before the last attempt took every prime.
//
// Cost. Milliseconds for most functions up to 16 inputs; tens of them for
// a random function of 14 inputs; for a random one of 20 inputs up to some
// five seconds (the many products of a dense one). Memory: a few dozen tables of 2^inputs bits at most
// (128 KiB each at 20 inputs: the function, work tables, the coverage
// count's bit planes, one per binary digit of the largest count) and work
// lists in proportion to the products and the table words they touch; a
// cover never has more products than the function has ON combinations.
// At 20 inputs that stays well below 64 MiB (under 30 MiB for parity, the
// largest cover there is). No recursion deeper than the number of inputs.
// Allocates; keeps no state between calls, so calls may run in parallel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace minimize {

// The most inputs a function may have: A0 to A19, the address lines of a
// 1 MiB chip.
constexpr unsigned MAX_INPUTS = 20;

// The number of 64-bit words of a truth table of the given number of inputs:
// 1 up to six inputs, 2^(inputs - 6) from six up.
constexpr std::size_t table_words(unsigned inputs) {
    return inputs <= 6 ? 1 : std::size_t{1} << (inputs - 6);
}

// A truth table, read in place: the value at input combination a (input Ai
// is bit i of a) is bit (a % 64) of words[a / 64]. words has
// table_words(inputs) words; below six inputs only the low 2^inputs bits of
// words[0] count, the others are not looked at.
struct TableView {
    const std::uint64_t* words;
    unsigned inputs;
};

// A product term. Bit i of `used` is set when input Ai appears in it; for
// such an input, bit i of `positive` is 1 for the literal Ai and 0 for !Ai.
// `positive` has no bit outside `used`. The product with no literal is the
// constant 1.
struct Cube {
    std::uint32_t used;
    std::uint32_t positive;
};

constexpr bool operator==(Cube a, Cube b) { return a.used == b.used && a.positive == b.positive; }
constexpr bool operator!=(Cube a, Cube b) { return !(a == b); }

// A sum of products. The empty cover is the constant 0.
using Cover = std::vector<Cube>;

// The value of the product at input combination a.
constexpr bool cube_value(Cube c, std::uint32_t a) { return ((a ^ c.positive) & c.used) == 0; }

// The number of literals of a product, and of all products of a cover.
unsigned literal_count(Cube c);
unsigned literal_count(const Cover& cover);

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

// Orders of products, each a plain function so that the sorts of products
// share one sort: by `used`, then `positive`, rising (ascending) or falling.
bool ascending(Cube a, Cube b);
bool descending(Cube a, Cube b);

}  // namespace minimize
