// Extended text: a long statement over lines (broken after an operator at
// 79 columns, the lines after the first indented, nothing lost or added
// but the breaks; a line that fits, and a stretch with nothing to break
// after, left whole), and an image as a table (its field of the lines in
// use, runs of one word as one row, the commonest word the ELSE row's, and
// no table where the rows would not fit one).
#include "extended_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "names.h"

namespace {

std::vector<std::string> lines_of(const Text& text) {
    std::vector<std::string> lines;
    std::istringstream in(text.c_str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The sum of products A(i+2)A(i+1)!Ai | ... of the count given.
std::string long_sum(unsigned products) {
    std::string line = "O3 = ";
    for (unsigned p = 0; p < products; ++p) {
        if (p > 0) line += " | ";
        line += "(A" + std::to_string(p % 9 + 2) + "A" + std::to_string(p % 9 + 1) + "!A" +
                std::to_string(p % 9) + ")";
    }
    return line;
}

TEST(ExtendedText, StatementsAreContinuedAfterAnOperator) {
    const std::string wide_product = "O1 = " + std::string(90, 'A');  // nothing to break after
    const std::string conditional =
        "O2 = A14 ? " + long_sum(8).substr(5) + " : " + long_sum(8).substr(5);
    const struct {
        std::string line;
        std::size_t lines;  // 0: any number above one
    } cases[] = {
        {"O0 = A1 | A2", 1},
        {std::string("O0 = ") + std::string(74, 'A'), 1},  // 79 columns exactly
        {wide_product, 1},
        {long_sum(40), 0},
        {conditional, 0},
    };
    for (const auto& c : cases) {
        const Text text = extended_text::continued(Text(c.line.c_str()));
        ASSERT_GT(text.size(), 0u);
        EXPECT_EQ(text[text.size() - 1], '\n');
        const std::vector<std::string> lines = lines_of(text);
        if (c.lines != 0) {
            EXPECT_EQ(lines.size(), c.lines) << c.line;
        } else {
            EXPECT_GT(lines.size(), 1u) << c.line;
        }
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            if (lines.size() > 1) {
                EXPECT_LE(l.size(), 79u) << l;
            }
            if (i + 1 < lines.size()) {
                EXPECT_NE(std::string("|&^?:").find(l.back()), std::string::npos) << l;
            }
            if (i > 0) {
                ASSERT_EQ(l.compare(0, 4, "    "), 0) << l;
                EXPECT_NE(l[4], ' ') << l;
                joined += ' ';
            }
            joined += i > 0 ? l.substr(4) : l;
        }
        EXPECT_EQ(joined, c.line);
    }
}

TEST(ExtendedText, AnImageAsATable) {
    // O7..O0 of 16 addresses over A3..A0 (A4 unused, the image repeats).
    std::vector<std::uint8_t> image(32);
    const std::uint8_t words[16] = {0x3F, 0x06, 0x06, 0x06, 0x5B, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0x4F, 0xFF, 0xFF, 0xFF, 0xFF, 0x66};
    for (std::size_t a = 0; a < image.size(); ++a) image[a] = words[a % 16];
    EXPECT_EQ(std::string(extended_text::image_table(image.data(), 0xF, 8).c_str()),
              "FIELD ADDR = [A3..A0]\n"
              "TABLE ADDR => [O7, O6, O5, O4, O3, O2, O1, O0]\n"
              "0x0 => 0x3F\n"
              "0x1..0x3 => 0x06\n"
              "0x4 => 0x5B\n"
              "0xA => 0x4F\n"
              "0xF => 0x66\n"
              "ELSE => 0xFF\n"
              "END\n");
    // Lines apart (A4, A2..A1), a 16-bit word low byte first, no value twice: no ELSE.
    std::vector<std::uint8_t> wide(64);
    for (unsigned a = 0; a < 32; ++a) {
        const unsigned v = (a >> 4 & 1u) << 2 | (a >> 1 & 3u);
        wide[2 * a] = static_cast<std::uint8_t>(v);
        wide[2 * a + 1] = 0x80;
    }
    const Text t = extended_text::image_table(wide.data(), 0x16, 16);
    EXPECT_EQ(lines_of(t)[0], "FIELD ADDR = [A4, A2..A1]");
    EXPECT_EQ(lines_of(t)[2], "0x0 => 0x8000");
    EXPECT_EQ(lines_of(t)[9], "0x7 => 0x8007");
    EXPECT_EQ(lines_of(t).size(), 11u);
    EXPECT_TRUE(extended_text::image_table(image.data(), 0, 8).empty());
}

TEST(ExtendedText, NoTableBeyondItsRows) {
    // Every other address differs: one row each, and the ELSE row.
    const unsigned inputs = 15;
    std::vector<std::uint8_t> image(std::size_t{1} << inputs);
    for (std::size_t a = 0; a < image.size(); ++a)
        image[a] = a % 2 == 0 ? 0 : static_cast<std::uint8_t>(a >> 1);
    EXPECT_TRUE(extended_text::image_table(image.data(), (1u << inputs) - 1, 8).empty());
    // Runs of eight: 4,096 of them, in one table.
    for (std::size_t a = 0; a < image.size(); ++a) image[a] = static_cast<std::uint8_t>(a >> 3);
    const Text t = extended_text::image_table(image.data(), (1u << inputs) - 1, 8);
    ASSERT_FALSE(t.empty());
    EXPECT_LE(lines_of(t).size(), TABLE_ROWS + 3u);
}

}  // namespace
