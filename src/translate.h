// Equation translation: the translator of the equation language into
// execution buffer tokens, its operator stack, the equation error report and
// the directive lines (EPROM type, title).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
class TextReader;
struct Console;
}  // namespace platform

struct WorkArea;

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
// Tag: EQUATION_ERRORS. The message of each EquationError, by its value.
extern const char* const equation_error_message[EQUATION_ERROR_COUNT];

// The byte of an error report's marker line, under the offending character
// (one column further, since the echoed line starts with a space).
constexpr char ERROR_MARKER = 0x17;

// What translate_equations returns.
constexpr int TRANSLATED = 0;           // the whole file was read; see error_flags
constexpr int TRANSLATION_STOPPED = 1;  // fatal_stop's line was written: end the run

// Reads the whole equation file and fills exec_buffer from index 1, leaving
// exec_index on EXEC_END. Reports every faulty line on console.err and
// records errors in error_flags; may set eprom_size (only while 0xFFFF) and
// title_text. Returns TRANSLATED, or TRANSLATION_STOPPED after a line longer
// than the limit, a read error or an internal fault, when fatal_stop's line
// has been written. Never stores beyond index 1496 of exec_buffer. With a
// gnu_file (--diag=gnu), each equation error's report starts with a line
// "gnu_file:LINE:COLUMN: error: MESSAGE" for the offending character.
int translate_equations(WorkArea& work, platform::TextReader& input, platform::Console& console,
                        const char* gnu_file = nullptr);
