// Equation translation: the execution buffer's token format, the translator
// of the equation language, its operator stack, the equation error report
// and the directive lines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
class TextReader;
class OutSink;
struct Console;
}  // namespace platform

struct WorkArea;

// ---- The execution buffer -------------------------------------------------
// One byte a token. Operators and punctuation are their own characters; a
// negated operator is its plain operator's code plus one.
// Tag: TOKENS. The listing's renderings (output.cpp), the evaluator's
// dispatch (evaluate.cpp) and the grammar checker below change with these.
constexpr std::uint8_t MAX_NUMBER = 14;  // 0x00..0x0E: inputs A0..A14, outputs O0..O14
constexpr std::uint8_t TOK_NOT = 0x21;     // '!'
constexpr std::uint8_t TOK_AND = 0x26;     // '&'
constexpr std::uint8_t TOK_NAND = 0x27;    // '&' + 1
constexpr std::uint8_t TOK_OPEN = 0x28;    // '('
constexpr std::uint8_t TOK_CLOSE = 0x29;   // ')'
constexpr std::uint8_t TOK_FALSE = 0x30;   // '0'
constexpr std::uint8_t TOK_TRUE = 0x31;    // '1'
constexpr std::uint8_t TOK_ELSE = 0x3A;    // ':'
constexpr std::uint8_t TOK_ASSIGN = 0x3D;  // '='
constexpr std::uint8_t TOK_IF = 0x3F;      // '?'
constexpr std::uint8_t TOK_EOS = 0x4E;     // 'N'
constexpr std::uint8_t TOK_XOR = 0x5E;     // '^'
constexpr std::uint8_t TOK_XNOR = 0x5F;    // '^' + 1
constexpr std::uint8_t TOK_OR = 0x7C;      // '|'
constexpr std::uint8_t TOK_NOR = 0x7D;     // '|' + 1
constexpr std::uint8_t EXEC_MARKER = 0xCA; // index 0 once the translator has run
constexpr std::uint8_t EXEC_END = 0xFF;    // behind the last statement

constexpr std::size_t EXEC_BUFFER_SIZE = 1497;  // indices 0..1496
constexpr std::uint16_t EXEC_LAST_INDEX = 1496; // no token is ever stored beyond
constexpr std::size_t EXEC_GUARD_SIZE = 3;
constexpr std::uint8_t EXEC_GUARD[EXEC_GUARD_SIZE] = {0x05, 0x0A, 0x5C};

// Bits of error_flags.
constexpr std::uint16_t FLAG_EQUATION_ERROR = 0x0001;
constexpr std::uint16_t FLAG_EXEC_OVERFLOW = 0x0002;

// ---- Lines ------------------------------------------------------------------
constexpr std::uint16_t LINE_LIMIT = 80;        // characters of a line, its end included
constexpr std::size_t LINE_BUFFER_SIZE = 82;    // the 81st character and a NUL
constexpr std::size_t TITLE_SIZE = 80;          // 79 characters and a NUL

// ---- Operator stack -----------------------------------------------------------
constexpr std::size_t OPERATOR_STACK_LEVELS = 40;
// Marks sit at or below 5, operators above: one comparison tells them apart.
constexpr std::uint8_t MARK_GROUP = 1;         // level above is inside an explicit '('
constexpr std::uint8_t MARK_CONDITIONAL = 2;   // level above is a then part
constexpr std::uint8_t MARK_LIMIT = 5;
constexpr std::uint8_t BRANCH_OPERATOR = 0x7D; // above '|': a then/else part's first operand

// ---- Equation errors --------------------------------------------------------
enum EquationError : std::uint8_t {
    ERR_NON_DIGIT = 0,
    ERR_NUMBER_TOO_LARGE = 1,
    ERR_MISSING_OPEN = 2,
    ERR_MISSING_CLOSE = 3,
    ERR_MISSING_IF = 4,
    ERR_ILLEGAL_CHARACTER = 5,
    ERR_DUPLICATE_OUTPUT = 6,
    ERR_LINE_TOO_LONG = 7,
};
constexpr std::size_t EQUATION_ERROR_COUNT = 8;
extern const char* const equation_error_message[EQUATION_ERROR_COUNT];

extern const char* const SOFTWARE_ERROR_PREFIX;  // "  ###  Software Error "

// The translator's states, named by what each expects next.
enum class TranslatorState : std::uint8_t {
    START_OF_STATEMENT,
    OUTPUT_START,
    OUTPUT_NUMBER,
    OPERAND,
    NEGATION,
    INPUT_START,
    INPUT_NUMBER,
    CONSTANT,
    AFTER_OPERAND,
    OPERAND_NOT,
    AFTER_GROUP,
    COMMENT,
    DIRECTIVE,
    TYPE_LINE,
    TITLE_LINE,
};

// What translate_equations returns.
constexpr int TRANSLATED = 0;       // the whole file was read; see error_flags
constexpr int TRANSLATION_STOPPED = 1;  // fatal_stop's line was written: end the run

// Reads the whole equation file and fills exec_buffer from index 1, leaving
// exec_index on EXEC_END. Reports every faulty line on console.err and
// records errors in error_flags; may set eprom_size (only while 0xFFFF) and
// title_text. Returns TRANSLATED, or TRANSLATION_STOPPED after a line longer
// than the limit, a read error or an internal fault, when fatal_stop's line
// has been written. Never stores beyond index 1496 of exec_buffer.
int translate_equations(WorkArea& work, platform::TextReader& input,
                        platform::Console& console);

// Reports an equation error: echoes the line with a marker under the
// offending character (the last one stored in line_buffer), reads the rest of
// the line from input, appends TOK_EOS. Returns the start-of-statement state.
TranslatorState report_equation_error(WorkArea& work, platform::TextReader& input,
                                      platform::OutSink& err, EquationError code);

// Ends a directive line that may name an EPROM type: sets eprom_size from it
// while no type is chosen, and otherwise applies the title rule.
void finish_directive_line(WorkArea& work);

// Returns 0 and sets eprom_size when the NUL-terminated line contains one of
// the five type strings (tested in a fixed order); -1, unchanged, otherwise.
int eprom_type_from_line(WorkArea& work, const char* line);

// True when exec_buffer holds a buffer of the token grammar: the marker,
// statements of an output number, TOK_ASSIGN, an expression and TOK_EOS,
// then EXEC_END at exec_index. Reads nothing beyond index 1496.
bool exec_buffer_well_formed(const WorkArea& work);
