// Bit planes: 64 consecutive addresses as one 64-bit word, bit i for
// address 64w + i of word w, one such word for each output or address
// line, and eight words to a block of 512 addresses, of which every EPROM
// size is a whole number. The wide evaluation computes an image this way,
// the vector check and the warnings read one this way; the words of the
// address lines and the turning of image bytes into planes and back are
// defined here once for all three.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bits.h"

constexpr unsigned WORD_ADDRESSES = 64;
constexpr unsigned BLOCK_WORDS = 8;
constexpr unsigned BLOCK_ADDRESSES = WORD_ADDRESSES * BLOCK_WORDS;

// Address line k across word w (addresses 64w to 64w + 63): A0 to A5 change
// within a word, as the variable masks of a truth table's word do (bits.h),
// the others from one word to the next.
constexpr std::uint64_t line_word(unsigned k, unsigned w) {
    if (k < bits::WORD_INPUTS) return bits::VARIABLE_MASK[k];
    return ((w >> (k - bits::WORD_INPUTS)) & 1u) != 0 ? ~0ull : 0;
}

// An 8x8 bit matrix in a word, row r in byte r: swaps bit c of row r with
// bit r of row c. Turns the image bytes of 8 addresses into the bits of 8
// outputs at those addresses (one byte an output), and back.
constexpr std::uint64_t transpose8(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}

// The eight bytes from at as one word, byte i in bits 8i to 8i + 7 whatever
// the host's byte order.
inline std::uint64_t bytes_word(const std::uint8_t* at) {
    std::uint64_t word = 0;
    for (unsigned i = 0; i < 8; ++i) word |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return word;
}

// The planes of 64 consecutive bytes, one for each bit of a byte.
struct BytePlanes {
    std::uint64_t plane[8];  // bit i of plane[n]: bit n of byte i
};

// The planes of the 64 bytes from bytes.
inline BytePlanes planes_of_bytes(const std::uint8_t* bytes) {
    BytePlanes planes{};
    for (unsigned g = 0; g < 8; ++g) {
        // byte n: bit n of the bytes 8g to 8g + 7
        std::uint64_t rows = transpose8(bytes_word(bytes + std::size_t{8} * g));
        for (unsigned n = 0; n < 8; ++n) planes.plane[n] |= ((rows >> (8 * n)) & 0xFFu) << (8 * g);
    }
    return planes;
}

// Back from planes to bytes, as flips: bit n of bytes[i] is flipped where bit i of
// flips.plane[n] is set, for the 64 bytes from bytes.
inline void flip_by_planes(const BytePlanes& flips, std::uint8_t* bytes) {
    for (unsigned g = 0; g < 8; ++g) {
        std::uint64_t rows = 0;  // byte n: plane n at the bytes 8g to 8g + 7
        for (unsigned n = 0; n < 8; ++n) rows |= ((flips.plane[n] >> (8 * g)) & 0xFFu) << (8 * n);
        std::uint64_t columns = transpose8(rows);  // byte c: the flips of byte 8g + c
        std::uint8_t* at = bytes + std::size_t{8} * g;
        for (unsigned c = 0; c < 8; ++c) {
            at[c] = static_cast<std::uint8_t>(at[c] ^ ((columns >> (8 * c)) & 0xFFu));
        }
    }
}
