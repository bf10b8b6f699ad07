// Declarations: the line-level grammar of the extended language's
// declaration lines (PIN, FIELD, the head and the rows of a TABLE) and of
// the values a field is matched against, read from a whole line of text
// into the name table. Each reader stops at the first fault and tells its
// code and the column (an index into the line) its marker stands under.
#pragma once

#include <cstddef>
#include <cstdint>

#include "messages.h"
#include "names.h"

// A place in one line of text being read.
struct LineCursor {
    const char* text;
    std::size_t length;  // the line's characters, its end excluded
    std::size_t at;      // the next character's index
};

// What a reader comes to: done, or an equation error at a column.
struct LineOutcome {
    bool ok;
    EquationError code;
    std::size_t column;
    std::uint16_t closest;  // ERR_UNKNOWN_NAME: the closest declared name, or NO_NAME
};
constexpr LineOutcome LINE_OK{true, ERR_NON_DIGIT, 0, NO_NAME};

// The lines a declaration may name in this run.
struct LineLimits {
    std::uint8_t max_input;   // the highest input line, A19
    std::uint8_t max_output;  // the highest output line of the part
};

// ---- Values -----------------------------------------------------------------------

constexpr std::size_t VALUE_ITEMS = 64;  // numbers and ranges of one bracketed list

// Values a field is matched against: each item lo..hi (a number alone is
// lo == hi).
struct ValueSet {
    std::uint32_t lo[VALUE_ITEMS];
    std::uint32_t hi[VALUE_ITEMS];
    std::size_t count;
};

//   value := number | '[' item { ',' item } ']'
//   item  := number [ '..' number ]
//   number := digits | '0x' hexdigits | '0b' binarydigits
// Reads a match's value at the cursor, each number below 2^width.
LineOutcome read_value(LineCursor& cursor, unsigned width, ValueSet& values);

// ---- Declaration lines --------------------------------------------------------------
// Each reads the rest of its line after the keyword, up to a ';' comment or
// the line's end, and records what it declares in table. source_line is
// the line's number in the text.

//   pin := 'PIN' line '=' [ '!' ] name
LineOutcome read_pin(LineCursor& cursor, NameTable& table, const LineLimits& limits,
                     std::uint32_t source_line);

//   field := 'FIELD' name '=' '[' member { ',' member } ']'
//   member := line [ '..' line ] | input name
LineOutcome read_field(LineCursor& cursor, NameTable& table, const LineLimits& limits,
                       std::uint32_t source_line);

// The head of a table: its input field and its output lines, the first the
// most significant bit of a row's value; negated where a line's name is
// active low.
struct TableHead {
    std::uint16_t input;  // the input field's name
    std::uint8_t width;   // output lines
    std::uint8_t outputs[FIELD_WIDTH];
    std::uint64_t active_low;  // bit k: outputs[k] is named active low
};

//   table := 'TABLE' field '=>' ( field | output { ',' output } | '[' output { ',' output } ']' )
LineOutcome read_table_head(LineCursor& cursor, NameTable& table, const LineLimits& limits,
                            TableHead& head);

// What a row line is.
enum class RowKind : std::uint8_t { ROW, ELSE_ROW, END, EMPTY };

//   row := ( number [ '..' number ] | '[' item { ',' item } ']' | 'ELSE' ) '=>' number
//        | 'END' | (nothing)
// Reads a row of the table whose input field has in_width lines and which
// has out_width outputs; a ROW is appended to table.rows (one row a range),
// an ELSE_ROW's value is left in else_value.
LineOutcome read_row(LineCursor& cursor, NameTable& table, unsigned in_width, unsigned out_width,
                     std::uint32_t source_line, RowKind& kind, std::uint64_t& else_value);

// ---- Words ------------------------------------------------------------------------

// A letter or '_': what starts a name.
constexpr bool is_name_start(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// What continues a name.
constexpr bool is_name_char(int c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
