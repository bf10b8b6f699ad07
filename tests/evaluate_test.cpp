// The evaluate module's per-address walk of the tokens: each token's value
// at each address, truth tables, and corrupt buffers that must end in a
// software error, never in a read beyond the buffer.
#include "evaluate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "support/expected_messages.h"
#include "support/memory_streams.h"
#include "tokens.h"
#include "workarea.h"

namespace {

using streams::StringSink;

using Tokens = std::vector<std::uint8_t>;

// Where the expression starts: index 0 holds the marker, 1 the output
// number, 2 TOK_ASSIGN, on which the run sequence leaves exec_index.
constexpr std::uint16_t ASSIGN_INDEX = 2;
constexpr std::uint16_t FIRST_TOKEN = 3;

const std::string& ERROR_2 = expected::software_error(2);
const std::string& ERROR_3 = expected::software_error(3);
const std::string& ERROR_4 = expected::software_error(4);
const std::string& ERROR_5 = expected::software_error(5);

constexpr std::uint8_t JUNK = 0x80;  // starts no operand and is no tail

// A fresh work area holding one statement for output 1. Every byte behind
// the given tokens is EXEC_END, so a reader that runs past them stops there.
std::unique_ptr<WorkArea> statement(const Tokens& tokens, unsigned inputs) {
    auto work = std::make_unique<WorkArea>();
    std::memset(work->exec_buffer, EXEC_END, sizeof work->exec_buffer);
    std::memcpy(work->exec_guard, EXEC_GUARD, EXEC_GUARD_SIZE);
    work->exec_buffer[0] = EXEC_MARKER;
    work->exec_buffer[1] = 1;
    work->exec_buffer[ASSIGN_INDEX] = TOK_ASSIGN;
    if (!tokens.empty()) std::memcpy(work->exec_buffer + FIRST_TOKEN, tokens.data(), tokens.size());
    work->exec_index = ASSIGN_INDEX;
    for (unsigned k = 0; k < INPUT_COUNT; ++k) {
        work->input_values[k] = static_cast<std::int16_t>((inputs >> k) & 1u);
    }
    return work;
}

unsigned levels(std::initializer_list<unsigned> high_inputs) {
    unsigned mask = 0;
    for (unsigned k : high_inputs) mask |= 1u << k;
    return mask;
}

struct Case {
    const char* what;
    Tokens tokens;
    unsigned inputs;  // bit k is the level of A_k
    std::int16_t value;
    std::string err;
    int last;  // index in tokens of the last token taken; -1: the last one
};

void check(const Case& c) {
    auto work = statement(c.tokens, c.inputs);
    StringSink err;
    std::int16_t value = evaluate_expression(*work, err);
    int last = c.last >= 0 ? c.last : static_cast<int>(c.tokens.size()) - 1;
    EXPECT_EQ(value, c.value) << c.what;
    EXPECT_EQ(err.text, c.err) << c.what;
    EXPECT_EQ(work->exec_index, FIRST_TOKEN + last) << c.what;
}

TEST(Evaluator, TableOfCases) {
    const Case cases[] = {
        // Order and grouping.
        {"no precedence: (A1|A2)&A3", {1, TOK_OR, 2, TOK_AND, 3, TOK_EOS}, levels({1}), 0, "", -1},
        {"conditionals chain to the left",
         {1, TOK_IF, 2, TOK_ELSE, 3, TOK_IF, 4, TOK_ELSE, 5, TOK_EOS},
         levels({1, 2, 5}),
         0,
         "",
         -1},
        {"a group's value",
         {TOK_OPEN, 1, TOK_OR, 2, TOK_CLOSE, TOK_AND, 3, TOK_EOS},
         levels({2, 3}),
         1,
         "",
         -1},
        {"negated group",
         {TOK_NOT, TOK_OPEN, 1, TOK_AND, 2, TOK_CLOSE, TOK_EOS},
         levels({1}),
         1,
         "",
         -1},
        {"negated input", {TOK_NOT, 14, TOK_EOS}, levels({14}), 0, "", -1},
        {"input 14", {14, TOK_EOS}, levels({14}), 1, "", -1},
        {"input 0", {0, TOK_EOS}, levels({1, 2, 3}), 0, "", -1},
        {"constants", {TOK_TRUE, TOK_AND, TOK_FALSE, TOK_EOS}, 0, 0, "", -1},
        {"nested groups",
         {TOK_OPEN, TOK_OPEN, TOK_OPEN, 7, TOK_CLOSE, TOK_CLOSE, TOK_CLOSE, TOK_EOS},
         levels({7}),
         1,
         "",
         -1},

        // Terminators: each ends the expression and is the last token taken.
        {"ends at EXEC_END", {TOK_TRUE, EXEC_END}, 0, 1, "", -1},
        {"ends at TOK_CLOSE", {TOK_TRUE, TOK_CLOSE, TOK_EOS}, 0, 1, "", 1},

        // Right operands that are stepped over, not evaluated: the junk
        // inside would give software errors if it were.
        {"AND 0 skips a negated group",
         {TOK_FALSE, TOK_AND, TOK_NOT, TOK_OPEN, 2, TOK_AND, TOK_OPEN, 3, TOK_XOR, 4, TOK_CLOSE,
          TOK_CLOSE, TOK_EOS},
         levels({2, 3}),
         0,
         "",
         -1},
        {"AND 0 skips a group of junk",
         {TOK_FALSE, TOK_AND, TOK_OPEN, JUNK, TOK_NOT, TOK_TRUE, TOK_IF, 0x0F, TOK_CLOSE, TOK_EOS},
         0,
         0,
         "",
         -1},
        {"AND 0 skips a conditional group",
         {TOK_FALSE, TOK_AND, TOK_OPEN, 1, TOK_IF, 2, TOK_ELSE, 3, TOK_CLOSE, TOK_EOS},
         levels({1, 2}),
         0,
         "",
         -1},
        {"AND 0 skips a negated junk byte",
         {TOK_FALSE, TOK_AND, TOK_NOT, JUNK, TOK_EOS},
         0,
         0,
         "",
         -1},
        {"AND 0 skips a single junk byte", {TOK_FALSE, TOK_AND, JUNK, TOK_EOS}, 0, 0, "", -1},
        {"NAND 0 skips and gives 1",
         {TOK_FALSE, TOK_NAND, TOK_OPEN, JUNK, TOK_CLOSE, TOK_EOS},
         0,
         1,
         "",
         -1},
        {"OR 1 skips and keeps 1",
         {TOK_TRUE, TOK_OR, TOK_OPEN, JUNK, TOK_CLOSE, TOK_EOS},
         0,
         1,
         "",
         -1},
        {"NOR 1 skips and gives 0",
         {TOK_TRUE, TOK_NOR, TOK_NOT, TOK_OPEN, JUNK, TOK_CLOSE, TOK_EOS},
         0,
         0,
         "",
         -1},
        {"IF 0 skips the then part",
         {TOK_FALSE, TOK_IF, TOK_OPEN, JUNK, TOK_CLOSE, TOK_ELSE, 4, TOK_EOS},
         levels({4}),
         1,
         "",
         -1},
        {"IF 1 skips the else part",
         {TOK_TRUE, TOK_IF, 4, TOK_ELSE, TOK_OPEN, JUNK, TOK_OPEN, TOK_CLOSE, TOK_CLOSE, TOK_EOS},
         levels({4}),
         1,
         "",
         -1},
        {"XOR always evaluates", {TOK_FALSE, TOK_XOR, JUNK, TOK_EOS}, 0, -1, ERROR_2, -1},
        {"XNOR always evaluates", {TOK_TRUE, TOK_XNOR, JUNK, TOK_EOS}, 0, 0, ERROR_2, -1},

        // Code 2: no operand starts here; the operand counts as -1 and the
        // expression goes on.
        {"code 2 keeps V = 1 under AND", {TOK_TRUE, TOK_AND, JUNK, TOK_EOS}, 0, 1, ERROR_2, -1},
        {"code 2 for 0x0F, no input 15", {TOK_TRUE, TOK_AND, 0x0F, TOK_EOS}, 0, 1, ERROR_2, -1},
        {"code 2 for TOK_CLOSE as operand",
         {TOK_CLOSE, TOK_OR, TOK_TRUE, TOK_EOS},
         0,
         -1,
         ERROR_2,
         -1},
        {"code 2 for EXEC_END as operand", {EXEC_END}, 0, -1, ERROR_2, 1},
        {"code 2 for a byte from 0x80 up", {TOK_FALSE, TOK_OR, 0xFE, TOK_EOS}, 0, -1, ERROR_2, -1},
        {"code 2 for TOK_ASSIGN", {TOK_ASSIGN, TOK_EOS}, 0, -1, ERROR_2, -1},

        // Code 3: TOK_NOT before neither an input nor TOK_OPEN.
        {"code 3 for NOT TRUE", {TOK_NOT, TOK_TRUE, TOK_EOS}, 0, -1, ERROR_3, -1},
        {"code 3 for NOT 0x0F", {TOK_NOT, 0x0F, TOK_EOS}, 0, -1, ERROR_3, -1},
        {"code 3 then an unexpected token", {TOK_NOT, TOK_NOT, 1, TOK_EOS}, 0, -1, ERROR_3, 2},

        // Code 4: the then part is not followed by TOK_ELSE; -1 at once.
        {"code 4 after an evaluated then part",
         {1, TOK_IF, 2, TOK_AND, 3, TOK_ELSE, 4, TOK_EOS},
         levels({1, 2, 3, 4}),
         -1,
         ERROR_4,
         3},
        {"code 4 after a skipped group",
         {1, TOK_IF, TOK_OPEN, 2, TOK_CLOSE, TOK_AND, 3, TOK_ELSE, 4, TOK_EOS},
         0,
         -1,
         ERROR_4,
         5},

        // Code 5: a skipped operand runs into the end or a stray TOK_CLOSE.
        {"code 5 at TOK_EOS", {TOK_FALSE, TOK_AND, TOK_EOS}, 0, -1, ERROR_5, 2},
        {"code 5 at TOK_CLOSE", {TOK_FALSE, TOK_AND, TOK_CLOSE, TOK_EOS}, 0, -1, ERROR_5, 2},
        {"code 5 at EXEC_END", {TOK_TRUE, TOK_OR, EXEC_END}, 0, -1, ERROR_5, 2},
        {"code 5 in an open skipped group",
         {TOK_FALSE, TOK_AND, TOK_OPEN, 1, TOK_EOS},
         0,
         -1,
         ERROR_5,
         4},
        {"code 5 for NAND", {TOK_FALSE, TOK_NAND, TOK_EOS}, 0, -1, ERROR_5, 2},
        {"code 5 for NOR", {TOK_TRUE, TOK_NOR, TOK_EOS}, 0, -1, ERROR_5, 2},
        {"code 5 for a skipped then part", {TOK_FALSE, TOK_IF, TOK_EOS}, 0, -1, ERROR_5, 2},
        {"code 5 for a skipped else part",
         {TOK_TRUE, TOK_IF, TOK_TRUE, TOK_ELSE, TOK_EOS},
         0,
         -1,
         ERROR_5,
         4},
        {"code 5 inside a group, the outer expression goes on",
         {TOK_OPEN, TOK_FALSE, TOK_AND, TOK_CLOSE, TOK_OR, TOK_TRUE, TOK_EOS},
         0,
         -1,
         ERROR_5,
         -1},

        // An unexpected token where a tail should stand: -1, no message.
        {"junk after an operand", {TOK_TRUE, JUNK, TOK_EOS}, 0, -1, "", 1},
        {"an operand after an operand", {TOK_TRUE, TOK_TRUE, TOK_EOS}, 0, -1, "", 1},
        {"TOK_ELSE without TOK_IF", {TOK_TRUE, TOK_ELSE, TOK_TRUE, TOK_EOS}, 0, -1, "", 1},

        // V = -1 after code 3 combines bitwise like any value.
        {"-1 AND keeps -1", {TOK_NOT, TOK_TRUE, TOK_AND, TOK_TRUE, TOK_EOS}, 0, -1, ERROR_3, -1},
        {"-1 OR keeps -1", {TOK_NOT, TOK_TRUE, TOK_OR, TOK_FALSE, TOK_EOS}, 0, -1, ERROR_3, -1},
        {"-1 NAND gives 1", {TOK_NOT, TOK_TRUE, TOK_NAND, TOK_TRUE, TOK_EOS}, 0, 1, ERROR_3, -1},
        {"-1 NOR gives 0", {TOK_NOT, TOK_TRUE, TOK_NOR, TOK_FALSE, TOK_EOS}, 0, 0, ERROR_3, -1},
        {"-1 XOR 1 gives -2", {TOK_NOT, TOK_TRUE, TOK_XOR, TOK_TRUE, TOK_EOS}, 0, -2, ERROR_3, -1},
        {"-1 XNOR 1 gives 0", {TOK_NOT, TOK_TRUE, TOK_XNOR, TOK_TRUE, TOK_EOS}, 0, 0, ERROR_3, -1},
        {"-1 XOR 0 keeps -1", {TOK_NOT, TOK_TRUE, TOK_XOR, TOK_FALSE, TOK_EOS}, 0, -1, ERROR_3, -1},
        {"-1 IF skips both parts, gives 0",
         {TOK_NOT, TOK_TRUE, TOK_IF, TOK_OPEN, JUNK, TOK_CLOSE, TOK_ELSE, TOK_OPEN, JUNK, TOK_CLOSE,
          TOK_EOS},
         0,
         0,
         ERROR_3,
         -1},
        {"NOT of a -1 group gives 0",
         {TOK_NOT, TOK_OPEN, TOK_NOT, TOK_TRUE, TOK_CLOSE, TOK_EOS},
         0,
         0,
         ERROR_3,
         -1},
        {"-2 is not 1: AND skips",
         {TOK_NOT, TOK_TRUE, TOK_XOR, TOK_TRUE, TOK_AND, TOK_TRUE, TOK_EOS},
         0,
         -2,
         ERROR_3,
         -1},
    };
    for (const Case& c : cases) check(c);
}

// Every infix operator on inputs A0 (left) and A1 (right), all four pairs.
TEST(Evaluator, TruthTables) {
    struct Operator {
        std::uint8_t token;
        std::int16_t result[4];  // for (left, right) = 00, 01, 10, 11
    } operators[] = {
        {TOK_AND, {0, 0, 0, 1}},  {TOK_NAND, {1, 1, 1, 0}}, {TOK_XOR, {0, 1, 1, 0}},
        {TOK_XNOR, {1, 0, 0, 1}}, {TOK_OR, {0, 1, 1, 1}},   {TOK_NOR, {1, 0, 0, 0}},
    };
    for (const Operator& op : operators) {
        for (unsigned pair = 0; pair < 4; ++pair) {
            unsigned left = pair >> 1, right = pair & 1;
            check({"operator",
                   {0, op.token, 1, TOK_EOS},
                   left | right << 1,
                   op.result[pair],
                   "",
                   -1});
        }
    }
    for (unsigned levels_012 = 0; levels_012 < 8; ++levels_012) {
        unsigned condition = levels_012 & 1;
        std::int16_t expected =
            static_cast<std::int16_t>(condition ? (levels_012 >> 1) & 1 : levels_012 >> 2);
        check({"conditional", {0, TOK_IF, 1, TOK_ELSE, 2, TOK_EOS}, levels_012, expected, "", -1});
    }
    for (unsigned level = 0; level < 2; ++level) {
        check({"negation",
               {TOK_NOT, 3, TOK_EOS},
               level << 3,
               static_cast<std::int16_t>(!level),
               "",
               -1});
    }
}

// A corrupt buffer without EXEC_END, every token place from start + 1 to
// index 1496 holding one value: 1496 tokens from start 0, 1494 behind
// TOK_ASSIGN. Whatever the evaluator makes of it, it stops at index 1496,
// and each fill ends exactly so. The guard bytes behind the buffer hold
// tokens that would change the outcome (a TOK_TRUE closing every group) if
// they were ever read. All inputs are 1.
TEST(Evaluator, CorruptBufferIsNeverReadBeyondItsEnd) {
    constexpr std::uint16_t S0 = 0, S2 = ASSIGN_INDEX;
    constexpr std::uint16_t BEYOND = EXEC_LAST_INDEX + 1;
    const std::string NONE;
    const struct {
        std::uint8_t fill;
        std::uint16_t start;
        std::int16_t value;
        unsigned code_2s;  // the messages: this many codes 2,
        std::string then;  // then this
        std::uint16_t exec_index;
    } cases[] = {
        // The innermost group meets the end instead of an operand: one
        // code 2, and -1 travels out through every level.
        {TOK_OPEN, S0, -1, 1, NONE, BEYOND},
        {TOK_OPEN, S2, -1, 1, NONE, BEYOND},
        // NOT NOT gives code 3; the third NOT is no tail.
        {TOK_NOT, S0, -1, 0, ERROR_3, S0 + 3},
        {TOK_NOT, S2, -1, 0, ERROR_3, S2 + 3},
        // Code 2 for the first operand; -1 skips every right operand, an
        // odd number of tokens after it, so the last skip meets the end.
        {TOK_AND, S0, -1, 1, ERROR_5, BEYOND},
        {TOK_AND, S2, -1, 1, ERROR_5, BEYOND},
        {TOK_OR, S0, -1, 1, ERROR_5, BEYOND},
        {TOK_OR, S2, -1, 1, ERROR_5, BEYOND},
        // NAND skips after -1 or 0 and gives 1, then evaluates (code 2)
        // and gives 0, in turn: the 748th NAND from 0 evaluates the end,
        // the 747th behind TOK_ASSIGN must skip it.
        {TOK_NAND, S0, 0, 375, NONE, BEYOND},
        {TOK_NAND, S2, -1, 374, ERROR_5, BEYOND},
        // XOR and XNOR evaluate every operand, the end included: 748 and
        // 747 tails. -1 XOR -1 is 0, 0 XOR -1 is -1; XNOR settles at 0.
        {TOK_XOR, S0, -1, 749, NONE, BEYOND},
        {TOK_XOR, S2, 0, 748, NONE, BEYOND},
        {TOK_XNOR, S0, 0, 749, NONE, BEYOND},
        {TOK_XNOR, S2, 0, 748, NONE, BEYOND},
        // NOR skips once after -1, giving 0; from then on it evaluates.
        {TOK_NOR, S0, 0, 748, NONE, BEYOND},
        {TOK_NOR, S2, 0, 747, NONE, BEYOND},
        // -1 skips the then part (one TOK_IF), and the next TOK_IF is no
        // TOK_ELSE: code 4.
        {TOK_IF, S0, -1, 1, ERROR_4, S0 + 4},
        {TOK_IF, S2, -1, 1, ERROR_4, S2 + 4},
        // No operand, then no tail.
        {TOK_ELSE, S0, -1, 1, NONE, S0 + 2},
        {TOK_ELSE, S2, -1, 1, NONE, S2 + 2},
        // An operand, then one that is no tail: no message at all.
        {TOK_TRUE, S0, -1, 0, NONE, S0 + 2},
        {TOK_TRUE, S2, -1, 0, NONE, S2 + 2},
        {3, S0, -1, 0, NONE, S0 + 2},
        {3, S2, -1, 0, NONE, S2 + 2},
    };
    const std::uint8_t bait[EXEC_GUARD_SIZE] = {TOK_TRUE, TOK_CLOSE, TOK_EOS};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << int(c.fill) << " from " << c.start);
        auto work = statement({}, 0x7FFF);
        std::memset(work->exec_buffer + c.start + 1, c.fill, EXEC_LAST_INDEX - c.start);
        std::memcpy(work->exec_guard, bait, EXEC_GUARD_SIZE);
        work->exec_index = c.start;
        StringSink err;
        std::int16_t value = evaluate_expression(*work, err);
        std::string messages;
        for (unsigned i = 0; i < c.code_2s; ++i) messages += ERROR_2;
        EXPECT_EQ(value, c.value);
        EXPECT_TRUE(err.text == messages + c.then)
            << err.text.size() / ERROR_2.size() << " lines instead of " << c.code_2s
            << " codes 2 then " << c.then;
        EXPECT_EQ(work->exec_index, c.exec_index);
        EXPECT_EQ(std::memcmp(work->exec_guard, bait, EXEC_GUARD_SIZE), 0);
    }
}

TEST(Evaluator, SkipOperandOnAnEndlessGroup) {
    auto work = statement({}, 0);
    std::memset(work->exec_buffer + 1, TOK_OPEN, EXEC_LAST_INDEX);
    work->exec_guard[0] = TOK_CLOSE;
    work->exec_index = 0;
    EXPECT_EQ(skip_operand(*work), -1);
    EXPECT_EQ(work->exec_index, EXEC_LAST_INDEX + 1);
}

TEST(Evaluator, SkipOperandStepsOverExactlyOneOperand) {
    struct SkipCase {
        Tokens tokens;
        std::int16_t result;
        int last;
    } cases[] = {
        {{JUNK, TOK_EOS}, 0, 0},
        {{TOK_NOT, 5, TOK_EOS}, 0, 1},
        {{TOK_NOT, TOK_NOT, TOK_EOS}, 0, 1},
        {{TOK_NOT, TOK_OPEN, 1, TOK_CLOSE, TOK_EOS}, 0, 3},
        {{TOK_OPEN, TOK_OPEN, TOK_NOT, TOK_CLOSE, TOK_CLOSE, TOK_CLOSE, TOK_EOS}, 0, 4},
        {{TOK_OPEN, TOK_OPEN, TOK_CLOSE, TOK_CLOSE, 1}, 0, 3},
        {{TOK_CLOSE}, -1, 0},
        {{TOK_NOT, TOK_CLOSE}, -1, 1},
        {{TOK_EOS}, -1, 0},
        {{TOK_NOT, TOK_EOS}, -1, 1},
        {{TOK_OPEN, 1, EXEC_END}, -1, 2},
    };
    for (const SkipCase& c : cases) {
        auto work = statement(c.tokens, 0);
        EXPECT_EQ(skip_operand(*work), c.result);
        EXPECT_EQ(work->exec_index, FIRST_TOKEN + c.last);
    }
}

}  // namespace
