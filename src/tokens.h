// The execution buffer's token format, shared by the translator that writes
// it, the listing that prints it and the evaluators that read it; the reader
// discipline every reader follows; and the one walker of the token grammar,
// which checks a buffer and compiles it into postfix as it goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "workarea.h"

// ---- Tokens -----------------------------------------------------------------
// One byte a token. Operators and punctuation are their own characters; a
// negated operator is its plain operator's code plus one.
// Tag: TOKENS. The translator's writer (translate.cpp), the listing's
// renderings (output.cpp), the evaluator's dispatch (evaluate.cpp) and the
// grammar walker (tokens.cpp) change with these.
constexpr std::uint8_t MAX_NUMBER = 14;     // 0x00..0x0E: inputs A0..A14, outputs O0..O14
constexpr std::uint8_t TOK_NOT = 0x21;      // '!'
constexpr std::uint8_t TOK_AND = 0x26;      // '&'
constexpr std::uint8_t TOK_NAND = 0x27;     // '&' + 1
constexpr std::uint8_t TOK_OPEN = 0x28;     // '('
constexpr std::uint8_t TOK_CLOSE = 0x29;    // ')'
constexpr std::uint8_t TOK_FALSE = 0x30;    // '0'
constexpr std::uint8_t TOK_TRUE = 0x31;     // '1'
constexpr std::uint8_t TOK_ELSE = 0x3A;     // ':'
constexpr std::uint8_t TOK_ASSIGN = 0x3D;   // '='
constexpr std::uint8_t TOK_IF = 0x3F;       // '?'
constexpr std::uint8_t TOK_EOS = 0x4E;      // 'N'
constexpr std::uint8_t TOK_XOR = 0x5E;      // '^'
constexpr std::uint8_t TOK_XNOR = 0x5F;     // '^' + 1
constexpr std::uint8_t TOK_OR = 0x7C;       // '|'
constexpr std::uint8_t TOK_NOR = 0x7D;      // '|' + 1
constexpr std::uint8_t EXEC_MARKER = 0xCA;  // index 0 once the translator has run
constexpr std::uint8_t EXEC_END = 0xFF;     // behind the last statement

// A number token: an input (in an expression) or an output (before '=').
constexpr bool is_number_token(std::uint8_t token) { return token <= MAX_NUMBER; }

// Reader discipline: advances exec_index, then returns the token there. A
// position beyond index 1496 reads as EXEC_END and leaves exec_index at 1497,
// so a corrupt buffer can never lead a reader outside exec_buffer.
std::uint8_t take_token(WorkArea& work);

// ---- Postfix programs -----------------------------------------------------------
// Postfix operations; each takes its operands from a value stack.
enum PostfixOp : std::uint8_t {
    OP_INPUT,      // push input arg
    OP_NOT_INPUT,  // push the negation of input arg
    OP_FALSE,
    OP_TRUE,
    OP_NOT,  // negate the top
    OP_AND,
    OP_NAND,
    OP_XOR,
    OP_XNOR,
    OP_OR,
    OP_NOR,
    OP_SELECT,  // condition, then, else -> one value
    OP_STORE,   // pop; where it is 0, output arg's bit is flipped
};

// One operation at most for every token of the buffer.
struct PostfixProgram {
    std::uint8_t op[EXEC_BUFFER_SIZE];
    std::uint8_t arg[EXEC_BUFFER_SIZE];
    std::uint16_t length;
};

// Appends one operation; false, with the program unchanged, when it is full.
bool append_op(PostfixProgram& program, PostfixOp op, std::uint8_t arg = 0);

// Tag: TOKENS. The postfix operation of an infix operator token; false for
// any other value.
bool infix_op(int token, PostfixOp& op);

// ---- The grammar of a well-formed buffer -----------------------------------------
//   buffer     := MARKER { statement } END      (END at exec_index)
//   statement  := number '=' expression EOS
//   expression := operand { infix operand | '?' operand ':' operand }
//   operand    := number | '0' | '1' | '!' number | group | '!' group
//   group      := '(' expression ')'

// Walks the buffer by the grammar above and compiles it into program.
// Statements for outputs 8 to 14 change no byte and are left out. Returns
// false, with the program unusable, where the buffer breaks the grammar.
// Reads nothing beyond index 1496.
bool compile_postfix(const WorkArea& work, PostfixProgram& program);

// True when exec_buffer follows the grammar above (compile_postfix succeeds).
bool exec_buffer_well_formed(const WorkArea& work);
