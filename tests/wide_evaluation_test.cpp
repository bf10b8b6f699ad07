// The wide evaluation must give the per-address walk's image, byte for byte,
// for every well-formed buffer; every other buffer must take the walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chips.h"
#include "evaluate.h"
#include "support/expected_messages.h"
#include "support/memory_streams.h"
#include "support/random.h"
#include "support/random_buffers.h"
#include "support/work_areas.h"
#include "tokens.h"
#include "workarea.h"

namespace {

using streams::StringSink;

constexpr std::uint16_t EPROM_SIZES[] = {2048, 4096, 8192, 16384, 32768};

using work_areas::hand_built;
using work_areas::translated;

// What filling the image left behind.
struct Outcome {
    bool returned;
    std::string messages;
    std::vector<std::uint8_t> image;  // the EPROM's bytes and the guard
    std::uint32_t exec_index;
    std::vector<std::int16_t> input_values;
    ImagePath path = ImagePath::NONE;  // which evaluation compute_rom_image chose
};

enum class Path { PER_ADDRESS, WIDE, AUTOMATIC };

// size: the bytes of the whole image, every chip's of a run of several.
Outcome fill_image(const WorkArea& translated_work, std::uint32_t size, Path path) {
    auto work = std::make_unique<WorkArea>(translated_work);
    work->eprom_size = size / chip_shape(translated_work).chips;
    std::memset(work->rom_image, ERASED, size);
    work->rom_image[size] = IMAGE_GUARD;
    std::memset(work->input_values, 0x55, sizeof work->input_values);
    StringSink err;
    Outcome outcome;
    switch (path) {
    case Path::PER_ADDRESS:
        outcome.returned = evaluate_each_address(*work, work->exec_index, err);
        break;
    case Path::WIDE: outcome.returned = evaluate_addresses_wide(*work); break;
    case Path::AUTOMATIC: outcome.returned = compute_rom_image(*work, err, &outcome.path); break;
    }
    outcome.messages = err.text;
    outcome.image.assign(work->rom_image, work->rom_image + size + 1);
    outcome.exec_index = work->exec_index;
    outcome.input_values.assign(work->input_values, work->input_values + INPUT_COUNT);
    return outcome;
}

// Index of the first byte where the images differ, for a readable failure.
std::string first_difference(const Outcome& a, const Outcome& b) {
    for (std::size_t i = 0; i < a.image.size() && i < b.image.size(); ++i) {
        if (a.image[i] != b.image[i]) {
            return "address " + std::to_string(i) + ": " + std::to_string(a.image[i]) + " vs " +
                   std::to_string(b.image[i]);
        }
    }
    return a.image.size() == b.image.size() ? "none" : "sizes";
}

void expect_same(const Outcome& walk, const Outcome& other, const std::string& context) {
    EXPECT_EQ(walk.returned, other.returned) << context;
    EXPECT_EQ(walk.messages, other.messages) << context;
    EXPECT_TRUE(walk.image == other.image)
        << context << "; first difference at " << first_difference(walk, other);
    EXPECT_EQ(walk.exec_index, other.exec_index) << context;
    EXPECT_EQ(walk.input_values, other.input_values) << context;
}

// Both paths, and the choice that compute_rom_image makes, on a buffer that
// must be well formed: it takes the wide path.
void expect_paths_agree(const WorkArea& work, std::uint32_t size, const std::string& context) {
    ASSERT_TRUE(exec_buffer_well_formed(work)) << context;
    Outcome walk = fill_image(work, size, Path::PER_ADDRESS);
    EXPECT_TRUE(walk.returned) << context;
    EXPECT_EQ(walk.messages, "") << context;
    expect_same(walk, fill_image(work, size, Path::WIDE), context + " (wide)");
    Outcome chosen = fill_image(work, size, Path::AUTOMATIC);
    expect_same(walk, chosen, context + " (chosen)");
    EXPECT_EQ(chosen.path, ImagePath::WIDE) << context;
}

// compute_rom_image on a buffer that is not well formed: it takes the walk
// and ends exactly as the walk does, messages and the loop's early end
// included.
void expect_the_walk(const WorkArea& work, std::uint32_t size, const std::string& context) {
    Outcome chosen = fill_image(work, size, Path::AUTOMATIC);
    expect_same(fill_image(work, size, Path::PER_ADDRESS), chosen, context);
    EXPECT_EQ(chosen.path, ImagePath::WALK) << context;
}

// Precedence, implied ANDs, groups and conditionals in every shape the
// translator writes them, and inputs from every part of the address: A0 to
// A5 vary within a word, A6 to A8 between the words evaluated together, A9
// and above between the evaluations.
const char* const EQUATION_TEXTS[] = {
    "O1 = A1 | A2 & A3\n",
    "O1 = A1 & A2 | A3 & A4\n",
    "O1 = A1 | A2 & A3 ^ A4\n",
    "O1 = A1 ^ A2 ^ A3 & A4 & A5 | A6\n",
    "O1 = A1 | A2 A3 | A4 A5\n",
    "O1 = A1 | A2 !& A3\n",
    "O1 = A1 !^ A2 !| A3\n",
    "O1 = A1 | A2!A3\n",
    "O1 = A1 | A2(A3)\n",
    "O1 = ((A1 | A2) & A3)\n",
    "O1 = A1 & (A2 | A3) ^ A4\n",
    "O1 = !(A1 | A2) & A3\n",
    "O1 = A1 ? A2 & A3 : A4\n",
    "O1 = A1 ? A2 : A3 | A4\n",
    "O1 = A1 | A2 & A3 ? A4 : A5\n",
    "O1 = A1 ? A2\n",
    "O1 = A1 ? A2 ? A3 : A4\n",
    "O1 = A1 ? A2 | A3 ? A4\n",
    "O1 = A1 ? A2 : A3 ? A4 : A5\n",
    "O1 = (A1 ? A2)\n",
    "O1 = A1 ? (A2 ? A3)\n",
    "O1 = A1 ? A2 & (A3) : A4\n",
    "O1 = A1 | A2 & (A3) ? A4 : A5\n",
    "O1 = A1 ? (A2) ? A3 : A4\n",
    "O1 = A1 ? A2!A3 : A4\n",
    "O1 = A1 ? A2 : (A3) & A4\n",
    "O1 = A1 | (A2) & A3\n",
    "O1 = A1 | !A2 & A3\n",
    "  /2732\n  O2 = (A3!|A5) ^ !A1\n  o5 = 0\n  o7 = a0!a7a9?A2:A3\n",
    "O0 = A6 ^ A7 & A8 | A9 ? A10 : !A11\n"
    "O1 = A12 !^ A13 !| (A14 ? A0 : A5)\n"
    "O2 = !(A6 A7 !A8) ^ (A9 | !A10 & A11)\n"
    "O3 = 0\n"
    "O4 = 1\n"
    "O5 = A13 ? (A14 ? A12 : A11) : !(A9 ^ A8)\n"
    "O6 = A5 !& A6 !& A7 ^ A8 !^ A14\n"
    "O7 = !A0 !A1 !A2 !A3 !A4 !A5 !A6 !A7 !A8 !A9 !A10 !A11 !A12 !A13 !A14\n",
    "O9 = A1\nO8 = 0\nO14 = !A14\nO0 = A14 | A11\n",
    "; nothing but a comment\n",
};

TEST(WideEvaluation, TranslatedEquationsGiveTheWalksImage) {
    for (const char* text : EQUATION_TEXTS) {
        auto work = translated(text);
        for (std::uint16_t size : EPROM_SIZES) {
            expect_paths_agree(*work, size, std::string(text) + " on " + std::to_string(size));
        }
    }
}

using random_cases::Random;

using random_buffers::BufferMaker;

TEST(WideEvaluation, RandomWellFormedBuffersGiveTheWalksImage) {
    Random random(0x7A11C0DEull);
    BufferMaker maker(random);
    for (unsigned round = 0; round < 150; ++round) {
        // Mostly a few statements; now and then as many as the buffer holds.
        unsigned statements = round % 25 == 0 ? 200 : 1 + random.below(4);
        auto work = maker.buffer(statements);
        std::uint16_t size = EPROM_SIZES[round % 5];
        expect_paths_agree(*work, size, "round " + std::to_string(round));
    }
}

// The image is evaluated 2048 addresses a pass; a size that is a whole
// number of blocks of 512 but not of passes (no chip has one) is evaluated
// a block at a time, with the same result.
TEST(WideEvaluation, SizesOfSingleBlocksGiveTheWalksImage) {
    Random random(0xB10Cull);
    BufferMaker maker(random);
    for (std::uint32_t size : {512u, 1536u, 2560u}) {
        for (unsigned round = 0; round < 10; ++round) {
            auto work = maker.buffer(1 + random.below(6));
            expect_paths_agree(*work, size,
                               std::to_string(size) + " round " + std::to_string(round));
        }
    }
}

// Buffers that are not well formed: compute_rom_image must do exactly what
// the walk does, messages and the loop's early end included.
TEST(WideEvaluation, MalformedBuffersTakeTheWalk) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> tokens;  // from index 1, EXEC_END added
    } cases[] = {
        {"then part of two operands",
         {1, TOK_ASSIGN, 1, TOK_IF, TOK_OPEN, 2, TOK_CLOSE, TOK_AND, 3, TOK_ELSE, 4, TOK_EOS}},
        {"negated constant", {2, TOK_ASSIGN, TOK_NOT, TOK_TRUE, TOK_EOS}},
        {"skipped operand runs into the end", {3, TOK_ASSIGN, TOK_FALSE, TOK_AND, TOK_EOS}},
        {"byte that starts no operand", {4, TOK_ASSIGN, 0x80, TOK_EOS}},
        {"no TOK_ASSIGN", {5, 6, TOK_EOS}},
        {"unbalanced group", {6, TOK_ASSIGN, TOK_OPEN, 1, TOK_EOS}},
    };
    for (const Case& c : cases) {
        auto work = hand_built(c.tokens);
        ASSERT_FALSE(exec_buffer_well_formed(*work)) << c.name;
        for (std::uint16_t size : {std::uint16_t{2048}, std::uint16_t{32768}}) {
            expect_the_walk(*work, size, c.name);
        }
    }

    // The walk loses step after code 4, so the loop ends after address 0.
    auto work = hand_built(
        {1, TOK_ASSIGN, 1, TOK_IF, TOK_OPEN, 2, TOK_CLOSE, TOK_AND, 3, TOK_ELSE, 4, TOK_EOS});
    Outcome outcome = fill_image(*work, 2048, Path::AUTOMATIC);
    EXPECT_FALSE(outcome.returned);
    EXPECT_EQ(outcome.messages, expected::software_error(4) + expected::EXEC_READ_ERROR);
    for (std::size_t a = 0; a < 2048; ++a) ASSERT_EQ(outcome.image[a], ERASED) << a;
}

// A well-formed token string behind a damaged marker, or with EXEC_END
// elsewhere than where translation left exec_index, is no well-formed buffer.
TEST(WideEvaluation, DamagedBufferTakesTheWalk) {
    auto damaged_marker = translated("O1 = A1 ^ A2\n");
    damaged_marker->exec_buffer[0] = 0;
    auto moved_end = translated("O1 = A1 ^ A2\n");
    moved_end->exec_index = moved_end->exec_index + 1;
    for (const WorkArea* work : {damaged_marker.get(), moved_end.get()}) {
        Outcome walk = fill_image(*work, 2048, Path::PER_ADDRESS);
        EXPECT_EQ(walk.messages, expected::EXEC_READ_ERROR);
        expect_the_walk(*work, 2048, "damaged");
    }
}

// One byte of a well-formed buffer replaced by any token value or junk:
// whichever way compute_rom_image then goes, it ends exactly as the walk,
// and it goes the wide way exactly when the checker accepts the buffer.
TEST(WideEvaluation, MutatedBuffersEndAsTheWalk) {
    const std::uint8_t replacements[] = {
        0,        7,          14,     15,      TOK_NOT, TOK_AND, TOK_OPEN,    TOK_CLOSE, TOK_TRUE,
        TOK_ELSE, TOK_ASSIGN, TOK_IF, TOK_EOS, TOK_XOR, TOK_NOR, EXEC_MARKER, EXEC_END,  0x80};
    Random random(0x5EEDull);
    BufferMaker maker(random);
    unsigned mutated_well_formed = 0;
    for (unsigned round = 0; round < 200; ++round) {
        auto work = maker.buffer(1 + random.below(4));
        unsigned at = 1 + random.below(work->exec_index);  // EXEC_END included
        work->exec_buffer[at] = replacements[random.below(sizeof replacements)];
        std::string context = "round " + std::to_string(round) + " at " + std::to_string(at);
        Outcome chosen = fill_image(*work, 2048, Path::AUTOMATIC);
        expect_same(fill_image(*work, 2048, Path::PER_ADDRESS), chosen, context);
        bool well_formed = exec_buffer_well_formed(*work);
        EXPECT_EQ(chosen.path, well_formed ? ImagePath::WIDE : ImagePath::WALK) << context;
        mutated_well_formed += well_formed ? 1 : 0;
    }
    // Both ways were taken.
    EXPECT_GT(mutated_well_formed, 0u);
    EXPECT_LT(mutated_well_formed, 200u);
}

// --chip runs: inputs up to A19 (those above the part read 0), and on a
// 16-bit part O8..O15 in the high byte of each word. Random buffers of the
// run's numbers give the walk's image; with a byte replaced, by numbers at
// the run's limits among others, they end as the walk.
TEST(WideEvaluation, ChipRunsGiveTheWalksImage) {
    const std::uint8_t replacements[] = {15, 19, 20, TOK_NOT, TOK_CLOSE, TOK_EOS, 0x80};
    Random random(0xC41B5ull);
    for (const char* name : {"28C16", "27C512", "27C1024"}) {
        const ChipPart& part = *find_chip(name);
        BufferMaker maker(random, CHIP_MAX_INPUT, part.width == 16 ? WIDE_MAX_OUTPUT : MAX_NUMBER);
        for (unsigned round = 0; round < 4; ++round) {
            auto work = maker.buffer(1 + random.below(8), &part);
            std::string context = std::string(name) + " round " + std::to_string(round);
            expect_paths_agree(*work, part.bytes, context);
            unsigned at = 1 + random.below(work->exec_index);
            work->chip_buffer[at] = replacements[random.below(sizeof replacements)];
            Outcome chosen = fill_image(*work, part.bytes, Path::AUTOMATIC);
            expect_same(fill_image(*work, part.bytes, Path::PER_ADDRESS), chosen,
                        context + " mutated at " + std::to_string(at));
        }
    }
}

// The statements of buffer (from index 1 up to exec_index) for the outputs
// of one chip of several, each renumbered to its line on that chip: the
// buffer of a run of that chip alone.
std::vector<std::uint8_t> chip_statements(const WorkArea& work, unsigned chip, unsigned lines) {
    std::vector<std::uint8_t> kept;
    const std::uint8_t* tokens = work.chip_buffer;
    for (std::uint32_t at = 1; at < work.exec_index;) {
        std::uint32_t end = at;
        while (tokens[end] != TOK_EOS) ++end;
        const unsigned output = static_cast<unsigned>(head_output(tokens[at]));
        if (output / lines == chip) {
            kept.push_back(static_cast<std::uint8_t>(output % lines));
            kept.insert(kept.end(), tokens + at + 1, tokens + end + 1);
        }
        at = end + 1;
    }
    return kept;
}

// Several chips of one part: random buffers over the outputs of every chip
// (heads above O31 as 0x80 + n) give the walk's image, each chip's slice
// that of its own statements in a run of that chip alone; the guard stands
// behind the last chip. A program of one chip too deep for the wide
// evaluation sends every chip to the walk, with the same images.
TEST(WideEvaluation, EachOfSeveralChipsIsTheImageOfItsOwnStatements) {
    Random random(0x5EC0Du);
    const struct {
        const char* part;
        unsigned count;
    } runs[] = {{"28C16", 2}, {"2732", 3}, {"27C512", 4}, {"27C1024", 4}, {"27C256", 4}};
    for (const auto& r : runs) {
        const ChipPart& part = *find_chip(r.part);
        const unsigned lines = part.width;
        BufferMaker maker(random, CHIP_MAX_INPUT, static_cast<std::uint8_t>(lines * r.count - 1u));
        for (unsigned round = 0; round < 2; ++round) {
            auto work = maker.buffer(4 + random.below(12), &part, r.count);
            const std::string context = std::to_string(r.count) + " x " + r.part;
            const std::uint32_t size = part.bytes * r.count;
            expect_paths_agree(*work, size, context);
            const Outcome whole = fill_image(*work, size, Path::AUTOMATIC);
            ASSERT_EQ(whole.image[size], IMAGE_GUARD) << context;
            for (unsigned chip = 0; chip < r.count; ++chip) {
                auto alone = hand_built(chip_statements(*work, chip, lines), part.bytes, &part);
                const Outcome own = fill_image(*alone, part.bytes, Path::AUTOMATIC);
                const std::vector<std::uint8_t> slice(
                    whole.image.begin() + std::ptrdiff_t{chip} * part.bytes,
                    whole.image.begin() + std::ptrdiff_t{chip + 1} * part.bytes);
                ASSERT_TRUE(slice ==
                            std::vector<std::uint8_t>(own.image.begin(), own.image.end() - 1))
                    << context << ", chip " << chip;
            }
        }
    }
    // The last chip's one statement nested too deep for the wide evaluation.
    const ChipPart& part = *find_chip("28C16");
    std::vector<std::uint8_t> tokens = {0, TOK_ASSIGN, 1, TOK_EOS, 9, TOK_ASSIGN};
    for (unsigned i = 0; i < 749; ++i)
        tokens.insert(tokens.end(), {0, TOK_IF, 1, TOK_ELSE, TOK_OPEN});
    tokens.push_back(2);
    tokens.insert(tokens.end(), 749, TOK_CLOSE);
    tokens.push_back(TOK_EOS);
    auto deep = hand_built(tokens, part.bytes, &part);
    deep->chip_count = 2;
    const Outcome chosen = fill_image(*deep, 2 * part.bytes, Path::AUTOMATIC);
    EXPECT_EQ(chosen.path, ImagePath::WALK);
    for (unsigned a = 0; a < part.bytes; ++a) {
        const unsigned o9 =
            work_areas::bit(a, 0) != 0 ? work_areas::bit(a, 1) : work_areas::bit(a, 2);
        ASSERT_EQ(chosen.image[a], work_areas::bit(a, 1) != 0 ? ERASED : ERASED ^ 1u) << a;
        ASSERT_EQ(chosen.image[part.bytes + a], o9 != 0 ? ERASED : ERASED ^ 2u) << a;
    }
}

// The evaluation's stack is sized by the nesting, not by the tokens: a
// hand-built --chip buffer nested deeper than any translation can be,
// O0 = A0 ? A1 : (A0 ? A1 : ( ... inner ...)), holds two values at each
// level and the inner ones at the bottom. At POSTFIX_DEEPEST values it
// still compiles and goes the wide way; one more and the program is
// refused, and the walk gives the image. Either way the image is the one of
// A0 ? A1 : inner.
TEST(WideEvaluation, StackDeeperThanTheLimitTakesTheWalk) {
    const struct {
        unsigned levels;
        std::vector<std::uint8_t> inner;
        unsigned deepest;  // values on the stack at once
    } cases[] = {
        {748, {2}, 1497},
        {748, {2, TOK_AND, 3}, 1498},
        {749, {2}, 1499},
    };
    const ChipPart& part = *find_chip("28C16");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deepest);
        std::vector<std::uint8_t> tokens = {0, TOK_ASSIGN};
        for (unsigned i = 0; i < c.levels; ++i) {
            tokens.insert(tokens.end(), {0, TOK_IF, 1, TOK_ELSE, TOK_OPEN});
        }
        tokens.insert(tokens.end(), c.inner.begin(), c.inner.end());
        tokens.insert(tokens.end(), c.levels, TOK_CLOSE);
        tokens.push_back(TOK_EOS);
        auto work = hand_built(tokens, part.bytes, &part);
        const bool fits = c.deepest <= POSTFIX_DEEPEST;
        EXPECT_EQ(compile_postfix(*work, *std::make_unique<PostfixProgram>()), fits);
        EXPECT_EQ(exec_buffer_well_formed(*work), fits);
        Outcome chosen = fill_image(*work, part.bytes, Path::AUTOMATIC);
        EXPECT_EQ(chosen.path, fits ? ImagePath::WIDE : ImagePath::WALK);
        EXPECT_TRUE(chosen.returned);
        EXPECT_EQ(chosen.messages, "");
        const bool and_inner = c.inner.size() > 1;
        for (unsigned a = 0; a < part.bytes; ++a) {
            unsigned inner =
                and_inner ? (work_areas::bit(a, 2) & work_areas::bit(a, 3)) : work_areas::bit(a, 2);
            unsigned value = work_areas::bit(a, 0) != 0 ? work_areas::bit(a, 1) : inner;
            ASSERT_EQ(chosen.image[a], value != 0 ? ERASED : ERASED ^ 1u) << "address " << a;
        }
    }
}

}  // namespace
