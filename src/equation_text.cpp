// Equation text: the forms of a decompiled output, their text and their cost.
#include "equation_text.h"

#include <algorithm>

#include "bits.h"
#include "sorting.h"

namespace equation_text {

using minimize::Cover;
using minimize::Cube;

namespace {

// ---- Factors and terms ---------------------------------------------------------------

Factor literal(unsigned input, bool positive) {
    // The partner has no meaning for a literal and is set to 0; factor_cost and factor_value
    // return for a literal before they read it.
    return Factor{FactorKind::LITERAL, static_cast<std::uint8_t>(input), 0, positive};
}

// The literals of a sum factor, positive first, each highest input first.
std::vector<Factor> sum_literals(Factor f) {
    std::vector<Factor> out;
    for (bool positive : {true, false}) {
        // The test decrements after comparing, so i runs from MAX_INPUTS - 1 down to 0 without the
        // unsigned index wrapping.
        for (unsigned i = minimize::MAX_INPUTS; i-- > 0;) {
            if ((f.sum.used >> i & 1u) == 0 || ((f.sum.positive >> i & 1u) != 0) != positive)
                continue;
            out.push_back(literal(i, positive));
        }
    }
    return out;
}

// A pair written without its parentheses (bare) or with them.
FormCost factor_cost(Factor f, bool bare) {
    // A literal needs no parentheses in either case, so it returns before bare is looked at. A
    // negated one takes a token and a character more, for its '!'.
    if (f.kind == FactorKind::LITERAL) {
        return f.positive ? FormCost{1, name_chars(f.input)} : FormCost{2, name_chars(f.input) + 1};
    }
    // The cost of a pair: two inputs and the operator. "A5^A3" is 3 tokens and 5 characters;
    // "A5!^A3" is still 3 tokens, since "!^" is one operator, but 6 characters.
    FormCost cost{3, name_chars(f.input) + 1 + name_chars(f.partner) + (f.positive ? 0u : 1u)};
    if (f.kind == FactorKind::SUM) {
        cost = FormCost{0, 0};
        // Each literal is counted with an OR after it, and the OR too many is taken off below. The
        // sum must hold at least one literal, or that unsigned subtraction would wrap.
        for (const Factor& l : sum_literals(f)) {
            FormCost c = factor_cost(l, true);
            cost.tokens += c.tokens + 1;  // and its OR
            cost.chars += c.chars + 1;
        }
        cost = FormCost{cost.tokens - 1, cost.chars - 1};
    }
    if (!bare) cost = FormCost{cost.tokens + 2, cost.chars + 2};
    return cost;
}

// Compact factors stand side by side, so the ANDs between them cost tokens but no characters:
// "A5!A3" is 1 + 2 + 1 = 4 tokens and 5 characters. The term must not be empty, or size() - 1
// would wrap.
FormCost term_cost(const Term& term) {
    FormCost cost{0, 0};
    for (Factor f : term) {
        FormCost c = factor_cost(f, false);
        cost.tokens += c.tokens;
        cost.chars += c.chars;
    }
    cost.tokens += static_cast<unsigned>(term.size()) - 1;  // the ANDs, implied in the text
    return cost;
}

bool is_group(Factor f) { return f.kind != FactorKind::LITERAL; }
// A condition of one pair or one sum is written without its parentheses.
bool lone_pair(const Term& term) { return term.size() == 1 && is_group(term[0]); }
// Whether the factor's text begins with '!': a negated literal, or a sum
// without its parentheses whose first literal is negated.
bool factor_leads_with_not(Factor f, bool bare) {
    // A pair begins with an input's name and a parenthesised sum with '(', so neither counts as
    // leading with '!'. sum_literals lists positive literals first, so a bare sum leads with one
    // exactly when all its literals are negated.
    if (f.kind == FactorKind::LITERAL) return !f.positive;
    return bare && f.kind == FactorKind::SUM && !sum_literals(f).front().positive;
}

// As a condition a lone pair or sum is written bare, in an AND never.
bool leads_with_not(const Term& term, bool condition = false) {
    // Looking at term[0] is enough only for a term in written order, where a negated literal comes
    // first just when there is no positive one. Callers pass terms that went through written_term.
    return factor_leads_with_not(term[0], condition && lone_pair(term));
}
// The term ends with a ')': its groups stand last.
bool has_pair(const Term& term) { return is_group(term.back()); }

// A condition that is one pair needs no parentheses: the condition is all
// that stands left of the '?'.
FormCost condition_cost(const Term& term) {
    return lone_pair(term) ? factor_cost(term[0], true) : term_cost(term);
}

// The literals of a product, in a term's written order: after an operator,
// a product that began with '!' would be negated whole by the group the
// tool opens there.
Term literals_of(Cube c) {
    Term out;
    for (unsigned i = minimize::MAX_INPUTS; i-- > 0;) {
        if ((c.used >> i & 1u) != 0) out.push_back(literal(i, (c.positive >> i & 1u) != 0));
    }
    return written_term(std::move(out));
}

FormCost product_cost(Cube c) { return term_cost(literals_of(c)); }

unsigned width(Cube c) { return minimize::literal_count(c); }
// This relies on positive holding bits of used inputs only. A product without literals would pass
// too, but constant covers are dealt with before the order and the shapes are worked out.
bool all_negated(Cube c) { return c.positive == 0; }

// A product of more than one literal after the first product: the tool
// opens a group for it (two tokens), written out when it would begin with
// '!'.
bool grouped(const Cover& products, std::size_t i) { return i > 0 && width(products[i]) > 1; }
// Since written_term puts positive literals first, a product begins with '!' only when all its
// literals are negated. Other grouped products cost the group's two tokens but no characters.
bool written_group(const Cover& products, std::size_t i) {
    return grouped(products, i) && all_negated(products[i]);
}

// An empty cover is 0 everywhere, and a product without literals makes the whole cover 1. The
// value is assigned only when the function returns true, so callers must not read it otherwise.
bool constant_cover(const Cover& cover, bool& value) {
    if (cover.empty()) return value = false, true;
    for (Cube c : cover) {
        if (c.used == 0) return value = true, true;
    }
    return false;
}

// The order the products are written in: the one that may go first without
// a group (more than one literal, a positive one among them), then the
// products of one literal, which need no group, then the rest, the products
// with the higher inputs first.
Cover written_order(const Cover& cover) {
    // The cover must not be empty, because the chosen first product is dereferenced below. For the
    // products A1, !A5!A4 and A7A2 the result is A7A2, A1, !A5!A4, which is written
    // "A7A2|A1|(!A5!A4)": only the last one needs a written group.
    Cover sorted = cover;
    std::sort(sorted.begin(), sorted.end(), minimize::descending);
    auto pick = [&](auto wanted) { return std::find_if(sorted.begin(), sorted.end(), wanted); };
    auto first = pick([](Cube c) { return width(c) > 1 && !all_negated(c); });
    // With no mixed or positive product of several literals, an all-negated one goes first, since
    // the first place spares it both the group's tokens and its parentheses.
    if (first == sorted.end()) first = pick([](Cube c) { return width(c) > 1; });
    // Only products of one literal are left here; a positive one in front keeps the text from
    // beginning with '!', which would cost parentheses when the sum is a part of a conditional.
    if (first == sorted.end()) first = pick([](Cube c) { return c.positive != 0; });
    if (first == sorted.end()) first = sorted.begin();
    // The product is copied out before the erase, which invalidates the iterator.
    Cover out{*first};
    sorted.erase(first);
    for (Cube c : sorted) {
        if (width(c) == 1) out.push_back(c);
    }
    for (Cube c : sorted) {
        if (width(c) > 1) out.push_back(c);
    }
    return out;
}

// A single shape is one that stands anywhere without parentheses of its own: cost_at and depth_at
// return it unchanged in every place.
Shape single_shape(FormCost cost, bool leads_with_not, unsigned depth) {
    return Shape{cost, true, leads_with_not, false, false, false, depth};
}

// The shape of a sum already in written order.
Shape written_sum_shape(const Cover& products) {
    // Worked through for "A7A2|A1|(!A5!A4)": the products take 3 + 1 + 5 tokens, the group 2 and
    // the ORs 2, so 13; the characters are 4 + 2 + 6, with 2 for the parentheses and 2 for the
    // ORs, so 16.
    FormCost cost{0, 0};
    unsigned groups = 0;
    bool written = false;
    for (std::size_t i = 0; i < products.size(); ++i) {
        FormCost p = product_cost(products[i]);
        cost.tokens += p.tokens;
        cost.chars += p.chars;
        if (grouped(products, i)) {
            cost.tokens += 2;
            // Every group adds to the depth, even though the groups stand side by side in the
            // text. Written parentheses add one more level in all, however many products have
            // them.
            ++groups;
        }
        if (written_group(products, i)) {
            cost.chars += 2;
            written = true;
        }
    }
    cost.tokens += static_cast<unsigned>(products.size()) - 1;  // the ORs
    cost.chars += static_cast<unsigned>(products.size()) - 1;
    bool leads = leads_with_not(literals_of(products.front()));
    // Only a lone literal can do without parentheses as an operand. A lone product of several
    // literals is not single, but it may join the factors of an AND, which is what the size test
    // in the returned shape records.
    bool single = products.size() == 1 && width(products.front()) == 1;
    return Shape{
        cost, single, leads, false, false, products.size() == 1, groups + (written ? 1u : 0u)};
}

Shape constant_shape() { return single_shape(FormCost{1, 1}, false, 0); }

}  // namespace

// The order which the rest of the code counts on: positive literals, negated literals, pairs,
// sums. The leading '!' is thus read off the front and a closing ')' off the back.
Term written_term(Term term) {
    auto rank = [](Factor f) {
        if (f.kind == FactorKind::SUM) return 3;
        if (f.kind == FactorKind::PAIR) return 2;
        return f.positive ? 0 : 1;
    };
    // By rank, the higher input first within a rank.
    sorting::stable_sort_by_key(term, [&](Factor f) { return rank(f) * 256u + (255u - f.input); });
    return term;
}

// Flipping the flag turns Ai into !Ai, or "^" into "!^". It suits literals and pairs only: the
// cost, value and text of a sum come from its own literal masks and do not read this flag.
Factor negated(Factor f) {
    f.positive = !f.positive;
    return f;
}

// ---- Costs ----------------------------------------------------------------------------

FormCost cost_at(const Shape& shape, Place place) {
    // A plain product or AND melts into the neighbouring factors without a group; anything else
    // among factors is treated like an operand.
    if (place == Place::FACTORS) {
        return shape.joins_factors ? shape.bare : cost_at(shape, Place::OPERAND);
    }
    FormCost cost = shape.bare;
    if (place == Place::TOP || shape.single) return cost;
    cost.tokens += 2;
    // The group's two tokens are due whether or not it is written, while its characters are due
    // only when the parentheses appear. As a part of a conditional, "A1|A0" gets two tokens more,
    // and "!A1|A0" two tokens and two characters. The test must agree with the one in Writer::at,
    // or the costs would not match the text.
    bool written = place == Place::OPERAND || shape.leads_with_not || shape.leads_with_group ||
                   shape.conditional;
    if (written) cost.chars += 2;
    return cost;
}

// One level is added in exactly the cases where cost_at charges for a group, so the two functions
// have to change together.
unsigned depth_at(const Shape& shape, Place place) {
    if (place == Place::TOP || shape.single) return shape.depth;
    if (place == Place::FACTORS && shape.joins_factors) return shape.depth;
    return shape.depth + 1;
}

// A NAND replaces an AND, so the only product must have at least two literals.
bool nand_applies(const Cover& cover) { return cover.size() == 1 && width(cover.front()) > 1; }

// After the first product, each must be one literal: A5A4 and A1 give "A5A4!|A1". The check runs
// on the written order, because that order decides which product may be the wide one.
bool nor_applies(const Cover& cover) {
    if (cover.size() < 2) return false;
    Cover products = written_order(cover);
    for (std::size_t i = 1; i < products.size(); ++i) {
        if (width(products[i]) != 1) return false;
    }
    return true;
}

// Gives the shape that Forms::sum would store, without adding a form, so a cover can be priced
// before it is kept.
Shape sum_shape(const Cover& cover) {
    bool value;
    if (constant_cover(cover, value)) return constant_shape();
    return written_sum_shape(written_order(cover));
}

Shape not_sum_shape(const Cover& cover, NotStyle style) {
    bool value;
    // The value can be dropped here, since "0" and "1" have the same shape.
    if (constant_cover(cover, value)) return constant_shape();
    Shape sum = written_sum_shape(written_order(cover));
    // The last AND becomes the NAND, or the last OR the NOR: the same
    // tokens, two characters more or one.
    auto by_operator = [&](unsigned more_chars) {
        // For example "A5A4" is 3 tokens and 4 characters, and its NAND "A5!&A4" 3 tokens and 6.
        // The depth is 0 because neither style has a product that needs a group.
        return Shape{FormCost{sum.bare.tokens, sum.bare.chars + more_chars},
                     false,
                     sum.leads_with_not,
                     false,
                     false,
                     false,
                     0};
    };
    // A style that does not apply falls through to the group. Forms::not_sum makes the same
    // fallback, so the style it stores and the shape computed here agree.
    if (style == NotStyle::NAND && nand_applies(cover)) return by_operator(2);
    if (style == NotStyle::NOR && nor_applies(cover)) return by_operator(1);
    // The three extra tokens and characters are "!", "(" and ")": "A5A4|A1" takes 5 tokens and 7
    // characters, "!(A5A4|A1)" 8 and 10. The result brings its own parentheses, so it counts as
    // single.
    return single_shape(FormCost{sum.bare.tokens + 3, sum.bare.chars + 3}, true, sum.depth + 1);
}

Shape select_shape(const Term& condition, const Shape& then_part, const Shape& else_part,
                   bool else_is_one) {
    FormCost c = condition_cost(condition);
    FormCost t = cost_at(then_part, Place::PART), e = cost_at(else_part, Place::PART);
    // An else part of 1 still pays its tokens and those of the ':', though neither is written.
    // "A5?A3" therefore costs 5 tokens, as many as "A5?A3:A1", but 5 characters instead of 8.
    FormCost cost{c.tokens + 1 + t.tokens + 1 + e.tokens, c.chars + 1 + t.chars};
    if (!else_is_one) cost.chars += 1 + e.chars;  // "A5 ? T" leaves out ": 1"
    unsigned depth =
        2 + std::max(depth_at(then_part, Place::PART), depth_at(else_part, Place::PART));
    return Shape{cost, false, leads_with_not(condition, true), false, true, false, depth};
}

// With no operand the shape is that of the term alone. With one, "A5(A3|A1)" costs 1 + 1 + 5 = 7
// tokens and 9 characters; the negated "A5!&(A3|A1)" has the same tokens and 11 characters.
Shape and_shape(const Term& term, const Shape* operand, bool negated) {
    FormCost cost = term_cost(term);
    unsigned depth = has_pair(term) ? 1 : 0;
    if (operand != nullptr) {
        FormCost u = cost_at(*operand, Place::OPERAND);
        // After a ')' an operand that begins with '!' needs its '&' written.
        bool written_and = has_pair(term) && operand->single && operand->leads_with_not;
        cost.tokens += 1 + u.tokens;
        // These characters have to follow the three cases in Writer::and_form: "!&" takes two, a
        // written "&" one, and an implied AND none.
        cost.chars += u.chars + (negated ? 2 : written_and ? 1 : 0);
        depth = std::max(depth, depth_at(*operand, Place::OPERAND));
    }
    // A lone pair or sum is single too, because term_cost has already counted its parentheses.
    bool single = operand == nullptr && term.size() == 1;
    bool group = !single && is_group(term[0]);
    // A negated AND may not join other factors: without a group the negation would no longer cover
    // just its own operands.
    return Shape{cost, single, leads_with_not(term), group, false, !negated, depth};
}

// The factor stands first and is written bare, since "A5^A3|A1" needs no parentheses around the
// pair; the operand after the OR gets them unless it is single.
Shape or_shape(Factor factor, const Shape& operand) {
    FormCost f = factor_cost(factor, true), u = cost_at(operand, Place::OPERAND);
    FormCost cost{f.tokens + 1 + u.tokens, f.chars + 1 + u.chars};
    bool leads = factor_leads_with_not(factor, true);
    return Shape{cost, false, leads, false, false, false, depth_at(operand, Place::OPERAND)};
}

// A negation costs one character and no token, because it turns one "^" into "!^": "A5!^A3" is 3
// tokens and 6 characters. The chain must name at least one input, or inputs - 1 would wrap.
Shape xor_shape(std::uint32_t chain, bool negated, const Shape* rest) {
    FormCost cost{0, negated ? 1u : 0u};
    unsigned inputs = 0;
    for (unsigned i = 0; i < minimize::MAX_INPUTS; ++i) {
        if ((chain >> i & 1u) == 0) continue;
        ++inputs;
        cost.tokens += 1;
        cost.chars += name_chars(i);
    }
    cost.tokens += inputs - 1;  // the operators between the inputs
    cost.chars += inputs - 1;
    unsigned depth = 0;
    if (rest != nullptr) {
        FormCost u = cost_at(*rest, Place::OPERAND);
        cost.tokens += 1 + u.tokens;
        cost.chars += 1 + u.chars;
        depth = depth_at(*rest, Place::OPERAND);
    }
    return Shape{cost, false, false, false, false, false, depth};
}

// ---- Forms ----------------------------------------------------------------------------

std::uint32_t Forms::add(Form form) {
    // A form's index stays valid because forms are only appended here, but a reference to a form
    // may dangle once the vector grows. Parts must be added before the form that refers to them.
    forms_.push_back(std::move(form));
    return static_cast<std::uint32_t>(forms_.size() - 1);
}

namespace {

// Every scalar field gets a definite value, so a maker of forms sets only what its kind uses. The
// shape starts as that of a constant, which Forms::constant keeps as it is.
Form blank_form(FormKind kind) {
    Form f;
    f.kind = kind;
    f.value = false;
    f.style = NotStyle::GROUP;
    f.chain = 0;
    f.first = NO_FORM;
    f.second = NO_FORM;
    f.shape = constant_shape();
    return f;
}

}  // namespace

std::uint32_t Forms::constant(bool value) {
    Form f = blank_form(FormKind::CONSTANT);
    f.value = value;
    return add(std::move(f));
}

std::uint32_t Forms::sum(const Cover& cover) {
    bool value;
    if (constant_cover(cover, value)) return constant(value);
    Form f = blank_form(FormKind::SUM);
    // The products are stored in written order, which Writer::sum and Writer::not_sum print as it
    // stands; the shape must be computed from the same order.
    f.products = written_order(cover);
    f.shape = written_sum_shape(f.products);
    return add(std::move(f));
}

std::uint32_t Forms::not_sum(const Cover& cover, NotStyle style) {
    bool value;
    // The cover describes the complement, so a constant cover gives the opposite constant: an
    // empty one yields 1.
    if (constant_cover(cover, value)) return constant(!value);
    Form f = blank_form(FormKind::NOT_SUM);
    f.products = written_order(cover);
    // The style is corrected before it is stored, because Writer::not_sum trusts it: a NAND prints
    // the first product only, and would lose the others of a larger cover.
    if (style == NotStyle::NAND && !nand_applies(cover)) style = NotStyle::GROUP;
    if (style == NotStyle::NOR && !nor_applies(cover)) style = NotStyle::GROUP;
    f.style = style;
    f.shape = not_sum_shape(cover, style);
    return add(std::move(f));
}

std::uint32_t Forms::select(const Term& condition, std::uint32_t then_part,
                            std::uint32_t else_part) {
    Form f = blank_form(FormKind::SELECT);
    f.term = written_term(condition);
    f.first = then_part;
    f.second = else_part;
    // This reference is used up before add, whose push_back may move the forms. The shape of the
    // new form is a value of its own and does not depend on the parts staying in place.
    const Form& e = forms_[else_part];
    // The same test decides in Writer::bare whether ": 1" is left out, so the counted and the
    // written characters stay equal.
    bool else_is_one = e.kind == FormKind::CONSTANT && e.value;
    f.shape = select_shape(f.term, forms_[then_part].shape, e.shape, else_is_one);
    return add(std::move(f));
}

std::uint32_t Forms::and_form(const Term& term, std::uint32_t operand, bool negated) {
    Form f = blank_form(FormKind::AND);
    f.term = written_term(term);
    // NO_FORM as operand means an AND of the term's factors alone; or_form and select, in
    // contrast, index their operands without such a test.
    f.first = operand;
    f.value = negated;
    f.shape = and_shape(f.term, operand == NO_FORM ? nullptr : &forms_[operand].shape, negated);
    return add(std::move(f));
}

std::uint32_t Forms::or_form(Factor factor, std::uint32_t operand) {
    Form f = blank_form(FormKind::OR);
    f.term = Term{factor};
    f.first = operand;
    f.shape = or_shape(factor, forms_[operand].shape);
    return add(std::move(f));
}

std::uint32_t Forms::xor_chain(std::uint32_t chain, bool negated, std::uint32_t rest) {
    Form f = blank_form(FormKind::XOR);
    f.chain = chain;
    f.value = negated;
    f.first = rest;
    f.shape = xor_shape(chain, negated, rest == NO_FORM ? nullptr : &forms_[rest].shape);
    return add(std::move(f));
}

// ---- Values ---------------------------------------------------------------------------

namespace {

bool factor_value(Factor f, std::uint32_t a) {
    bool x = (a >> f.input & 1u) != 0;
    if (f.kind == FactorKind::LITERAL) return x == f.positive;
    if (f.kind == FactorKind::SUM) {
        // The XOR with the inverted mask leaves a 1 wherever an input has the polarity its literal
        // wants. For A0 | !A1 (used 3, positive 1), a = 2 leaves no used bit and gives 0, while a
        // = 0 leaves bit 1 and gives 1.
        return ((a ^ ~f.sum.positive) & f.sum.used) != 0;  // some literal is 1
    }
    // The inputs differ for "^" and are equal for "!^", so comparing the difference with the flag
    // covers both.
    return (x != ((a >> f.partner & 1u) != 0)) == f.positive;
}

bool term_value(const Term& term, std::uint32_t a) {
    return std::all_of(term.begin(), term.end(), [a](Factor f) { return factor_value(f, a); });
}

bool cover_value(const Cover& cover, std::uint32_t a) {
    // With no products any_of gives false, which agrees with constant_cover taking an empty cover
    // as 0.
    return std::any_of(cover.begin(), cover.end(),
                       [a](Cube c) { return minimize::cube_value(c, a); });
}

}  // namespace

// Works out the function straight from the stored form for one combination of inputs, bit i of a
// being Ai. It reads neither the shape nor the text, and recurses through the part indices.
bool form_value(const Forms& forms, std::uint32_t form, std::uint32_t a) {
    const Form& f = forms[form];
    switch (f.kind) {
    case FormKind::CONSTANT: return f.value;
    case FormKind::SUM: return cover_value(f.products, a);
    case FormKind::NOT_SUM: return !cover_value(f.products, a);
    case FormKind::SELECT: return form_value(forms, term_value(f.term, a) ? f.first : f.second, a);
    case FormKind::AND:
        // Comparing with f.value inverts the result for a negated AND and leaves it alone
        // otherwise.
        return f.value !=
               (term_value(f.term, a) && (f.first == NO_FORM || form_value(forms, f.first, a)));
    case FormKind::OR: return term_value(f.term, a) || form_value(forms, f.first, a);
    case FormKind::XOR: {
        // Starting from the negation flag applies the negation once, whatever the length of the
        // chain.
        bool v = f.value;
        for (unsigned i = 0; i < minimize::MAX_INPUTS; ++i) {
            if ((f.chain >> i & 1u) != 0) v ^= (a >> i & 1u) != 0;
        }
        if (f.first != NO_FORM) v ^= form_value(forms, f.first, a);
        return v;
    }
    }
    return false;
}

// ---- Text -----------------------------------------------------------------------------

namespace {

// The most items a match's bracketed list holds (declarations.h's VALUE_ITEMS).
constexpr std::uint32_t MATCH_ITEMS = 64;

// The match of a field whose value bits `fixed` hold `value` (the others
// free): "F:0xD", "F:[0x8..0xB]", "F:[0x1, 0x5]"; empty where its list would
// take more items than a match holds.
Text match_text(const FieldNaming& field, std::uint32_t fixed, std::uint32_t value) {
    // Free bits below the lowest fixed bit become ranges, and free bits above it separate items.
    // For four lines with bits 3 and 1 fixed to 1 and 0, bit 0 makes runs of two and bit 2 makes
    // two of them: "F:[0x8..0x9, 0xC..0xD]".
    const unsigned width = static_cast<unsigned>(field.lines.size());
    const unsigned digits = (width + 3) / 4;
    unsigned low = 0;  // the free bits below the lowest fixed one make each run
    while (low < width && (fixed >> low & 1u) == 0) ++low;
    // The width must stay below 32, or this shift would be undefined.
    const std::uint32_t all = (std::uint32_t{1} << width) - 1u;
    const std::uint32_t free_high = all & ~fixed & ~((std::uint32_t{1} << low) - 1u);
    const unsigned runs_log = bits::popcount(free_high);
    if ((std::uint32_t{1} << runs_log) > MATCH_ITEMS) return Text();
    Text items;
    for (std::uint32_t r = 0; r < (std::uint32_t{1} << runs_log); ++r) {
        // The bits of r are dealt out to the free places from the lowest up, so the items come out
        // in ascending order.
        std::uint32_t start = value, spread = r;
        for (unsigned b = 0; b < width; ++b) {
            if ((free_high >> b & 1u) == 0) continue;
            start |= (spread & 1u) << b;
            spread >>= 1;
        }
        if (!items.empty()) items += ", ";
        items += Text().hex(start, digits);
        if (low > 0) items += ".." + Text().hex(start + (std::uint32_t{1} << low) - 1u, digits);
    }
    // Brackets are dropped only when every bit is fixed; a single range keeps them.
    const bool single = runs_log == 0 && low == 0;
    return field.name + ":" + (single ? items : "[" + items + "]");
}

// Prints one form into out, recursing through at and bare. It holds a reference to the forms,
// which must outlive it. Its decisions on operators and parentheses mirror the shape functions
// above, so a change to one side needs the same change on the other.
struct Writer {
    const Forms& forms;
    Spacing spacing;
    Text out;
    Naming* naming = nullptr;  // the names, or none for the lines' own

    // An operator with the blanks of the spacing around it.
    void op(const char* text) {
        if (spacing != Spacing::COMPACT) out += ' ';
        out += text;
        if (spacing != Spacing::COMPACT) out += ' ';
    }
    const Text* input_name(unsigned input) const {
        // An input beyond the list or with an empty name falls back to its "A" number.
        if (naming == nullptr || input >= naming->inputs.size()) return nullptr;
        const Text& n = naming->inputs[input];
        return n.empty() ? nullptr : &n;
    }
    void name(unsigned input) {
        if (const Text* n = input_name(input)) {
            out += *n;
            // Marked when the name is actually written; an input absorbed by a field match is not
            // marked here.
            naming->inputs_used |= std::uint32_t{1} << input;
            return;
        }
        out += 'A';
        out.number(input);
    }
    unsigned literal_chars(const Factor& f) const {
        const Text* n = input_name(f.input);
        return (n != nullptr ? static_cast<unsigned>(n->size()) : name_chars(f.input)) +
               (f.positive ? 0u : 1u);
    }
    // The field's match of the literals of term[from, to) on its lines not
    // taken yet, where it is shorter than they are: its text, and the
    // inputs it takes added to taken.
    Text field_match(const FieldNaming& field, const Term& term, std::size_t from, std::size_t to,
                     std::uint32_t& taken) const {
        const unsigned width = static_cast<unsigned>(field.lines.size());
        std::uint32_t fixed = 0, value = 0, inputs = 0;
        unsigned chars = 0, count = 0;
        for (std::size_t i = from; i < to; ++i) {
            const Factor& f = term[i];
            if (f.kind != FactorKind::LITERAL || (taken >> f.input & 1u) != 0) continue;
            for (unsigned k = 0; k < width; ++k) {
                if (field.lines[k] != f.input) continue;
                // The first line of a field is its highest bit: in a field of four lines, the line
                // at k = 2 is bit 1.
                const unsigned bit = width - 1u - k;
                fixed |= std::uint32_t{1} << bit;
                // On a flipped line a positive literal stands for a 0 in the field's value, and a
                // negated one for a 1.
                value |= static_cast<std::uint32_t>(f.positive != ((field.flipped >> k & 1u) != 0))
                         << bit;
                inputs |= std::uint32_t{1} << f.input;
                // Counts the literals as they would be printed, with one blank between neighbours.
                // For lines A7 to A4, "A7 !A6 A5 A4" has 12 characters and "F:0xB" has 5, so the
                // match wins.
                chars += literal_chars(f) + (count > 0 ? 1u : 0u);
                ++count;
            }
        }
        if (count == 0) return Text();
        Text match = match_text(field, fixed, value);
        // On a tie the literals stay. The inputs are added to taken only after this test, so a
        // rejected match leaves them free for a later field.
        if (match.empty() || match.size() >= chars) return Text();
        taken |= inputs;
        return match;
    }
    // The matches that take the literals of term[from, to) they are shorter
    // than, each field once, in the fields' order.
    std::vector<Text> matches(const Term& term, std::size_t from, std::size_t to,
                              std::uint32_t& taken) const {
        std::vector<Text> out_matches;
        if (naming == nullptr) return out_matches;
        for (std::size_t fi = 0; fi < naming->fields.size(); ++fi) {
            Text m = field_match(naming->fields[fi], term, from, to, taken);
            if (m.empty()) continue;
            // The writer may update this from a const method because naming is a pointer to data
            // outside it. The mask has 64 bits, which bounds the number of fields.
            naming->fields_used |= std::uint64_t{1} << fi;
            out_matches.push_back(std::move(m));
        }
        return out_matches;
    }
    void factor(Factor f, bool bare) {
        if (f.kind == FactorKind::LITERAL) {
            if (!f.positive) out += '!';
            name(f.input);
            return;
        }
        if (!bare) out += '(';
        if (f.kind == FactorKind::SUM) {
            const std::vector<Factor> literals = sum_literals(f);
            for (std::size_t i = 0; i < literals.size(); ++i) {
                if (i > 0) op("|");
                factor(literals[i], true);
            }
        } else {
            name(f.input);
            op(f.positive ? "^" : "!^");
            name(f.partner);
        }
        if (!bare) out += ')';
    }
    // Factors side by side, joined by the implied AND.
    // A match stands first, as a positive input does.
    void factors(const Term& term, std::size_t from, std::size_t to) {
        // The set starts empty at each call, so the same field can be matched again in another
        // product.
        std::uint32_t taken = 0;
        bool first = true;
        for (const Text& m : matches(term, from, to, taken)) {
            if (!first && spacing == Spacing::WIDE) out += ' ';
            out += m;
            first = false;
        }
        for (std::size_t i = from; i < to; ++i) {
            // Only literals are skipped: a pair or a sum may mention a taken input and must still
            // be written, as the match says nothing about it.
            if (term[i].kind == FactorKind::LITERAL && (taken >> term[i].input & 1u) != 0) continue;
            if (!first && spacing == Spacing::WIDE) out += ' ';
            factor(term[i], false);
            first = false;
        }
    }
    void product(Cube c) {
        Term t = literals_of(c);
        factors(t, 0, t.size());
    }
    // The products; the last OR written as `last_or` ("!|" for a NOR).
    void sum(const Cover& products, const char* last_or) {
        for (std::size_t i = 0; i < products.size(); ++i) {
            // With one product no operator is written at all, so last_or takes effect only from
            // two products on.
            if (i > 0) op(i + 1 == products.size() ? last_or : "|");
            bool parenthesised = written_group(products, i);
            if (parenthesised) out += '(';
            product(products[i]);
            if (parenthesised) out += ')';
        }
    }
    void not_sum(const Form& f) {
        switch (f.style) {
        case NotStyle::GROUP:
            out += "!(";
            sum(f.products, "|");
            out += ')';
            return;
        case NotStyle::NAND: {
            Term t = literals_of(f.products.front());
            // The last literal is kept out of the range so that a field match cannot absorb it;
            // "!&" needs something on its right.
            factors(t, 0, t.size() - 1);
            op("!&");
            factor(t.back(), false);
            return;
        }
        case NotStyle::NOR: sum(f.products, "!|"); return;
        }
    }
    void xor_chain(const Form& f) {
        // One inverted operator negates the whole chain, so the first one written takes it and the
        // others stay plain: "A5!^A3^A1". A negated chain thus needs at least two inputs or a
        // rest.
        bool first = true, negation_written = !f.value;
        for (unsigned i = minimize::MAX_INPUTS; i-- > 0;) {
            if ((f.chain >> i & 1u) == 0) continue;
            if (!first) {
                op(negation_written ? "^" : "!^");
                negation_written = true;
            }
            first = false;
            name(i);
        }
        if (f.first == NO_FORM) return;
        // With a chain of one input no operator has been written yet, so a negation is carried by
        // the one before the rest.
        op(negation_written ? "^" : "!^");
        at(f.first, Place::OPERAND);
    }
    void and_form(const Form& f) {
        factors(f.term, 0, f.term.size());
        if (f.first == NO_FORM) return;
        const Shape& s = forms[f.first].shape;
        if (f.value) {
            op("!&");
        } else if (has_pair(f.term) && s.single && s.leads_with_not) {
            // The cases are tested in the order in which and_shape counts them. Otherwise the AND
            // is implied, and outside the compact spacing a blank shows it.
            op("&");
        } else if (spacing != Spacing::COMPACT) {
            out += ' ';
        }
        at(f.first, Place::OPERAND);
    }
    void bare(const Form& f) {
        switch (f.kind) {
        case FormKind::CONSTANT: out += f.value ? '1' : '0'; return;
        case FormKind::SUM: sum(f.products, "|"); return;
        case FormKind::NOT_SUM: not_sum(f); return;
        case FormKind::SELECT: {
            if (lone_pair(f.term)) {
                factor(f.term[0], true);
            } else {
                factors(f.term, 0, f.term.size());
            }
            op("?");
            at(f.first, Place::PART);
            const Form& e = forms[f.second];
            if (e.kind == FormKind::CONSTANT && e.value) return;
            op(":");
            at(f.second, Place::PART);
            return;
        }
        case FormKind::AND: and_form(f); return;
        case FormKind::OR:
            factor(f.term[0], true);
            op("|");
            at(f.first, Place::OPERAND);
            return;
        case FormKind::XOR: xor_chain(f); return;
        }
    }
    void at(std::uint32_t index, Place place) {
        const Form& f = forms[index];
        const Shape& s = f.shape;
        // A part of a conditional may stay bare unless it begins with '!' or a group, or is itself
        // a conditional; an operand gets parentheses unless it is single. These are the cases
        // where cost_at adds two characters.
        bool parenthesised =
            place == Place::PART
                ? !s.single && (s.leads_with_not || s.leads_with_group || s.conditional)
                : place == Place::OPERAND && !s.single;
        if (parenthesised) out += '(';
        bare(f);
        if (parenthesised) out += ')';
    }
};

Text head(unsigned output, Spacing spacing) {
    Text text("O");
    text.number(output);
    return text += spacing == Spacing::COMPACT ? "=" : " = ";
}

}  // namespace

Text render(const Forms& forms, std::uint32_t form, Spacing spacing) {
    Writer w{forms, spacing, Text()};
    w.at(form, Place::TOP);
    return w.out;
}

Text equation_line(unsigned output, const Forms& forms, std::uint32_t form, Spacing spacing) {
    return head(output, spacing) + render(forms, form, spacing);
}

Text fitting_line(unsigned output, const Forms& forms, std::uint32_t form) {
    // The more readable spacings are tried first, and a line of exactly LINE_CHARACTERS still
    // fits.
    for (Spacing s : {Spacing::WIDE, Spacing::MEDIUM}) {
        Text line = equation_line(output, forms, form, s);
        if (line.size() <= LINE_CHARACTERS) return line;
    }
    // The compact line is returned without being measured, so a caller that needs it to fit must
    // check its length.
    return equation_line(output, forms, form, Spacing::COMPACT);
}

namespace {

// The sum of flat_sum, in the writer's spacing and names.
Text flat_text(Writer& w, const Cover& cover, bool negated) {
    Forms forms;
    // Forms::sum is used for its handling of constants and its written order; the form lives only
    // as long as this call.
    std::uint32_t form = forms.sum(cover);
    const Form& f = forms[form];
    if (f.kind == FormKind::CONSTANT) {
        // A constant is written as its final value, with the negation already applied, rather than
        // as "!(1)".
        w.out += (f.value != negated) ? '1' : '0';
        return w.out;
    }
    if (negated) w.out += "!(";
    for (std::size_t i = 0; i < f.products.size(); ++i) {
        if (i > 0) w.op("|");
        // Every group is written here, not just those beginning with '!': the sum of A5A4 and A3A1
        // becomes "A5A4 | (A3A1)" in the medium spacing.
        bool parenthesised = grouped(f.products, i);
        if (parenthesised) w.out += '(';
        w.product(f.products[i]);
        if (parenthesised) w.out += ')';
    }
    if (negated) w.out += ')';
    return w.out;
}

Text named_head(unsigned output, const Naming& naming) {
    // Without a name of its own the output keeps its "O" number.
    if (naming.output.empty()) return head(output, Spacing::WIDE);
    return naming.output + " = ";
}

}  // namespace

Text flat_sum(unsigned output, const Cover& cover, bool negated) {
    Forms forms;
    // The writer needs a Forms to refer to, but this one stays empty: flat_text builds its own and
    // prints products straight from it.
    Writer w{forms, Spacing::MEDIUM, Text()};
    return head(output, Spacing::MEDIUM) + flat_text(w, cover, negated);
}

Text named_line(unsigned output, const Forms& forms, std::uint32_t form, Naming& naming) {
    // Writing the line also records in naming which inputs and fields appeared by name, so those
    // marks are complete only after this call. They are added to what is already there, not reset.
    Writer w{forms, Spacing::WIDE, Text(), &naming};
    w.at(form, Place::TOP);
    return named_head(output, naming) + w.out;
}

Text named_flat_sum(unsigned output, const Cover& cover, bool negated, Naming& naming) {
    Forms forms;
    Writer w{forms, Spacing::WIDE, Text(), &naming};
    // Unlike flat_sum this uses the wide spacing, where blanks separate the factors of a product,
    // so names do not run into each other.
    return named_head(output, naming) + flat_text(w, cover, negated);
}

}  // namespace equation_text
