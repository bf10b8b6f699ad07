// The token format's reader discipline and the one grammar walker: that it
// checks a buffer, and that its two emitters, the postfix program and the
// tool's grouping as trees, read every buffer alike.
#include "tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chips.h"
#include "evaluate.h"
#include "support/random.h"
#include "support/random_buffers.h"
#include "support/token_words.h"
#include "support/work_areas.h"
#include "usual_reading.h"
#include "workarea.h"

namespace {

using token_words::Bytes;
using token_words::tokens;
using work_areas::hand_built;

// The reader stops at the last index of the run's store: the classic
// exec_buffer's 1496, whatever its guard holds, or a --chip run's 65536.
TEST(TakeToken, StopsAtTheLastIndex) {
    for (const char* part : {static_cast<const char*>(nullptr), "2716", "27C1024"}) {
        SCOPED_TRACE(part != nullptr ? part : "classic");
        auto work = hand_built({}, 8192, part != nullptr ? find_chip(part) : nullptr);
        const TokenStore store = token_store(*work);
        EXPECT_EQ(store.tokens, part != nullptr ? work->chip_buffer : work->exec_buffer);
        EXPECT_EQ(store.last_index, part != nullptr ? CHIP_LAST_INDEX : EXEC_LAST_INDEX);
        store.tokens[store.last_index] = TOK_TRUE;
        work->exec_guard[0] = TOK_FALSE;
        work->exec_index = store.last_index - 1;
        EXPECT_EQ(take_token(*work), TOK_TRUE);
        EXPECT_EQ(work->exec_index, store.last_index);
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(take_token(*work), EXEC_END);
            EXPECT_EQ(work->exec_index, store.last_index + 1);
        }
    }
}

TEST(WellFormed, RefusesMalformedBuffers) {
    const struct {
        const char* buffer;  // from index 0; exec_index is its last index
        bool well_formed;
        int moved = 0;  // exec_index moved by this many places
    } cases[] = {
        {"MARKER END", true},
        {"MARKER 1 ASSIGN 1 EOS END", true},
        {"MARKER 14 ASSIGN NOT OPEN 1 IF 2 ELSE TRUE CLOSE XNOR NOT 3 EOS 0 ASSIGN FALSE EOS END",
         true},
        {"0 END", false},
        {"MARKER 1 ASSIGN 1 EOS", false},
        {"MARKER 1 ASSIGN 1 END", false},
        {"MARKER 1 1 EOS END", false},
        {"MARKER 15 ASSIGN 1 EOS END", false},
        {"MARKER 1 ASSIGN 15 EOS END", false},
        {"MARKER 1 ASSIGN EOS END", false},
        {"MARKER 1 ASSIGN 1 AND EOS END", false},
        {"MARKER 1 ASSIGN 1 2 EOS END", false},
        {"MARKER 1 ASSIGN NOT TRUE EOS END", false},
        {"MARKER 1 ASSIGN NOT NOT 1 EOS END", false},
        {"MARKER 1 ASSIGN OPEN 1 EOS END", false},
        {"MARKER 1 ASSIGN 1 CLOSE EOS END", false},
        {"MARKER 1 ASSIGN 1 IF 2 EOS END", false},
        {"MARKER 1 ASSIGN 1 IF 2 AND 3 ELSE 4 EOS END", false},
        {"MARKER 1 ASSIGN 1 IF OPEN 2 CLOSE AND 3 ELSE 4 EOS END", false},
        {"MARKER 1 ASSIGN 1 ELSE 2 EOS END", false},
        {"MARKER 1 ASSIGN 1 EOS MARKER END", false},
        // EXEC_END elsewhere than where translation left exec_index.
        {"MARKER END", false, 1},
        {"MARKER 1 ASSIGN 1 EOS END", false, 1},
        {"MARKER 1 ASSIGN 1 EOS END", false, -1},
        {"MARKER 1 ASSIGN 1 EOS END 2 ASSIGN 2 EOS END", false},
        // What lies behind the END at exec_index is never read.
        {"MARKER 1 ASSIGN 1 EOS END 2 ASSIGN 2 EOS END", true, -5},
        {"MARKER 1 ASSIGN 1 EOS END OPEN", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        auto work = std::make_unique<WorkArea>();
        Bytes bytes = tokens(c.buffer);
        std::copy(bytes.begin(), bytes.end(), work->exec_buffer);
        work->exec_index = static_cast<std::uint32_t>(static_cast<int>(bytes.size()) - 1 + c.moved);
        EXPECT_EQ(exec_buffer_well_formed(*work), c.well_formed)
            << "exec_index " << work->exec_index;
    }
}

// A buffer without EXEC_END, its last statement running up to index 1496.
// The guard bytes behind it are set to complete that statement and end the
// buffer where exec_index points, so a walker that read one, two or three
// bytes beyond index 1496 would take the buffer for well formed.
// The numbers a buffer may hold are the run's: A0..A14 and O0..O14 in a
// classic run, A0..A19 in a --chip run, O15 too on a 16-bit part. A
// statement for an output that is no data line is walked and left out of
// the program.
TEST(WellFormed, NumbersAreTheRunsChips) {
    struct Case {
        const char* buffer;
        bool classic, bytewide_chip, wide_chip;  // well formed in each run
        std::uint32_t bytewide_operations;       // of the bytewide part's program
        std::uint32_t wide_operations;           // of the 16-bit part's
    } cases[] = {
        {"MARKER 1 ASSIGN 14 EOS END", true, true, true, 2, 2},
        {"MARKER 1 ASSIGN 15 EOS END", false, true, true, 2, 2},
        {"MARKER 1 ASSIGN NOT 19 EOS END", false, true, true, 2, 2},
        {"MARKER 1 ASSIGN 20 EOS END", false, false, false, 0, 0},
        {"MARKER 1 ASSIGN NOT 20 EOS END", false, false, false, 0, 0},
        {"MARKER 14 ASSIGN 1 EOS END", true, true, true, 0, 2},
        {"MARKER 15 ASSIGN 1 EOS END", false, false, true, 0, 2},
        {"MARKER 16 ASSIGN 1 EOS END", false, false, false, 0, 0},
        {"MARKER 8 ASSIGN 1 AND 19 EOS END", false, true, true, 0, 4},
    };
    const ChipPart* bytewide = find_chip("27C512");
    const ChipPart* wide = find_chip("27C1024");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer);
        Bytes bytes = tokens(c.buffer);
        const Bytes statements(bytes.begin() + 1, bytes.end() - 1);
        EXPECT_EQ(exec_buffer_well_formed(*hand_built(statements)), c.classic);
        auto program = std::make_unique<PostfixProgram>();
        auto work = hand_built(statements, 8192, bytewide);
        EXPECT_EQ(compile_postfix(*work, *program), c.bytewide_chip);
        if (c.bytewide_chip) {
            EXPECT_EQ(program->length, c.bytewide_operations);
        }
        choose_chip(*work, *wide);  // the same store
        EXPECT_EQ(compile_postfix(*work, *program), c.wide_chip);
        EXPECT_EQ(exec_buffer_well_formed(*work), c.wide_chip);
        if (c.wide_chip) {
            EXPECT_EQ(program->length, c.wide_operations);
        }
    }
}

TEST(WellFormed, EndsAtTheLastIndex) {
    const struct {
        const char* what;
        const char* head;  // from index 3, before the " AND 1" pairs
        const char* tail;  // after them, ending at index 1496
        std::uint8_t behind[EXEC_GUARD_SIZE];
        std::uint32_t exec_index;
    } cases[] = {
        {"the guard as translation leaves it", "1", "AND", {0x05, 0x0A, 0x5C}, EXEC_LAST_INDEX + 1},
        {"one byte behind ends the buffer",
         "1",
         "EOS",
         {EXEC_END, 0x0A, 0x5C},
         EXEC_LAST_INDEX + 1},
        {"two bytes behind end the statement and the buffer",
         "NOT 1",
         "",
         {TOK_EOS, EXEC_END, 0x5C},
         EXEC_LAST_INDEX + 2},
        {"three bytes behind give the last operand, the statement's end and the buffer's",
         "1",
         "AND",
         {1, TOK_EOS, EXEC_END},
         EXEC_LAST_INDEX + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes head = tokens(std::string("MARKER 1 ASSIGN ") + c.head);
        Bytes tail = tokens(c.tail);
        std::size_t pairs = (EXEC_BUFFER_SIZE - head.size() - tail.size()) / 2;
        ASSERT_EQ(head.size() + 2 * pairs + tail.size(), EXEC_BUFFER_SIZE);
        auto work = std::make_unique<WorkArea>();
        std::copy(head.begin(), head.end(), work->exec_buffer);
        for (std::size_t i = 0; i < pairs; ++i) {
            work->exec_buffer[head.size() + 2 * i] = TOK_AND;
            work->exec_buffer[head.size() + 2 * i + 1] = 1;
        }
        std::copy(tail.begin(), tail.end(), work->exec_buffer + EXEC_BUFFER_SIZE - tail.size());
        std::memcpy(work->exec_guard, c.behind, EXEC_GUARD_SIZE);
        work->exec_index = c.exec_index;
        EXPECT_FALSE(exec_buffer_well_formed(*work));
    }
}

// ---- The two emitters --------------------------------------------------------------

constexpr unsigned CHIP = 32768;
constexpr unsigned WORDS = CHIP / 64;

// Bit i of input_word(k, w): input k at address 64w + i, bit by bit.
std::uint64_t input_word(unsigned k, unsigned w) {
    std::uint64_t word = 0;
    for (unsigned i = 0; i < 64; ++i) word |= std::uint64_t{((64 * w + i) >> k) & 1u} << i;
    return word;
}

// The tree's value at the 64 addresses of word w, node by node.
std::uint64_t tree_value(const ExprTree& tree, std::uint16_t index, unsigned w) {
    const ExprNode& n = tree.node[index];
    auto child = [&](unsigned c) { return tree_value(tree, n.child[c], w); };
    switch (n.kind) {
    case NodeKind::INPUT: return input_word(n.value, w);
    case NodeKind::CONSTANT: return n.value != 0 ? ~0ull : 0;
    case NodeKind::NOT: return ~child(0);
    case NodeKind::SELECT: return (child(0) & child(1)) | (~child(0) & child(2));
    case NodeKind::BINARY:
        switch (n.value) {
        case OP_AND: return child(0) & child(1);
        case OP_NAND: return ~(child(0) & child(1));
        case OP_XOR: return child(0) ^ child(1);
        case OP_XNOR: return ~(child(0) ^ child(1));
        case OP_OR: return child(0) | child(1);
        case OP_NOR: return ~(child(0) | child(1));
        }
    }
    ADD_FAILURE() << "node " << index << " of no kind";
    return 0;
}

// Random well-formed buffers, several statements for one output and
// outputs 8 to 14 among them: the statements' trees, evaluated node by
// node, give at every address of a 27256 the image of compile_postfix's
// program.
TEST(GrammarWalker, PostfixProgramAndTreesAgree) {
    random_cases::Random random(0x7EE5A11CEull);
    random_buffers::BufferMaker maker(random);
    auto program = std::make_unique<PostfixProgram>();
    auto tree = std::make_unique<ExprTree>();
    unsigned compared = 0;
    for (unsigned round = 0; round < 60; ++round) {
        auto work = maker.buffer(round % 20 == 0 ? 200 : 1 + random.below(5));
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(compile_postfix(*work, *program));
        std::vector<std::uint8_t> image(CHIP, ERASED);
        for (unsigned first = 0; first < CHIP; first += BLOCK_ADDRESSES) {
            evaluate_wide(*program, first, image.data() + first);
        }

        std::vector<std::uint8_t> expected(CHIP, ERASED);
        std::uint32_t position = 0;
        bool fitted = true;
        while (fitted && position + 1u < work->exec_index) {
            std::uint8_t output = 0xFF;
            fitted = read_tool_grouping(*work, position, output, *tree);
            // Only a tree larger than any line can give does not fit.
            if (!fitted) {
                ASSERT_GT(position, 200u);
            }
            if (!fitted || output_bit(output) == 0) continue;
            for (unsigned w = 0; w < WORDS; ++w) {
                std::uint64_t flips = ~tree_value(*tree, tree->root, w);
                for (unsigned i = 0; i < 64; ++i) {
                    if ((flips >> i) & 1u) expected[64 * w + i] ^= output_bit(output);
                }
            }
        }
        if (!fitted) continue;
        ++compared;
        EXPECT_EQ(work->exec_buffer[position + 1], EXEC_END);
        for (unsigned a = 0; a < CHIP; ++a) ASSERT_EQ(image[a], expected[a]) << "address " << a;
    }
    EXPECT_GT(compared, 50u);
}

// Each statement read alone, from the token before it, ends on its EOS;
// a statement that breaks the grammar, or is cut off by index 1496, is no
// tree.
TEST(GrammarWalker, ReadsOneStatementAtATime) {
    auto work = hand_built(tokens("3 ASSIGN 1 OR OPEN 2 AND 3 CLOSE EOS 9 ASSIGN NOT 4 EOS"));
    std::uint32_t position = 0;
    std::uint8_t output = 0;
    auto tree = std::make_unique<ExprTree>();
    ASSERT_TRUE(read_tool_grouping(*work, position, output, *tree));
    EXPECT_EQ(output, 3u);
    EXPECT_EQ(position, 10u);
    char text[RENDER_SIZE];
    render_tree(*tree, text, sizeof text);
    EXPECT_STREQ(text, "A1 | (A2 & A3)");
    ASSERT_TRUE(read_tool_grouping(*work, position, output, *tree));
    EXPECT_EQ(output, 9u);
    EXPECT_EQ(position, 15u);
    render_tree(*tree, text, sizeof text);
    EXPECT_STREQ(text, "!A4");

    for (const char* broken : {"3 ASSIGN 1 OR EOS", "3 1 EOS", "ASSIGN 1 EOS", "3 ASSIGN 1 2 EOS",
                               "3 ASSIGN NOT TRUE EOS", "3 ASSIGN 1 IF 2 EOS"}) {
        auto bad = hand_built(tokens(broken));
        position = 0;
        EXPECT_FALSE(read_tool_grouping(*bad, position, output, *tree)) << broken;
        EXPECT_EQ(tree->root, NO_NODE) << broken;
    }
    // The statement runs up to index 1496 without its EOS.
    auto cut = hand_built({});
    cut->exec_buffer[1] = 1;
    cut->exec_buffer[2] = TOK_ASSIGN;
    for (std::uint32_t i = 3; i <= EXEC_LAST_INDEX; ++i) cut->exec_buffer[i] = TOK_NOT;
    cut->exec_buffer[EXEC_LAST_INDEX] = 1;
    cut->exec_guard[0] = TOK_EOS;
    position = 0;
    EXPECT_FALSE(read_tool_grouping(*cut, position, output, *tree));
}

}  // namespace
