// Names: the declarations of a --chip run's extended language, kept for
// the run: the names of lines (PIN), fields of lines (FIELD), intermediate
// signals (LET, as the tokens of their expression), and the rows of the
// table being read (TABLE). Static capacities, no allocation; lookups are
// case-insensitive. Depends on nothing of the tool but the language's
// limits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "language_limits.h"

// ---- Capacities ---------------------------------------------------------------
constexpr std::size_t NAME_CHARS = 31;       // the longest name
constexpr std::size_t NAME_CAPACITY = 256;   // pins, fields and LETs together
constexpr std::size_t FIELD_WIDTH = 64;      // lines of a field: 20 inputs, 64 outputs at most
constexpr std::uint32_t LET_TOKENS = 65535;  // the tokens of all LETs together
constexpr std::uint32_t TABLE_ROWS = 8192;   // rows of one table
constexpr std::size_t NAMED_OUTPUTS = 64;    // O0..O63 can be named
constexpr std::size_t NAMED_INPUTS = 20;     // A0..A19 can be named
constexpr std::uint32_t EXPANSION_TOKENS = 16384;  // the tokens of one match
constexpr std::uint32_t STATEMENT_CHARS = 65536;   // the text of one statement over lines
constexpr std::size_t DEAD_ROWS = 64;              // rows that can never match, recorded

// The reserved words, read only where a statement starts (END and ELSE
// only inside a table) and refused as names everywhere.
enum class Keyword : std::uint8_t { NONE, PIN, LET, FIELD, TABLE, END, ELSE };

// The keyword a word spells, in any case; NONE for any other word.
Keyword keyword_of(const char* text, std::size_t length);

enum class NameKind : std::uint8_t { INPUT, OUTPUT, FIELD, LET };

// One declared name.
struct Name {
    char text[NAME_CHARS + 1];  // as declared, NUL-terminated
    NameKind kind;
    bool active_low;     // INPUT, OUTPUT: declared with '!'
    bool used;           // read in a statement, a LET, a table or another field
    bool output_field;   // FIELD: its lines are outputs
    std::uint8_t line;   // INPUT, OUTPUT: the line's number
    std::uint8_t width;  // FIELD: its lines, the first the most significant bit
    std::uint8_t lines[FIELD_WIDTH];
    // FIELD: bit k set where lines[k] reads negated (an active-low input
    // name in the field's list).
    std::uint64_t negated;
    std::uint32_t let_start;  // LET: its tokens in let_tokens
    std::uint32_t let_length;
    std::uint32_t source_line;  // where it was declared, counted from 1
};

// One row of the table being read: the input values lo..hi give value.
struct TableRow {
    std::uint32_t lo;
    std::uint32_t hi;
    std::uint64_t value;
    std::uint32_t source_line;
};

// The declarations of one run.
struct NameTable {
    Name names[NAME_CAPACITY];
    std::uint16_t count;
    std::uint8_t let_tokens[LET_TOKENS];
    std::uint32_t let_used;  // tokens of let_tokens in use
    // The name of each line, an index into names, or NO_NAME.
    std::uint16_t input_name[NAMED_INPUTS];
    std::uint16_t output_name[NAMED_OUTPUTS];
    // The input field of the table each output's statement came from, or
    // NO_NAME.
    std::uint16_t table_input[NAMED_OUTPUTS];
    TableRow rows[TABLE_ROWS];
    std::uint32_t row_count;
    // The tokens of the match being read, until it is written in place.
    std::uint8_t expansion[EXPANSION_TOKENS];
    // The text of the statement being read, from after its '=' (its line
    // ends and comments kept), for a statement that goes over several
    // lines; truncated when it is longer than STATEMENT_CHARS.
    char statement_text[STATEMENT_CHARS];
    std::uint32_t statement_length;
    bool statement_continued;
    bool statement_truncated;
    // The source lines of table rows whose every value needs an input line
    // above the part, which reads 0 there: they can never match.
    std::uint32_t dead_rows[DEAD_ROWS];
    std::uint32_t dead_row_count;
    // The text used a name or a keyword: its listing is the named one.
    bool extended;
};
constexpr std::uint16_t NO_NAME = 0xFFFF;

// Empties the table: no names, no LETs, no rows, no line named.
void clear_names(NameTable& table);

// The index of the name text[0..length) (any case), or NO_NAME.
std::uint16_t find_name(const NameTable& table, const char* text, std::size_t length);

// The declared name closest to text[0..length) in spelling (at most a third
// of its letters, rounded up, changed, added or dropped), or NO_NAME.
std::uint16_t closest_name(const NameTable& table, const char* text, std::size_t length);

// Adds a name of kind; NO_NAME when the table is full. The caller has
// checked that the name is new and no keyword. Lines are not recorded
// here (name_line does that for INPUT and OUTPUT names).
std::uint16_t add_name(NameTable& table, const char* text, std::size_t length, NameKind kind,
                       std::uint32_t source_line);

// Records that name index names its line (an INPUT or OUTPUT name).
void name_line(NameTable& table, std::uint16_t index);

// The name of input line n or output line n, nullptr when it has none.
const Name* input_line_name(const NameTable& table, unsigned n);
const Name* output_line_name(const NameTable& table, unsigned n);
