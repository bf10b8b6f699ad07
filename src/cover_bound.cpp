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

// g's combinations among those of word w: the chain's inputs 0.
Word in_g(std::size_t w, std::uint32_t chain, Word valid) {
    if ((w << WORD_INPUTS & chain) != 0) return 0;
    for (unsigned v = 0; v < WORD_INPUTS; ++v) {
        if ((chain >> v & 1u) != 0) valid &= ~VARIABLE_MASK[v];
    }
    return valid;
}

// The ON combinations of g in word w, counted by their ON neighbours
// across the inputs outside the chain: occupied[k] those with k of them.
void count_word(const std::uint64_t* table, std::size_t w, Word on, unsigned inputs,
                std::uint32_t chain, std::uint64_t (&occupied)[MOST_INPUTS + 1]) {
    Word count[COUNT_BITS] = {};
    for (unsigned v = 0; v < inputs; ++v) {
        if ((chain >> v & 1u) == 0) add_plane(count, on & across(table, w, v));
    }
    for (unsigned k = 0; k <= inputs; ++k) occupied[k] += bits::popcount(on & count_is(count, k));
}

// The sums of g's shares, rounded up: of its products and of its literals.
struct Shares {
    std::uint64_t products;
    std::uint64_t literals;
    bool any_off;  // g is not 1 everywhere
};

Shares shares_of(const std::uint64_t* table, unsigned inputs, std::uint32_t chain) {
    const std::size_t words = bits::table_words(inputs);
    const Word valid = bits::valid_bits(inputs);
    const unsigned n = inputs - bits::popcount(chain);
    std::uint64_t occupied[MOST_INPUTS + 1] = {};
    bool any_off = false;
    for (std::size_t w = 0; w < words; ++w) {
        const Word g = in_g(w, chain, valid);
        const Word on = table[w] & g;
        any_off = any_off || on != g;
        if (on != 0) count_word(table, w, on, inputs, chain, occupied);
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

Bound sum_bound(const std::uint64_t* table, unsigned inputs) {
    const std::size_t words = bits::table_words(inputs);
    const Word valid = bits::valid_bits(inputs);
    inputs = std::min(inputs, MOST_INPUTS);
    // The inputs of an XOR chain; g is the function where each is 0.
    std::uint32_t chain = 0;
    for (unsigned v = 0; v < inputs; ++v) {
        if (flips_with(table, words, valid, v)) chain |= std::uint32_t{1} << v;
    }
    const Shares shares = shares_of(table, inputs, chain);
    // The chain's inputs and the XORs between them, and one before the rest.
    const std::uint64_t chain_tokens = std::uint64_t{2} * bits::popcount(chain);
    const std::uint64_t alone = chain == 0 ? 1 : chain_tokens - 1;  // the rest a constant
    if (!shares.any_off || shares.products == 0) return Bound{0, alone};
    return Bound{shares.products, 2 * shares.literals - 1 + chain_tokens};
}

Bound output_bound(const std::uint64_t* table, unsigned inputs) {
    const Bound on = sum_bound(table, inputs);
    std::vector<std::uint64_t> off(bits::table_words(inputs));
    bits::complement(table, off.size(), bits::valid_bits(inputs), off.data());
    Bound negated = sum_bound(off.data(), inputs);
    negated.tokens += 1;
    return on.tokens <= negated.tokens ? on : negated;
}

}  // namespace cover_bound
