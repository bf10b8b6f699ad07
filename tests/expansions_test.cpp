// The expansions module: every set of values of a small field, written as
// tokens, is the function it stands for, in no more tokens than its plain
// sum of products or the negation of its complement's.
#include "expansions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bits.h"
#include "chips.h"
#include "evaluate.h"
#include "support/memory_streams.h"
#include "support/work_areas.h"
#include "tokens.h"

namespace {

// A field over the lines given, the first the most significant bit.
Name field_of(const std::vector<std::uint8_t>& lines, std::uint64_t negated = 0) {
    Name field{};
    field.kind = NameKind::FIELD;
    field.width = static_cast<std::uint8_t>(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) field.lines[k] = lines[k];
    field.negated = negated;
    return field;
}

// The image of "O0 = tokens" on a 28C16, bit 0 of each byte.
std::vector<bool> image_of(const std::vector<std::uint8_t>& expression) {
    std::vector<std::uint8_t> statement{0, TOK_ASSIGN};
    statement.insert(statement.end(), expression.begin(), expression.end());
    statement.push_back(TOK_EOS);
    auto work = work_areas::hand_built(statement, 2048, find_chip("28C16"));
    streams::StringSink err;
    EXPECT_TRUE(compute_rom_image(*work, err)) << err.text;
    std::vector<bool> bits(2048);
    for (std::size_t a = 0; a < 2048; ++a) bits[a] = (work->rom_image[a] & 1u) != 0;
    return bits;
}

std::vector<std::uint8_t> expansion_of(const Name& field, const std::uint64_t* words) {
    std::vector<std::uint8_t> tokens(4096);
    TokenOut out{tokens.data(), static_cast<std::uint32_t>(tokens.size()), 0};
    EXPECT_TRUE(write_field_function(FieldFunction{words, &field}, out));
    tokens.resize(out.length);
    return tokens;
}

// The field's value at an address, its members read from the lines.
unsigned value_at(const Name& field, std::uint32_t address) {
    unsigned v = 0;
    for (unsigned k = 0; k < field.width; ++k) {
        bool level = ((address >> field.lines[k]) & 1u) != 0;
        if (((field.negated >> k) & 1u) != 0) level = !level;
        v = (v << 1) | (level ? 1u : 0u);
    }
    return v;
}

TEST(Expansions, EverySetOfAThreeLineFieldIsItsFunction) {
    const Name fields[] = {field_of({2, 1, 0}), field_of({0, 9, 4}, 0b010), field_of({7, 3, 10})};
    for (const Name& field : fields) {
        for (unsigned set = 0; set < 256; ++set) {
            const std::uint64_t words[1] = {set};
            const std::vector<bool> image = image_of(expansion_of(field, words));
            for (std::uint32_t a = 0; a < 2048; ++a) {
                ASSERT_EQ(image[a], ((set >> value_at(field, a)) & 1u) != 0)
                    << "set " << set << " at " << a;
            }
        }
    }
}

TEST(Expansions, MatchesTakeTheFewestTokens) {
    const Name field = field_of({3, 2, 1, 0});
    struct Case {
        std::vector<std::uint32_t> ranges;  // lo, hi, ...
        std::size_t tokens;
    };
    const Case cases[] = {
        {{0, 15}, 1},    // 1
        {{0, 7}, 2},     // !A3
        {{0, 11}, 5},    // !A3|!A2, shorter than !(A2&A3)'s 6
        {{8, 15}, 1},    // A3
        {{13, 13}, 10},  // (A0&!A1&A2&A3)
        {{0, 12}, 13},   // !A3|!A2|(!A0&!A1), no longer than the complement's
        {{8, 9}, 9},     // (!A1&!A2&A3)
        {{1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15}, 1},  // A0
    };
    for (const Case& c : cases) {
        ValueSet values{};
        for (std::size_t i = 0; i < c.ranges.size() / 2; ++i) {
            values.lo[i] = c.ranges[2 * i];
            values.hi[i] = c.ranges[2 * i + 1];
        }
        values.count = c.ranges.size() / 2;
        std::uint64_t words[1];
        match_function(field, values, words);
        EXPECT_EQ(expansion_of(field, words).size(), c.tokens)
            << c.ranges[0] << ".." << c.ranges[1];
    }
}

}  // namespace
