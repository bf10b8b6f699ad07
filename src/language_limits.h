// Language limits: the sizes the equation language sets, a classic run's
// and a --chip run's, which the translator holds a text to and decompiling
// writes its equations within (a header alone; it depends on nothing).
#pragma once

#include <cstddef>
#include <cstdint>

// Characters of a line, its end included: at most 79 visible ones.
constexpr std::uint16_t LINE_LIMIT = 80;
// Characters of a line of a --chip run, its end included, counted as
// LINE_LIMIT is: at most 1023 visible ones.
constexpr std::uint16_t CHIP_LINE_LIMIT = 1024;

// Tag: NESTING. The levels of the translator's operator stack: one for
// each group open, the user's and the implicit ones, and one for an open
// then part. An operator, '(' or '?' that would need one more is an
// illegal character at that place, so decompiling never writes a form that
// opens more (equation_search.cpp).
constexpr std::size_t OPERATOR_STACK_LEVELS = 40;
// The levels of a --chip run's operator stack: groups nested 255 deep, and
// the statement's own level.
constexpr std::size_t CHIP_STACK_LEVELS = 256;

// The tokens a --chip run's store holds, its marker and EXEC_END aside.
constexpr std::uint32_t CHIP_TOKENS = 65535;
