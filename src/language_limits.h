// Language limits: the sizes the equation language sets, which the
// translator holds a text to and decompiling writes its equations within
// (a header alone; it depends on nothing).
#pragma once

#include <cstddef>
#include <cstdint>

// Characters of a line, its end included: at most 79 visible ones.
constexpr std::uint16_t LINE_LIMIT = 80;

// Tag: NESTING. The levels of the translator's operator stack: one for
// each group open, the user's and the implicit ones, and one for an open
// then part. An operator, '(' or '?' that would need one more is an
// illegal character at that place, so decompiling never writes a form that
// opens more (equation_search.cpp).
constexpr std::size_t OPERATOR_STACK_LEVELS = 40;
