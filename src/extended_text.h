// Extended text: what decompiling writes in the extended language of
// --chip runs where the 1992 language cannot hold a dump's equations:
//   - a statement broken over lines of at most 79 columns, each line but
//     the last ending after a binary operator ('|', '&', '^' and their
//     negations, '?', ':'), the lines after the first indented;
//   - the whole image as one TABLE over a field of the address lines some
//     output depends on, "FIELD ADDR = [A7..A0]", "TABLE ADDR => [O7, O6,
//     ..., O0]" (every output of the part), one row a value or a run of
//     the field's values that give one word ("0x10..0x1F => 0x3F"), the
//     most frequent word the ELSE row's where it stands for two values or
//     more.
// Allocates; keeps no state.
#pragma once

#include <cstdint>

#include "text.h"

namespace extended_text {

// The blanks before each line of a statement after its first.
constexpr unsigned CONTINUATION_INDENT = 4;

// The statement line (without its line end) over lines, each with its end.
// A stretch with no operator to break after stays whole, however long.
Text continued(const Text& line);

// The table of an image of words of width bits (8, or 16 low byte first)
// over the address lines `used` (bit i for Ai; the image repeats over the
// others); empty where no line is used or it would take more rows than a
// table holds.
Text image_table(const std::uint8_t* image, std::uint32_t used, unsigned width);

}  // namespace extended_text
