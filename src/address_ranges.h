// Address ranges: the addresses a --dont-care option names, written as the
// extended language writes a match's values, "0x0800..0x0FFF,0x1F00":
// ranges and single addresses, comma-separated, each number decimal, 0x
// hexadecimal or 0b binary, blanks allowed around each.
#pragma once

#include <cstdint>
#include <vector>

namespace address_ranges {

// The addresses first..last, both in.
struct Range {
    std::uint32_t first;
    std::uint32_t last;
};

//   ranges := item { ',' item }
//   item   := number [ '..' number ]
// Reads the whole text: true and its ranges, in the order written, appended
// to ranges where it is given; false at the first fault (an empty text or
// item, a number above 32 bits, a range that runs backwards, anything else).
bool read_ranges(const char* text, std::vector<Range>* ranges);

}  // namespace address_ranges
