// The execution buffer's token format, shared by the translator that writes
// it, the listing that prints it and the evaluators that read it; the reader
// discipline every reader follows; the postfix program format; and the one
// walker of the token grammar, which checks a buffer and tells an emitter
// what it reads: compile_postfix's emitter writes a postfix program, the
// warnings' (usual_reading.h) an expression tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chips.h"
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

// A --chip run's numbers go further: its inputs A15..A19 are the tokens
// 0x0F..0x13 on every part, and O15 is 0x0F on a 16-bit part. A classic
// run's buffer keeps MAX_NUMBER for both: a token from 0x0F up is no number
// there, and the evaluators take it for a software error.
constexpr std::uint8_t CHIP_MAX_INPUT = 0x13;   // A19
constexpr std::uint8_t WIDE_MAX_OUTPUT = 0x0F;  // O15 of a 16-bit part

// A statement's head: output n is the token n while it lies below the
// operators (O0..O31; every run today names at most O15), and 0x80 + n
// from O32 to O63, the outputs of several chips, clear of the operators,
// the marker (0xCA) and EXEC_END. The walker, the evaluators and the
// listings read a head through head_output.
constexpr std::uint8_t HEAD_HIGH_BASE = 0x80;
constexpr std::uint8_t FIRST_HIGH_HEAD = 32;
constexpr std::uint8_t head_token(std::uint8_t output) {
    return output < FIRST_HIGH_HEAD ? output : static_cast<std::uint8_t>(HEAD_HIGH_BASE + output);
}
// The output a head token names, or -1 for a token that is no head.
constexpr int head_output(std::uint8_t token) {
    if (token < FIRST_HIGH_HEAD) return token;
    if (token >= HEAD_HIGH_BASE + FIRST_HIGH_HEAD && token < HEAD_HIGH_BASE + 64)
        return token - HEAD_HIGH_BASE;
    return -1;
}

// The highest input token of the run's buffer: CHIP_MAX_INPUT in a --chip
// run, else MAX_NUMBER.
std::uint8_t max_input_token(const WorkArea& work);
// The highest output number of the run's buffer: WIDE_MAX_OUTPUT on a
// 16-bit part, else MAX_NUMBER; the last chip's last data line in a run of
// several chips (O15 of 2 x 28C16, O63 of 4 x 27C1024).
std::uint8_t max_output_token(const WorkArea& work);

// A number token: an input (in an expression) or an output (before '='),
// of a buffer whose highest number is highest (a classic run's, by default).
constexpr bool is_number_token(std::uint8_t token, std::uint8_t highest = MAX_NUMBER) {
    return token <= highest;
}

// ---- The run's store ----------------------------------------------------------------
// Where the run's tokens are: a run without --chip keeps them in the classic
// exec_buffer (its last index 1496, the guard behind it), a --chip run
// (run_chip, chips.h) in chip_buffer (its last index 65536). Every writer
// and reader goes through this view, with exec_index as its position.
struct TokenStore {
    std::uint8_t* tokens;
    std::uint32_t last_index;  // no token is ever stored or read beyond
};
struct ConstTokenStore {
    const std::uint8_t* tokens;
    std::uint32_t last_index;
};
// Inline: every token a translation writes and a walk reads asks it.
inline TokenStore token_store(WorkArea& work) {
    if (run_chip(work) != nullptr) return TokenStore{work.chip_buffer, CHIP_LAST_INDEX};
    return TokenStore{work.exec_buffer, EXEC_LAST_INDEX};
}
inline ConstTokenStore token_store(const WorkArea& work) {
    if (run_chip(work) != nullptr) return ConstTokenStore{work.chip_buffer, CHIP_LAST_INDEX};
    return ConstTokenStore{work.exec_buffer, EXEC_LAST_INDEX};
}

// Reader discipline: advances exec_index, then returns the token there. A
// position beyond the store's last index reads as EXEC_END and leaves
// exec_index just behind it (1497 in the classic store), so a corrupt buffer
// can never lead a reader outside the store.
std::uint8_t take_token(WorkArea& work);

// ---- Postfix programs -----------------------------------------------------------
// Postfix operations; each takes its operands from a value stack.
// Tag: TOKENS. Like the tokens, a negated operator is its plain operator
// plus one; the wide evaluation (evaluate.cpp), the trees' compiler, their
// rendering and the textbook parser (usual_reading.cpp) change with these.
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

// PostfixProgram, one operation at most for every token of a store, is in
// workarea.h, where the work area holds the run's.

// The change an operation makes to the number of values on the
// evaluation's stack: +1 a push, 0 a NOT, -2 a select, -1 the others.
int stack_change(PostfixOp op);

// Appends one operation; false, with the program unchanged, when it is full
// (POSTFIX_CAPACITY operations).
bool append_op(PostfixProgram& program, PostfixOp op, std::uint8_t arg = 0);

// The wide evaluation's value stack (evaluate.cpp) has this many entries,
// two of which hold no value: a program may hold EVALUATION_STACK_DEPTH - 2
// values at once, and compile_postfix refuses a buffer that would need more.
// The stack is sized by the nesting, not by the tokens: at each level of
// groups at most two values wait (a condition and its then part) while the
// group inside is evaluated, and three at the innermost, so a buffer whose
// groups nest no deeper than the translator's operator stack allows (40
// levels, 256 in a --chip run; language_limits.h) needs a few hundred
// entries at most; only a hand-built buffer can reach the limit.
constexpr std::size_t EVALUATION_STACK_DEPTH = 1499;
constexpr std::uint32_t POSTFIX_DEEPEST = EVALUATION_STACK_DEPTH - 2u;

// Tag: TOKENS. The postfix operation of an infix operator token; false for
// any other value.
bool infix_op(int token, PostfixOp& op);

// ---- The grammar of a well-formed buffer -----------------------------------------
//   buffer     := MARKER { statement } END      (END at exec_index, in the run's store)
//   statement  := number '=' expression EOS
//   expression := operand { infix operand | '?' operand ':' operand }
//   operand    := number | '0' | '1' | '!' number | group | '!' group
//   group      := '(' expression ')'
// An input number is a token up to max_input_token, an output number one up
// to max_output_token of the run.
// An expression is applied strictly left to right inside each group: the
// walker tells its emitter of each operand, then of each operation once its
// operands are read, in the order the evaluation applies them.

// What an emitter makes of an operand or an operation, handed back to it as
// an operand of a later operation: a node's index in a tree; nothing (0) in
// postfix, where the value waits on the evaluation's stack.
using GrammarValue = std::uint16_t;
// What the walker hands on in place of an operand where the grammar broke;
// the walk then fails, and what the emitter made is of no use.
constexpr GrammarValue NO_VALUE = 0xFFFF;

// Receives what the walker reads. Each call returns what the emitter makes
// of that operand or operation.
class GrammarEmitter {
public:
    // operand := number | '!' number
    virtual GrammarValue input(std::uint8_t number, bool negated) = 0;
    // operand := '0' | '1'
    virtual GrammarValue constant(std::uint8_t value) = 0;
    // operand := '!' group
    virtual GrammarValue negation(GrammarValue group) = 0;
    // expression := expression infix operand
    virtual GrammarValue infix(PostfixOp op, GrammarValue left, GrammarValue right) = 0;
    // expression := expression '?' operand ':' operand
    virtual GrammarValue select(GrammarValue condition, GrammarValue then_part,
                                GrammarValue else_part) = 0;
    // statement := number '=' expression EOS. Told of the output before its
    // expression is read, and of the expression once its EOS is read; false
    // refuses the statement, and the walk fails.
    virtual void begin_statement(std::uint8_t output) = 0;
    virtual bool end_statement(std::uint8_t output, GrammarValue expression) = 0;

protected:
    ~GrammarEmitter() = default;
};

// Walks the one statement after position, the index of the token before it
// (the marker, or the EOS of the statement before), telling emitter; leaves
// position on the statement's EOS. False where the statement breaks the
// grammar or emitter refuses it. Reads nothing beyond the store's last index.
bool walk_statement(const WorkArea& work, std::uint32_t& position, GrammarEmitter& emitter);

// Walks the expression span.tokens[1..span.last_index] (span.tokens[0], as
// the head before a statement's expression, is not read) and hands back
// what emitter made of it in value. False, value NO_VALUE, where the
// tokens are no expression or emitter's calls failed; an input number is a
// token up to max_input_token of work. For an expression kept apart from the
// store: a LET's tokens, a match's.
bool walk_expression(const WorkArea& work, ConstTokenStore span, GrammarEmitter& emitter,
                     GrammarValue& value);

// Walks the buffer and compiles it into program. Statements for outputs
// that are no data lines of the run's chip (data_bit, chips.h: O8..O14 of a
// bytewide chip) change no byte and are left out. In a run of several chips
// the program is chip's: its statements alone, each output its line on the
// chip (line_on_chip, chips.h: O9 of 2 x 28C16 stores O1 of chip 1), the
// others left out. Returns false, with the program
// unusable, where the buffer breaks the grammar or a statement it keeps
// would hold more than POSTFIX_DEEPEST values at once on the evaluation's
// stack (the run then takes the per-address walk). Reads nothing beyond the
// store's last index.
bool compile_postfix(const WorkArea& work, PostfixProgram& program, unsigned chip = 0);

// True when the run's store follows the grammar above and compile_postfix
// succeeds; walks it as compile_postfix does, emitting nothing.
bool exec_buffer_well_formed(const WorkArea& work);
