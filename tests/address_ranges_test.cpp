// The address ranges of --dont-care: the numbers of the extended language
// in each base, ranges and single addresses in the order written, blanks
// around each item, and every malformed text refused whole.
#include "address_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The ranges read, "first-last " each, or "fault".
std::string read(const char* text) {
    std::vector<address_ranges::Range> ranges;
    if (!address_ranges::read_ranges(text, &ranges)) return "fault";
    std::string s;
    for (const address_ranges::Range& r : ranges)
        s += std::to_string(r.first) + "-" + std::to_string(r.last) + " ";
    return s;
}

TEST(AddressRanges, ReadsRangesAndAddressesInEveryBase) {
    const struct {
        const char* text;
        const char* ranges;
    } cases[] = {
        {"0x0800..0x0FFF,0x1F00", "2048-4095 7936-7936 "},
        {"7", "7-7 "},
        {"0b101..0xA, 3", "5-10 3-3 "},
        {" 1 .. 2 ,\t4 ", "1-2 4-4 "},
        {"0XFF..0Xff", "255-255 "},
        // In the order written, overlaps and all: the reader keeps them.
        {"9..12,10", "9-12 10-10 "},
        {"0xFFFFFFFF", "4294967295-4294967295 "},
        // Faults.
        {"", "fault"},
        {" ", "fault"},
        {"1,", "fault"},
        {",1", "fault"},
        {"1,,2", "fault"},
        {"12-", "fault"},
        {"5..3", "fault"},
        {"1..", "fault"},
        {"0x", "fault"},
        {"0b12", "fault"},
        {"12abc", "fault"},
        {"A3", "fault"},
        {"[1,2]", "fault"},
        {"1;2", "fault"},
        {"0x100000000", "fault"},
        {"99999999999999999999999", "fault"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.ranges) << '"' << c.text << '"';
    // Checked without keeping them.
    EXPECT_TRUE(address_ranges::read_ranges("1..2", nullptr));
    EXPECT_FALSE(address_ranges::read_ranges("2..1", nullptr));
}

}  // namespace
