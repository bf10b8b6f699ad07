// Equation search: decompiling one output of a chip's image to its equation.
// Offers the truth table of an output read from an image, the plain facts
// about it (constant, the inputs it depends on, equal to one input), the
// table of a cover, and the search for an output's equation: the form with
// the fewest tokens among those whose line fits, from
//   - the sum of products of the output (the minimiser's cover),
//   - the negation of the sum of products of its complement (written
//     "!(...)", with a NAND or a NOR where one applies, or as a product of
//     sums by De Morgan's rule),
//   - the literals all products of a cover share written once, "C & (...)"
//     or "C !& (...)",
//   - conditional factoring on a well-chosen input or XORed pair of inputs,
//     "A14 ? (...) : (...)", each part again the best of these forms,
//     recursively; where a part is a constant the conditional is an AND or
//     an OR with the condition, and nested conditionals whose other parts
//     are the same function become one on a product,
//   - a chain of XORs, where the output flips with each of some inputs.
//
// Costs are those of equation_text.h: the tokens the equation takes in the
// execution buffer, and the characters of its compact line. The search
// keeps for each function it meets the forms that no other beats in both,
// and builds a conditional only from those of its parts; a part that
// cannot fit the line is never built. The base forms are always among the
// candidates, so the equation never takes more tokens than the better of
// the two sums, and fits wherever one of them does.
//
// Bounds (heuristic, fixed, the same for every run): each part of a
// conditional is searched within the characters the line leaves it after
// the condition; a function is split only where one of its covers has at
// most one product for every PRODUCT_CHARS characters it may take, on an
// input that is a product of a cover alone, and on at most SPLIT_CHOICES
// inputs that occur in the most products of its covers, and, for a function
// of at most PAIR_INPUTS inputs, on at most PAIR_CHOICES pairs of inputs,
// those whose parts depend on the fewest inputs; an output's search takes
// covers of at most NODE_LIMIT functions.
//
// Allocates; keeps no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "equation_text.h"
#include "minimize.h"

namespace equation_search {

using TruthTable = std::vector<std::uint64_t>;

constexpr unsigned PRODUCT_CHARS = 2;
constexpr unsigned SPLIT_CHOICES = 3;
constexpr unsigned PAIR_CHOICES = 2;
constexpr unsigned PAIR_INPUTS = 12;
constexpr unsigned NODE_LIMIT = 800;

// The table of one output over 2^inputs data words of `word_bytes` bytes
// (1, or 2 for a 16-bit part, low byte first): bit `output` of each word.
// inputs at most minimize::MAX_INPUTS.
TruthTable output_table(const std::uint8_t* image, unsigned inputs, unsigned word_bytes,
                        unsigned output);

// What a glance at a function shows.
struct Facts {
    bool constant;          // the same at every combination
    bool value;             //   that value
    std::uint32_t support;  // the inputs it depends on, bit i for Ai
    bool literal;           // equal to one input, or to its negation:
    unsigned input;         //   that input
    bool positive;          //   Ai rather than !Ai
};

// The facts of the function of `inputs` inputs (at most minimize::MAX_INPUTS).
Facts facts_of(const TruthTable& table, unsigned inputs);

// The table of a cover over inputs inputs: 1 wherever one of its products is.
TruthTable cover_table(const minimize::Cover& cover, unsigned inputs);

// The equation found for one output.
struct FoundEquation {
    equation_text::Forms forms;
    std::uint32_t form;     // the form chosen, in forms
    bool fits;              // its line holds at most 79 characters
    Text line;              // the equation line, without its line end; empty when it
                            // does not fit (flat_line writes that one)
    unsigned tokens;        // its tokens, by the cost model
    unsigned needed_chars;  // the shortest line found, for a form that does not fit
};

// Searches the equation of `output` (its number is part of the line) for
// the function table of `inputs` inputs. An output that is 1 everywhere
// gets one too (`On = 1`): leaving it out is the caller's choice. Where
// dont_care is given (a table of table's shape, 1 where the value does not
// matter), the covers of the output and of its complement may take any
// value there, and the equation is then the table's only where dont_care is
// 0; the table itself should be a cheap choice of those values.
FoundEquation search_equation(const TruthTable& table, unsigned inputs, unsigned output,
                              const std::uint64_t* dont_care = nullptr);

// The line of an output whose equation does not fit: the better sum, every
// product of two or more literals after the first in parentheses, so that
// another device can take it whatever its length (equation_text::flat_sum).
Text flat_line(const FoundEquation& found, unsigned output);

}  // namespace equation_search
