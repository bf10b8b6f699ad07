// The ROM image of a translated buffer: compute_rom_image's checks of the
// walk and the guard, on buffers built by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "evaluate.h"
#include "support/expected_messages.h"
#include "support/memory_streams.h"
#include "support/work_areas.h"
#include "tokens.h"
#include "workarea.h"

namespace {

using expected::EXEC_READ_ERROR;
using streams::StringSink;
using work_areas::bit;
using work_areas::image_is;
const std::string& ERROR_3 = expected::software_error(3);
const std::string& ERROR_4 = expected::software_error(4);

// The image starts as a pattern, so that a byte the run never sets shows.
std::unique_ptr<WorkArea> hand_built(const std::vector<std::uint8_t>& tokens, std::uint32_t size) {
    auto work = work_areas::hand_built(tokens, size);
    std::memset(work->rom_image, 0x55, sizeof work->rom_image);
    return work;
}

TEST(RomImage, TwoOperandThenPartEndsTheLoopAfterAddressZero) {
    auto work = hand_built(
        {1, TOK_ASSIGN, 1, TOK_IF, TOK_OPEN, 2, TOK_CLOSE, TOK_AND, 3, TOK_ELSE, 4, TOK_EOS}, 2048);
    StringSink err;
    EXPECT_FALSE(compute_rom_image(*work, err));
    // One code 4: no address after 0 was evaluated.
    EXPECT_EQ(err.text, ERROR_4 + EXEC_READ_ERROR);
    EXPECT_EQ(work->exec_index, 10);  // on the TOK_ELSE taken for TOK_ASSIGN
    for (std::int16_t level : work->input_values) EXPECT_EQ(level, 0);
    EXPECT_TRUE(image_is(*work, [](unsigned) { return std::uint8_t{0xFF}; }));
    EXPECT_EQ(work->rom_image[2048], IMAGE_GUARD);
}

TEST(RomImage, AddressWhoseCheckFailsKeepsItsWalk) {
    auto work = hand_built({1, TOK_ASSIGN, TOK_FALSE, TOK_EOS}, 2048);
    work->exec_buffer[0] = 0;
    StringSink err;
    EXPECT_FALSE(compute_rom_image(*work, err));
    EXPECT_EQ(err.text, EXEC_READ_ERROR);
    EXPECT_TRUE(image_is(*work, [](unsigned a) { return std::uint8_t(a == 0 ? 0xFD : 0xFF); }));
}

TEST(RomImage, EvaluatorErrorKeepsTheBitAndTheWalkGoesOn) {
    auto work = hand_built(
        {1, TOK_ASSIGN, TOK_NOT, TOK_TRUE, TOK_EOS, 2, TOK_ASSIGN, TOK_FALSE, TOK_EOS}, 2048);
    StringSink err;
    EXPECT_TRUE(compute_rom_image(*work, err));
    std::string every_address;
    for (unsigned a = 0; a < 2048; ++a) every_address += ERROR_3;
    EXPECT_EQ(err.text, every_address);
    EXPECT_TRUE(image_is(*work, [](unsigned) { return std::uint8_t{0xFB}; }));
}

TEST(RomImage, OutputsWithoutADataBitChangeNothing) {
    auto work =
        hand_built({8,    TOK_ASSIGN, TOK_FALSE, TOK_EOS, 14,   TOK_ASSIGN, TOK_FALSE, TOK_EOS,
                    0x20, TOK_ASSIGN, TOK_FALSE, TOK_EOS, 0xFE, TOK_ASSIGN, TOK_FALSE, TOK_EOS,
                    7,    TOK_ASSIGN, TOK_FALSE, TOK_EOS},
                   2048);
    StringSink err;
    EXPECT_TRUE(compute_rom_image(*work, err));
    EXPECT_EQ(err.text, "");
    EXPECT_TRUE(image_is(*work, [](unsigned) { return std::uint8_t{0x7F}; }));
}

TEST(RomImage, InputsFollowTheAddressBits) {
    // O0 = A0 ^ A10, O5 = A5 & !A10 on a 2716, O6 = A11 | A14 (always 0
    // there, as the 2716 has no such address lines).
    auto work = hand_built({0, TOK_ASSIGN, 0, TOK_XOR, 10, TOK_EOS, 5, TOK_ASSIGN, 5, TOK_AND,
                            TOK_NOT, 10, TOK_EOS, 6, TOK_ASSIGN, 11, TOK_OR, 14, TOK_EOS},
                           2048);
    StringSink err;
    EXPECT_TRUE(compute_rom_image(*work, err));
    EXPECT_TRUE(image_is(*work, [](unsigned a) {
        unsigned byte = 0xFF & ~(1u << 6);
        if ((bit(a, 0) ^ bit(a, 10)) == 0) byte &= ~1u;
        if ((bit(a, 5) & !bit(a, 10)) == 0) byte &= ~(1u << 5);
        return static_cast<std::uint8_t>(byte);
    }));
}

// The buffer the checker accepts is evaluated the wide way, any other by the
// walk: a buffer the checker refuses never takes the wide path.
TEST(RomImage, TheCheckerChoosesTheEvaluation) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> tokens;  // from index 1, EXEC_END added
        std::uint32_t size;
        int moved;  // exec_index moved by this many places
        ImagePath path;
    } cases[] = {
        {"well formed", {1, TOK_ASSIGN, 1, TOK_XOR, 2, TOK_EOS}, 2048, 0, ImagePath::WIDE},
        {"no statements", {}, 32768, 0, ImagePath::WIDE},
        {"no TOK_ELSE", {1, TOK_ASSIGN, 1, TOK_IF, 2, TOK_EOS}, 2048, 0, ImagePath::WALK},
        {"EXEC_END before exec_index", {1, TOK_ASSIGN, 1, TOK_EOS}, 2048, 1, ImagePath::WALK},
        {"EXEC_END behind exec_index", {1, TOK_ASSIGN, 1, TOK_EOS}, 2048, -1, ImagePath::WALK},
        // The wide evaluation takes 512 addresses at a time; no chip has
        // such a size, but the walk still fills it.
        {"a size the wide evaluation does not take",
         {1, TOK_ASSIGN, 1, TOK_EOS},
         1000,
         0,
         ImagePath::WALK},
        {"a size beyond the image",
         {1, TOK_ASSIGN, 1, TOK_EOS},
         ROM_CAPACITY + 1,
         0,
         ImagePath::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto work = hand_built(c.tokens, c.size);
        work->exec_index = static_cast<std::uint16_t>(work->exec_index + c.moved);
        bool accepted = exec_buffer_well_formed(*work);
        StringSink err;
        ImagePath path = ImagePath::WIDE;
        compute_rom_image(*work, err, &path);
        EXPECT_EQ(path, c.path);
        if (!accepted) {
            EXPECT_NE(path, ImagePath::WIDE) << "a buffer the checker refuses took the wide path";
        }
    }
}

}  // namespace
