// Equation translation: the translator of the equation language into
// execution buffer tokens (its operator stack is in grouping.h), the
// equation errors and their report, the directive lines (EPROM type,
// title), and what it tells an observer of the structure it reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics.h"
#include "messages.h"

namespace platform {
class TextReader;
struct Console;
}  // namespace platform

struct WorkArea;

// The byte of an error report's marker line, under the offending character
// (one column further, since the echoed line starts with a space).
constexpr char ERROR_MARKER = 0x17;

// ---- What the translator reports of the structure it reads -------------------

// A place in the equation text as the translator read it.
struct SourcePlace {
    TextPlace text;        // line and column, counted as the editors count them
    std::uint64_t offset;  // bytes of the text before it (a CR LF pair is two)
};

// A statement translated without an error.
struct StatementRead {
    std::uint8_t output;  // the number after 'O'
    SourcePlace start;    // of its 'O'
    SourcePlace end;      // of the ';' or the line end that ended it
    // The right-hand side as the translator read it (every character cut to
    // 7 bits): what follows '=' up to the ';' or the line end, without a NUL.
    // Valid during the call only.
    const char* text;
    std::size_t length;
    // The head is an output's name declared active low: the line is the
    // negation of text.
    bool active_low;
};

// Receives each equation error and each statement as the translator meets
// them, in the order of the text. An error is reported before its report
// is written on standard error. Both calls do nothing unless overridden.
class TranslationObserver {
public:
    // An equation error at the offending character, the one its report's
    // marker line points at.
    virtual void equation_error(EquationError, const SourcePlace&) {}
    // A statement that ended without an error.
    virtual void statement(const StatementRead&) {}
    // A LET (a --chip run's) read without an error: its name's index in the
    // run's NameTable, its text as a statement's (output 0).
    virtual void let_read(std::uint16_t, const StatementRead&) {}

protected:
    ~TranslationObserver() = default;
};

// What translate_equations returns.
constexpr int TRANSLATED = 0;           // the whole file was read; see error_flags
constexpr int TRANSLATION_STOPPED = 1;  // fatal_stop's line was written: end the run

// Reads the whole equation file and fills the run's store of tokens
// (token_store, tokens.h) from index 1, leaving exec_index on EXEC_END.
// Reports every faulty line on console.err and records errors in
// error_flags; may set eprom_size (only while 0xFFFF) and title_text. Returns TRANSLATED, or TRANSLATION_STOPPED after a line longer
// than the limit, a read error or an internal fault, when fatal_stop's line
// has been written. Never stores beyond the store's last index (1496 of
// exec_buffer in a classic run, 65536 of chip_buffer in a --chip run). An
// observer, when given, is told of every equation error and statement.
int translate_equations(WorkArea& work, platform::TextReader& input, platform::Console& console,
                        TranslationObserver* observer = nullptr);
