// Bits: the word arithmetic the truth tables and the bit planes share.
// A truth table of k inputs is a run of 64-bit words, the value at input
// combination a in bit a % 64 of word a / 64: inputs A0..A5 choose the bit
// in a word, A6 and up the word. Below six inputs only the low 2^k bits of
// the one word exist (valid_bits). Depends on nothing of the tool.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bits {

using Word = std::uint64_t;

// Inputs A0..A5 choose the bit within a word.
constexpr unsigned WORD_INPUTS = 6;

// VARIABLE_MASK[i]: the combinations of a word at which input Ai (below six)
// is 1, bit a set where bit i of a is.
constexpr Word VARIABLE_MASK[WORD_INPUTS] = {
    0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
    0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull,
};

// The number of bits set.
constexpr unsigned popcount(std::uint64_t x) {
    unsigned n = 0;
    for (; x != 0; x &= x - 1) ++n;
    return n;
}

// The number of the lowest bit set; x must not be 0.
constexpr unsigned lowest_bit(std::uint64_t x) {
    unsigned i = 0;
    while ((x >> i & 1u) == 0) ++i;
    return i;
}

// The combinations of a table's word that exist for a function of `inputs`
// inputs: all 64 from six inputs up, the low 2^inputs bits below.
constexpr Word valid_bits(unsigned inputs) {
    return inputs >= WORD_INPUTS ? ~Word{0} : (Word{1} << (1u << inputs)) - 1;
}

// The words of a table of `inputs` inputs: 1 up to six, 2^(inputs - 6) above.
constexpr std::size_t table_words(unsigned inputs) {
    return inputs <= WORD_INPUTS ? 1 : std::size_t{1} << (inputs - WORD_INPUTS);
}

// Whether the function of `words` table words (valid: valid_bits of its
// inputs) changes with input i somewhere.
inline bool depends(const Word* table, std::size_t words, Word valid, unsigned i) {
    if (i < WORD_INPUTS) {
        const unsigned shift = 1u << i;
        const Word low = ~VARIABLE_MASK[i] & valid;
        for (std::size_t w = 0; w < words; ++w) {
            if (((table[w] >> shift ^ table[w]) & low) != 0) return true;
        }
        return false;
    }
    const std::size_t stride = std::size_t{1} << (i - WORD_INPUTS);
    for (std::size_t w = 0; w < words; ++w) {
        if ((w & stride) == 0 && table[w] != table[w | stride]) return true;
    }
    return false;
}

// Writes the complement of `words` table words into out (which may be
// table itself), the combinations outside valid left 0.
inline void complement(const Word* table, std::size_t words, Word valid, Word* out) {
    for (std::size_t w = 0; w < words; ++w) out[w] = ~table[w] & valid;
}

}  // namespace bits
