// Evaluation of one statement's expression for one address, straight from the
// token string: strictly left to right, short-circuiting.
#pragma once

#include <cstdint>

#include "translate.h"

namespace platform {
class OutSink;
}

struct WorkArea;

// Evaluates the expression after exec_index against input_values. Returns
// 0 or 1 for a well-formed expression, -1 (or its bitwise combinations) for
// a malformed one, writing "Software Error" 4 or 5 on err where that applies.
// Leaves exec_index on the token that ended the expression. Never reads
// beyond index 1496 of exec_buffer.
std::int16_t evaluate_expression(WorkArea& work, platform::OutSink& err);

// Takes exactly one operand: an input, a constant, a negated input, or a
// whole (negated) group. Writes "Software Error" 2 or 3 and returns -1 for a
// token that starts no operand.
std::int16_t evaluate_operand(WorkArea& work, platform::OutSink& err);

// Steps over one operand without evaluating it. Returns 0, or -1 when it
// meets the end of the statement or an unbalanced TOK_CLOSE. Writes nothing.
std::int16_t skip_operand(WorkArea& work);

// Reader discipline: advances exec_index, then returns the token there. A
// position beyond index 1496 reads as EXEC_END and leaves exec_index at 1497,
// so a corrupt buffer can never lead a reader outside exec_buffer.
std::uint8_t take_token(WorkArea& work);

// ---- Wide evaluation ----------------------------------------------------------
// A well-formed buffer only ever yields 0 or 1, and for 0 and 1 skipping a
// right operand gives the same value as evaluating it. Such a buffer is
// compiled once into postfix and evaluated for many addresses at once: one
// bit per address in a 64-bit word, WIDE_WORDS words side by side.

constexpr unsigned WORD_ADDRESSES = 64;
constexpr unsigned WIDE_WORDS = 8;
// Addresses per wide evaluation; every EPROM size is a multiple of it.
constexpr unsigned WIDE_ADDRESSES = WORD_ADDRESSES * WIDE_WORDS;

// Postfix operations; each takes its operands from the value stack.
enum WideOp : std::uint8_t {
    WIDE_INPUT,      // push input arg
    WIDE_NOT_INPUT,  // push the negation of input arg
    WIDE_FALSE,
    WIDE_TRUE,
    WIDE_NOT,        // negate the top
    WIDE_AND,
    WIDE_NAND,
    WIDE_XOR,
    WIDE_XNOR,
    WIDE_OR,
    WIDE_NOR,
    WIDE_SELECT,     // condition, then, else -> one value
    WIDE_STORE,      // pop; where it is 0, output arg's bit is flipped
};

// One operation at most for every token of the buffer.
struct WideProgram {
    std::uint8_t op[EXEC_BUFFER_SIZE];
    std::uint8_t arg[EXEC_BUFFER_SIZE];
    std::uint16_t length;
};

// Compiles a buffer for which exec_buffer_well_formed holds. Statements for
// outputs 8 to 14 change no byte and are left out. Returns false, with the
// program unusable, if the buffer does not follow the grammar after all.
bool compile_wide(const WorkArea& work, WideProgram& program);

// Evaluates the program for the WIDE_ADDRESSES addresses from first (a
// multiple of WIDE_ADDRESSES) and applies the results to bytes[0] onwards
// exactly as the per-address walk applies them to the image: a statement
// whose value is 0 flips its output's bit.
void evaluate_wide(const WideProgram& program, unsigned first, std::uint8_t* bytes);
