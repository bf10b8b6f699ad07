// Functions for the minimiser's tests and benchmarks, as truth tables:
// random ones of a given density, the outputs of a 4-bit ALU slice and of a
// memory-map decoder, and the hex seven-segment decoder.
#pragma once

#include <cstdint>
#include <vector>

#include "bits.h"
#include "random.h"

namespace logic_functions {

using Table = std::vector<std::uint64_t>;

inline bool bit_of(const Table& t, std::uint32_t a) { return (t[a / 64] >> (a % 64)) & 1u; }

// The table of a function of the given inputs: f(a) for each combination a.
template <class F>
Table table_of(unsigned inputs, F f) {
    Table t(bits::table_words(inputs), 0);
    for (std::uint32_t a = 0; a < (std::uint32_t{1} << inputs); ++a) {
        if (f(a)) t[a / 64] |= std::uint64_t{1} << (a % 64);
    }
    return t;
}

// Each combination 1 with the chance on_in_256 / 256.
inline Table random_table(unsigned inputs, unsigned on_in_256, std::uint64_t seed) {
    random_cases::Random rng(seed);
    return table_of(inputs, [&](std::uint32_t) { return rng.below(256) < on_in_256; });
}

inline Table complement(const Table& t, unsigned inputs) {
    return table_of(inputs, [&](std::uint32_t a) { return !bit_of(t, a); });
}

// One output bit of a function giving a byte per combination.
template <class F>
Table output_table(unsigned inputs, unsigned output, F f) {
    return table_of(inputs, [&](std::uint32_t a) { return (f(a) >> output) & 1u; });
}

// A 4-bit ALU slice of 15 inputs: operands A = A0..A3 and B = A4..A7, carry
// in A8, function select S = A9..A12, logic mode A13, result inverted A14.
// In logic mode each result bit is the S-th bit of the truth table of
// (A_i, B_i) (bit 2*A_i + B_i of S): all sixteen functions of two inputs.
// In arithmetic mode the result is X + Y + carry, X picked by S3 S2 from A,
// A & B, A | B, A ^ B and Y by S1 S0 from B, ~B, 0, 15. Outputs: O0..O3 the
// result, O4 the carry out (0 in logic mode), O5 result zero, O6 A = B, O7
// the signed overflow (0 in logic mode).
inline unsigned alu_slice(std::uint32_t in) {
    const unsigned a = in & 15u, b = (in >> 4) & 15u, carry = (in >> 8) & 1u;
    const unsigned s = (in >> 9) & 15u, logic = (in >> 13) & 1u, invert = (in >> 14) & 1u;
    unsigned f = 0, carry_out = 0, overflow = 0;
    if (logic) {
        for (unsigned i = 0; i < 4; ++i) {
            unsigned pick = 2 * ((a >> i) & 1u) + ((b >> i) & 1u);
            f |= ((s >> pick) & 1u) << i;
        }
    } else {
        const unsigned xs[4] = {a, a & b, a | b, a ^ b};
        const unsigned ys[4] = {b, ~b & 15u, 0, 15};
        const unsigned x = xs[s >> 2], y = ys[s & 3u];
        const unsigned sum = x + y + carry;
        f = sum & 15u;
        carry_out = sum >> 4;
        overflow = ((x ^ f) & (y ^ f) & 8u) >> 3;
    }
    if (invert) f = ~f & 15u;
    return f | carry_out << 4 | (f == 0) << 5 | (a == b) << 6 | overflow << 7;
}

// A memory-map decoder of 16 address inputs, an output per region: O0 ROM
// 0000-3FFF, O1 RAM 4000-BFFF, O2 video C000-CFFF, O3 I/O FF00-FF7F, O4
// serial port FF80-FF87, O5 timer FF88-FF8F, O6 bank registers FFF0-FFF3
// and FFF8, O7 nothing mapped there.
inline unsigned memory_map(std::uint32_t a) {
    unsigned o = 0;
    o |= (a <= 0x3FFFu) << 0;
    o |= (a >= 0x4000u && a <= 0xBFFFu) << 1;
    o |= (a >= 0xC000u && a <= 0xCFFFu) << 2;
    o |= (a >= 0xFF00u && a <= 0xFF7Fu) << 3;
    o |= (a >= 0xFF80u && a <= 0xFF87u) << 4;
    o |= (a >= 0xFF88u && a <= 0xFF8Fu) << 5;
    o |= ((a >= 0xFFF0u && a <= 0xFFF3u) || a == 0xFFF8u) << 6;
    o |= (o == 0) << 7;
    return o;
}

// The segments a..g (bits 0..6) lit for a hex digit 0..F, the usual shapes:
// 6 and 9 with their tails, lower-case b and d.
inline unsigned hex_segments(unsigned digit) {
    static const unsigned char SEGMENTS[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                               0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};
    return SEGMENTS[digit & 15u];
}

}  // namespace logic_functions
