// Cover bound: the least a two-level cover of a function can take, from its neighbour counts.
#include "cover_bound.h"

#include <algorithm>
#include <vector>

#include "bits.h"

namespace cover_bound {

namespace {

using bits::VARIABLE_MASK;
using bits::Word;
using bits::WORD_INPUTS;

// Bits of a neighbour count: up to 20 neighbours.
constexpr unsigned COUNT_BITS = 5;
constexpr unsigned MOST_INPUTS = 20;

// Word w of the table seen across input v: bit a holds the value at a ^ (1 << v).
Word across(const std::uint64_t* table, std::size_t w, unsigned v) {
    if (v >= WORD_INPUTS) return table[w ^ (std::size_t{1} << (v - WORD_INPUTS))];
    const unsigned shift = 1u << v;
    const Word x = table[w];
    return ((x >> shift) & ~VARIABLE_MASK[v]) | ((x << shift) & VARIABLE_MASK[v]);
}

// Word w of the table seen across inputs u and v (u != v): bit a holds the
// value at a ^ (1 << u) ^ (1 << v).
Word across_two(const std::uint64_t* table, std::size_t w, unsigned u, unsigned v) {
    const std::uint32_t both = (std::uint32_t{1} << u) | (std::uint32_t{1} << v);
    Word x = table[w ^ (both >> WORD_INPUTS)];
    for (unsigned i : {u, v}) {
        if (i >= WORD_INPUTS) continue;
        const unsigned shift = 1u << i;
        x = ((x >> shift) & ~VARIABLE_MASK[i]) | ((x << shift) & VARIABLE_MASK[i]);
    }
    return x;
}

// Whether the function flips with input v at every combination.
bool flips_with(const std::uint64_t* table, std::size_t words, Word valid, unsigned v) {
    for (std::size_t w = 0; w < words; ++w) {
        if (((table[w] ^ across(table, w, v)) & valid) != valid) return false;
    }
    return true;
}

// Adds one bit plane to a bit-sliced count.
void add_plane(Word (&count)[COUNT_BITS], Word plane) {
    for (Word& digit : count) {
        const Word carry = digit & plane;
        digit ^= plane;
        plane = carry;
        if (plane == 0) return;
    }
}

// The combinations of the word whose count is k.
Word count_is(const Word (&count)[COUNT_BITS], unsigned k) {
    Word match = ~Word{0};
    for (unsigned b = 0; b < COUNT_BITS; ++b) match &= (k >> b & 1u) != 0 ? count[b] : ~count[b];
    return match;
}

// The combinations of the word whose count is k or more.
Word count_at_least(const Word (&count)[COUNT_BITS], unsigned k) {
    Word below = 0, equal = ~Word{0};
    for (unsigned b = COUNT_BITS; b-- > 0;) {
        if ((k >> b & 1u) != 0) {
            below |= equal & ~count[b];
            equal &= count[b];
        } else {
            equal &= ~count[b];
        }
    }
    return ~below;
}

// g's combinations among those of word w: the chain's inputs 0.
Word in_g(std::size_t w, std::uint32_t chain, Word valid) {
    if ((w << WORD_INPUTS & chain) != 0) return 0;
    for (unsigned v = 0; v < WORD_INPUTS; ++v) {
        if ((chain >> v & 1u) != 0) valid &= ~VARIABLE_MASK[v];
    }
    return valid;
}

// The directions of a word's ON combinations: the inputs outside the chain,
// and where each combination's neighbour across each one is ON.
struct Directions {
    unsigned count = 0;
    unsigned input[MOST_INPUTS];
    Word near[MOST_INPUTS];  // on, and ON across input[i]
};

// Of each direction, how many other directions close a square with it at
// each combination: both neighbours and the combination across both ON.
void count_squares(const std::uint64_t* table, std::size_t w, const Directions& d,
                   Word (&squares)[MOST_INPUTS][COUNT_BITS]) {
    for (unsigned i = 0; i < d.count; ++i) {
        if (d.near[i] == 0) continue;
        for (unsigned j = i + 1; j < d.count; ++j) {
            const Word both = d.near[i] & d.near[j];
            if (both == 0) continue;
            const Word square = both & across_two(table, w, d.input[i], d.input[j]);
            if (square == 0) continue;
            add_plane(squares[i], square);
            add_plane(squares[j], square);
        }
    }
}

// The ON combinations of g in word w, counted by the most dimensions a
// cube of ON combinations through each can have: occupied[k] those of k.
// A cube of k dimensions through m goes along k of m's ON neighbours, and
// any two of them close a square at m, so each of the k closes a square
// with k - 1 others: k is at most the largest k for which k directions
// close k - 1 squares each (at most the ON neighbours, too).
void count_word(const std::uint64_t* table, std::size_t w, Word on, unsigned inputs,
                std::uint32_t chain, bool squares_counted,
                std::uint64_t (&occupied)[MOST_INPUTS + 1]) {
    Directions d;
    for (unsigned v = 0; v < inputs; ++v) {
        if ((chain >> v & 1u) != 0) continue;
        d.input[d.count] = v;
        d.near[d.count++] = on & across(table, w, v);
    }
    Word neighbours[COUNT_BITS] = {};
    for (unsigned i = 0; i < d.count; ++i) add_plane(neighbours, d.near[i]);
    if (!squares_counted) {
        for (unsigned k = 0; k <= inputs; ++k)
            occupied[k] += bits::popcount(on & count_is(neighbours, k));
        return;
    }
    Word squares[MOST_INPUTS][COUNT_BITS] = {};
    count_squares(table, w, d, squares);
    // Where every two ON neighbours close a square, the bound is the ON
    // neighbours' count; elsewhere the dimensions, a plane for each k that
    // holds: where k directions close k - 1 squares each (a k that holds
    // nowhere ends the count).
    Word closed = on;
    for (unsigned i = 0; i < d.count && closed != 0; ++i) {
        // Along an ON neighbour, as many squares as the others.
        Word with_others[COUNT_BITS];
        for (unsigned b = 0; b < COUNT_BITS; ++b) with_others[b] = squares[i][b];
        add_plane(with_others, d.near[i]);
        for (unsigned b = 0; b < COUNT_BITS; ++b)
            closed &= ~d.near[i] | ~(with_others[b] ^ neighbours[b]);
    }
    for (unsigned k = 0; k <= inputs; ++k)
        occupied[k] += bits::popcount(closed & count_is(neighbours, k));
    const Word open = on & ~closed;
    if (open == 0) return;
    Word dimensions[COUNT_BITS] = {};
    for (unsigned k = 1; k <= d.count; ++k) {
        Word enough[COUNT_BITS] = {};
        for (unsigned i = 0; i < d.count; ++i)
            add_plane(enough, d.near[i] & count_at_least(squares[i], k - 1));
        const Word holds = open & count_at_least(enough, k);
        if (holds == 0) break;
        add_plane(dimensions, holds);
    }
    for (unsigned k = 0; k <= inputs; ++k)
        occupied[k] += bits::popcount(open & count_is(dimensions, k));
}

// The sums of g's shares, rounded up: of its products and of its literals.
struct Shares {
    std::uint64_t products;
    std::uint64_t literals;
    bool any_off;  // g is not 1 everywhere
};

Shares shares_of(const std::uint64_t* table, unsigned inputs, std::uint32_t chain, bool squares) {
    const std::size_t words = bits::table_words(inputs);
    const Word valid = bits::valid_bits(inputs);
    const unsigned n = inputs - bits::popcount(chain);
    std::uint64_t occupied[MOST_INPUTS + 1] = {};
    bool any_off = false;
    for (std::size_t w = 0; w < words; ++w) {
        const Word g = in_g(w, chain, valid);
        const Word on = table[w] & g;
        any_off = any_off || on != g;
        if (on != 0) count_word(table, w, on, inputs, chain, squares, occupied);
    }
    // In units of 2^-n of a product, summed exactly.
    std::uint64_t products = 0, literals = 0;
    for (unsigned k = 0; k <= n; ++k) {
        products += occupied[k] << (n - k);
        literals += occupied[k] * (n - k) << (n - k);
    }
    const std::uint64_t unit = std::uint64_t{1} << n;
    return Shares{(products + unit - 1) / unit, (literals + unit - 1) / unit, any_off};
}

}  // namespace

Bound sum_bound(const std::uint64_t* table, unsigned inputs, bool squares) {
    const std::size_t words = bits::table_words(inputs);
    const Word valid = bits::valid_bits(inputs);
    inputs = std::min(inputs, MOST_INPUTS);
    // The inputs of an XOR chain; g is the function where each is 0.
    std::uint32_t chain = 0;
    for (unsigned v = 0; v < inputs; ++v) {
        if (flips_with(table, words, valid, v)) chain |= std::uint32_t{1} << v;
    }
    const Shares shares = shares_of(table, inputs, chain, squares);
    // The chain's inputs and the XORs between them, and one before the rest.
    const std::uint64_t chain_tokens = std::uint64_t{2} * bits::popcount(chain);
    const std::uint64_t alone = chain == 0 ? 1 : chain_tokens - 1;  // the rest a constant
    if (!shares.any_off || shares.products == 0) return Bound{0, alone};
    return Bound{shares.products, 2 * shares.literals - 1 + chain_tokens};
}

Bound output_bound(const std::uint64_t* table, unsigned inputs, bool squares) {
    const Bound on = sum_bound(table, inputs, squares);
    std::vector<std::uint64_t> off(bits::table_words(inputs));
    bits::complement(table, off.size(), bits::valid_bits(inputs), off.data());
    Bound negated = sum_bound(off.data(), inputs, squares);
    negated.tokens += 1;
    return on.tokens <= negated.tokens ? on : negated;
}

}  // namespace cover_bound
