// Evaluation of one statement's expression for one address, straight from the
// token string: strictly left to right, short-circuiting.
#pragma once

#include <cstdint>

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
