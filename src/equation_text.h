// Equation text: the forms in which decompiling writes an output's
// function (a sum of products, its negation, a conditional on a product of
// inputs and XORed pairs, an AND of such factors with a form, an OR of one
// factor with a form, a chain of XORs), their text in the equation
// language, and what that text costs (tokens of the execution buffer and
// characters of the line).
//
// The text is written so that the tool's grouping and the textbook reading
// agree on it, without a warning: every product begins with a positive
// literal where it has one, a product of negated inputs only after another
// product is in parentheses, a then or else part that begins with '!' or
// is a conditional or begins with a group is in parentheses, the operand of an AND, an OR or an
// XOR is one operand (an input, '!(...)' or a parenthesised group), and
// after a ')' an operand that begins with '!' is joined by a written '&'.
// Under those rules the tool adds a group exactly where textbook precedence
// would read one, and each form's cost follows from its parts' (Shape), so
// that a search can price a form before it builds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "language_limits.h"
#include "minimize.h"
#include "text.h"

namespace equation_text {

// The most visible characters of an equation line: all of the line but its end.
constexpr unsigned LINE_CHARACTERS = LINE_LIMIT - 1u;

// ---- What a form costs ------------------------------------------------------------

// Tokens in the execution buffer, and characters of the compact text.
struct FormCost {
    unsigned tokens;
    unsigned chars;
};

// Where a form stands in a larger one.
enum class Place : std::uint8_t {
    TOP,      // the whole right-hand side
    PART,     // the then or the else part of a conditional
    OPERAND,  // the right operand of an AND, an OR or an XOR
    FACTORS,  // the operand of an AND, where an AND or a product joins its factors to the AND's
};

// What a form's parent needs to know of it.
struct Shape {
    FormCost bare;          // written on its own
    bool single;            // one operand: an input, a constant, a negated group
    bool leads_with_not;    // its text begins with '!'
    bool leads_with_group;  // its text begins with a group and goes on
    bool conditional;       // its outermost operator is '?'
    bool joins_factors;     // an AND or a product, whose factors join an AND's it is the operand of
    unsigned depth;         // operator-stack levels it opens, at most (groups, then parts)
};

// The cost of the form at the place: a part of more than one operand is a
// group (the tool's, or written when the form begins with '!' or with a
// group, or is a conditional), an operand of more than one a written group.
// (The tool would negate the whole part after a leading '!', and would end
// an else part at the ')' of a leading group.)
FormCost cost_at(const Shape& shape, Place place);
unsigned depth_at(const Shape& shape, Place place);

// The characters of Ai's name.
constexpr unsigned name_chars(unsigned input) { return input < 10 ? 2 : 3; }

// ---- Forms ---------------------------------------------------------------------------

// One factor of a product: an input, a pair of inputs XORed, or a sum of
// two or more literals.
enum class FactorKind : std::uint8_t { LITERAL, PAIR, SUM };
struct Factor {
    FactorKind kind;
    std::uint8_t input;           // Ai; SUM: its highest input
    std::uint8_t partner;         // PAIR: Aj, below Ai
    bool positive;                // LITERAL: Ai, not !Ai; PAIR: Ai ^ Aj, not Ai !^ Aj
    minimize::Cube sum = {0, 0};  // SUM: its literals, as a product's are given
};

// A product of factors: the literals (positive first, then negated, each
// highest input first), then the pairs, each in parentheses "(A7 ^ A3)",
// highest first, then the sums, each in parentheses "(A5 | !A4)". A product
// of sums is the negation of a sum written by De Morgan's rule.
using Term = std::vector<Factor>;

// The term in written order.
Term written_term(Term term);
// The factor's negation.
Factor negated(Factor f);

enum class FormKind : std::uint8_t {
    CONSTANT,  // value
    SUM,       // the products of cover, ORed; no product, or the empty product, is a CONSTANT
    NOT_SUM,   // the negation of the products of cover, written in style
    SELECT,    // term ? first : second; a lone pair is written without parentheses
    AND,       // the factors of term ANDed, and first when there is one; value: a NAND
    OR,        // the one factor of term, a pair without parentheses, | first
    XOR,       // the inputs of chain, highest first, XORed, then first when there is one
};

// How a negated sum is written.
enum class NotStyle : std::uint8_t {
    GROUP,  // !(P1 | P2 ...)
    NAND,   // one product: A3 A2 !& A1
    NOR,    // products after the first of one literal each: P1 | A2 !| A1
};

constexpr std::uint32_t NO_FORM = 0xFFFFFFFFu;

struct Form {
    FormKind kind;
    bool value;                // CONSTANT: its value; XOR: negated (its first operator "!^");
                               // AND: negated (its last operator "!&")
    NotStyle style;            // NOT_SUM
    Term term;                 // SELECT: the condition; AND: the factors; OR: the factor
    std::uint32_t chain;       // XOR: its inputs, bit i for Ai
    std::uint32_t first;       // SELECT: then; AND, OR, XOR: the operand (AND, XOR: or NO_FORM)
    std::uint32_t second;      // SELECT: else
    minimize::Cover products;  // SUM, NOT_SUM: in written order
    Shape shape;
};

// The forms of one search, each referring to forms added before it.
class Forms {
public:
    std::uint32_t constant(bool value);
    // A cover as a sum: the empty cover is the constant 0 and a cover with
    // the empty product the constant 1. The products are put in written
    // order here.
    std::uint32_t sum(const minimize::Cover& cover);
    // The negation of a cover, in the style given, or GROUP where the style
    // does not apply to the cover (nand_applies, nor_applies). A cover that
    // is a constant gives the other constant.
    std::uint32_t not_sum(const minimize::Cover& cover, NotStyle style);
    std::uint32_t select(const Term& condition, std::uint32_t then_part, std::uint32_t else_part);
    // term of at least one factor; of two or more without an operand.
    // Negated, the NAND "A15 A14 !& (...)": a term without pairs (no
    // negated operator may follow a ')') and an operand.
    std::uint32_t and_form(const Term& term, std::uint32_t operand, bool negated = false);
    std::uint32_t or_form(Factor factor, std::uint32_t operand);
    // chain must hold at least one input; with no rest, at least two.
    std::uint32_t xor_chain(std::uint32_t chain, bool negated, std::uint32_t rest);

    const Form& operator[](std::uint32_t index) const { return forms_[index]; }
    std::size_t size() const { return forms_.size(); }

private:
    std::uint32_t add(Form form);
    std::vector<Form> forms_;
};

// Whether a negated cover can be written with a negated operator.
bool nand_applies(const minimize::Cover& cover);
bool nor_applies(const minimize::Cover& cover);

// The shapes of forms not built yet, from their parts' shapes, as the
// Forms calls would give them (terms in written order).
Shape sum_shape(const minimize::Cover& cover);
Shape not_sum_shape(const minimize::Cover& cover, NotStyle style);
Shape select_shape(const Term& condition, const Shape& then_part, const Shape& else_part,
                   bool else_is_one);
Shape and_shape(const Term& term, const Shape* operand, bool negated = false);
Shape or_shape(Factor factor, const Shape& operand);
Shape xor_shape(std::uint32_t chain, bool negated, const Shape* rest);

// The form's value at input combination a (Ai is bit i of a), as the form
// means it.
bool form_value(const Forms& forms, std::uint32_t form, std::uint32_t a);

// ---- Text ----------------------------------------------------------------------------

enum class Spacing : std::uint8_t {
    WIDE,     // "O3 = A14 !A2 | A1 A0": blanks between literals and around operators
    MEDIUM,   // "O3 = A14!A2 | A1A0": products run together
    COMPACT,  // "O3=A14!A2|A1A0": no blank at all; its length is Shape's chars
};

// The right-hand side of the form.
Text render(const Forms& forms, std::uint32_t form, Spacing spacing);

// The whole equation line of the output, without its line end.
Text equation_line(unsigned output, const Forms& forms, std::uint32_t form, Spacing spacing);

// The widest spacing whose line fits LINE_CHARACTERS, and that line; the
// compact line when none fits.
Text fitting_line(unsigned output, const Forms& forms, std::uint32_t form);

// ---- Names -----------------------------------------------------------------------

// A field of input lines, read through a match ("CPU:0xD", "CPU:[0x8..0x9]").
struct FieldNaming {
    Text name;
    std::vector<std::uint8_t> lines;  // its lines, the first the most significant bit
    std::uint32_t flipped;            // bit k: the field's bit k is the negation of the
                                      // input lines[k] stands for
};

// The names an equation is written in, and what a rendering used of them.
// An input's name stands for the input itself (an active-low line's name is
// given for the function whose input is the line negated), the output's for
// the equation's head. A product's literals on a field's lines are written
// as the match where its text is shorter.
struct Naming {
    std::vector<Text> inputs;  // Ai's name, or empty for "Ai"
    Text output;               // the head's name, or empty for "On"
    std::vector<FieldNaming> fields;
    // Set by the rendering: the inputs written by name, the fields matched.
    std::uint32_t inputs_used = 0;
    std::uint64_t fields_used = 0;
};

// The whole equation in names, in the wide spacing (names need the blanks
// between them), without its line end.
Text named_line(unsigned output, const Forms& forms, std::uint32_t form, Naming& naming);

// flat_sum in names.
Text named_flat_sum(unsigned output, const minimize::Cover& cover, bool negated, Naming& naming);

// A sum written with every product of two or more literals after the first
// in parentheses, so that it opens one group at a time however many
// products it has: the form of a line too long to be taken by the tool,
// for another device. Negated (the cover is the complement's) it is
// "!(...)". The same tokens as the sum.
Text flat_sum(unsigned output, const minimize::Cover& cover, bool negated);

}  // namespace equation_text
