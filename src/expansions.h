// Expansions: what a field's match and a table's output stand for in the
// execution buffer, as the fewest tokens the minimiser finds: a sum of
// products over the field's lines, or the negation of the sum of its
// complement, whichever is shorter. The minimiser allocates, so these run
// only in a --chip run whose text uses a match or a table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "declarations.h"
#include "names.h"

// Where an expansion's tokens go.
struct TokenOut {
    std::uint8_t* tokens;
    std::uint32_t capacity;
    std::uint32_t length;  // tokens written; beyond capacity nothing is stored
};

// The function a match or a table output is, over a field's lines: one bit
// for each value of the field (value v at bit v % 64 of words[v / 64]).
struct FieldFunction {
    const std::uint64_t* words;
    const Name* field;  // its lines, the first the most significant bit
};

// Writes the tokens of the function's expression, a well-formed expression
// of the token grammar (tokens.h): at most one group deep at its top, with
// line tokens for the field's lines (an active-low member read negated).
// False when the tokens did not fit out's capacity.
bool write_field_function(const FieldFunction& function, TokenOut& out);

// The function of a match: 1 where the field's value is one of values.
// words must hold bits::table_words(field.width) words.
void match_function(const Name& field, const ValueSet& values, std::uint64_t* words);

// The line level of output k (0 the most significant of the head) of a
// table over the values of its input field: the asserted level of the row
// that names the value, negated where the output is active low; for a value
// no row names, the ELSE row's (has_else), or 1 (erased) whatever the
// polarity.
void table_function(const NameTable& table, const TableHead& head, unsigned k, bool has_else,
                    std::uint64_t else_value, std::uint64_t* words);
