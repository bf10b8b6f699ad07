// The forms of a decompiled equation against the real translator: for
// random forms of every kind, nested in every place, in every spacing, the
// text translates without a message into exactly the tokens the cost model
// says, its compact line has exactly the characters it says, the image the
// tool computes from it is the form's value at every address of a 2716,
// and the warnings find nothing to say (the textbook reading agrees with
// the tool's, so that the text passes --werror). Then the texts of a few
// forms, byte for byte.
#include "equation_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "decompile_mode.h"
#include "evaluate.h"
#include "support/memory_streams.h"
#include "support/random.h"
#include "warnings.h"
#include "workarea.h"

namespace {

using equation_text::Factor;
using equation_text::FactorKind;
using equation_text::Forms;
using equation_text::NO_FORM;
using equation_text::NotStyle;
using equation_text::Spacing;
using equation_text::Term;
using minimize::Cover;
using minimize::Cube;
using random_cases::Random;

constexpr unsigned INPUTS = 11;  // a 2716
constexpr unsigned SIZE = 1u << INPUTS;

// ---- Random forms, as the search builds them: no constant as an operand ------------------

// Inputs drawn without repetition.
struct Draw {
    Random& random;
    std::uint32_t taken = 0;
    unsigned input() {
        unsigned i;
        do {
            i = random.below(INPUTS);
        } while ((taken >> i & 1u) != 0);
        taken |= 1u << i;
        return i;
    }
};

Cube random_product(Random& random) {
    Draw draw{random};
    Cube c{0, 0};
    for (unsigned n = 1 + random.below(4); n > 0; --n) {
        unsigned i = draw.input();
        c.used |= 1u << i;
        if (random.chance(2)) c.positive |= 1u << i;
    }
    return c;
}

Cover random_cover(Random& random) {
    Cover cover;
    for (unsigned n = 1 + random.below(4); n > 0; --n) cover.push_back(random_product(random));
    return cover;
}

Term random_term(Random& random, unsigned factors) {
    Draw draw{random};
    Term term;
    for (unsigned n = 0; n < factors; ++n) {
        unsigned i = draw.input();
        if (random.chance(4) && draw.taken != (1u << INPUTS) - 1) {
            // A sum of two or three literals, the highest input its name.
            Cube sum{1u << i, random.chance(2) ? 1u << i : 0u};
            unsigned high = i;
            for (unsigned m = 1 + random.below(2); m > 0 && draw.taken != (1u << INPUTS) - 1; --m) {
                unsigned j = draw.input();
                sum.used |= 1u << j;
                if (random.chance(2)) sum.positive |= 1u << j;
                if (j > high) high = j;
            }
            if (sum.used == 1u << i) {
                term.push_back(Factor{FactorKind::LITERAL, static_cast<std::uint8_t>(i), 0,
                                      sum.positive != 0});
            } else {
                term.push_back(
                    Factor{FactorKind::SUM, static_cast<std::uint8_t>(high), 0, true, sum});
            }
        } else if (random.chance(3) && draw.taken != (1u << INPUTS) - 1) {
            unsigned j = draw.input();
            term.push_back(Factor{FactorKind::PAIR, static_cast<std::uint8_t>(i > j ? i : j),
                                  static_cast<std::uint8_t>(i > j ? j : i), random.chance(2)});
        } else {
            term.push_back(
                Factor{FactorKind::LITERAL, static_cast<std::uint8_t>(i), 0, random.chance(2)});
        }
    }
    return term;
}

std::uint32_t random_form(Forms& forms, Random& random, unsigned depth);

// A form that is not a constant.
std::uint32_t random_operand(Forms& forms, Random& random, unsigned depth) {
    for (;;) {
        std::uint32_t f = random_form(forms, random, depth);
        if (forms[f].kind != equation_text::FormKind::CONSTANT) return f;
    }
}

std::uint32_t random_form(Forms& forms, Random& random, unsigned depth) {
    unsigned kind = depth == 0 ? random.below(3) : random.below(8);
    switch (kind) {
    case 0: return forms.sum(random_cover(random));
    case 1: {
        static const NotStyle STYLES[] = {NotStyle::GROUP, NotStyle::NAND, NotStyle::NOR};
        return forms.not_sum(random_cover(random), STYLES[random.below(3)]);
    }
    case 2: return forms.constant(random.chance(2));
    case 3:
    case 4: {
        std::uint32_t t = random_form(forms, random, depth - 1);
        std::uint32_t e = random_form(forms, random, depth - 1);
        return forms.select(random_term(random, 1 + random.below(2)), t, e);
    }
    case 5: {
        unsigned factors = 1 + random.below(3);
        bool operand = factors == 1 || random.chance(2);
        return forms.and_form(random_term(random, factors),
                              operand ? random_operand(forms, random, depth - 1) : NO_FORM);
    }
    case 6:
        return forms.or_form(random_term(random, 1)[0], random_operand(forms, random, depth - 1));
    default: {
        Draw draw{random};
        std::uint32_t chain = 0;
        unsigned inputs = 1 + random.below(3);
        for (unsigned n = 0; n < inputs; ++n) chain |= 1u << draw.input();
        bool rest = inputs == 1 || random.chance(2);
        return forms.xor_chain(chain, random.chance(2),
                               rest ? random_operand(forms, random, depth - 1) : NO_FORM);
    }
    }
}

// ---- What the tool makes of a line ---------------------------------------------------------

struct Translated {
    bool translated;
    unsigned tokens;
    std::vector<bool> values;  // O0 of the image the tool computes
    unsigned warnings;         // of --warn
};

// A form whose value is a constant, but is not written as one, gets the
// warning that says so; the search writes such a function as the constant.
Translated translated(WorkArea& work, const std::string& line, bool constant) {
    StatementCollector statements;
    // The type line takes no token.
    decompile_mode::Measured m =
        decompile_mode::measure(work, ("/2716\n" + line + "\n").c_str(), nullptr, &statements);
    Translated t{m.translated, m.tokens, {}, 0};
    if (!m.translated) return t;
    streams::StringSink err;
    EXPECT_TRUE(compute_rom_image(work, err)) << line;
    for (unsigned a = 0; a < SIZE; ++a) t.values.push_back((work.rom_image[a] & 1u) != 0);
    auto store = std::make_unique<WarningStore>();
    WarningTotals totals =
        report_warnings(work, *store, statements, "D.EQU", DiagStyle::PLAIN, err);
    EXPECT_TRUE(totals.complete) << line;
    t.warnings = totals.warnings;
    EXPECT_EQ(totals.warnings, constant ? 1u : 0u) << line << "\n" << err.text;
    return t;
}

TEST(EquationText, RandomFormsTranslateAsTheirCostsAndValuesSay) {
    Random random(0x5EED7E47);
    auto work = std::make_unique<WorkArea>();
    unsigned checked = 0;
    for (int n = 0; n < 1500; ++n) {
        Forms forms;
        std::uint32_t form = random_form(forms, random, 1 + random.below(3));
        const equation_text::Shape& shape = forms[form].shape;
        std::string compact = equation_text::render(forms, form, Spacing::COMPACT).c_str();
        ASSERT_EQ(compact.size(), shape.bare.chars) << compact;
        if (compact.size() + 3 > equation_text::LINE_CHARACTERS) continue;
        std::vector<bool> meant;
        for (std::uint32_t a = 0; a < SIZE; ++a) meant.push_back(form_value(forms, form, a));
        for (Spacing spacing : {Spacing::WIDE, Spacing::MEDIUM, Spacing::COMPACT}) {
            std::string line = equation_text::equation_line(0, forms, form, spacing).c_str();
            if (line.size() > equation_text::LINE_CHARACTERS) continue;
            // No warning: the textbook reading gives the tool's value.
            bool constant =
                forms[form].kind != equation_text::FormKind::CONSTANT &&
                std::all_of(meant.begin(), meant.end(), [&](bool v) { return v == meant[0]; });
            Translated t = translated(*work, line, constant);
            ASSERT_TRUE(t.translated) << line;
            EXPECT_EQ(t.tokens, shape.bare.tokens + 3) << line;  // with O0, '=' and the end
            EXPECT_EQ(t.values, meant) << line;
            ++checked;
        }
    }
    EXPECT_GT(checked, 2000u);
}

// ---- Texts -----------------------------------------------------------------------------------

Cube product(std::initializer_list<int> literals) {
    Cube c{0, 0};
    for (int l : literals) {
        unsigned i = static_cast<unsigned>(l < 0 ? -l : l) - (l < 0 ? 100u : 0u);
        c.used |= 1u << i;
        if (l >= 0) c.positive |= 1u << i;
    }
    return c;
}
// -100 - i stands for !Ai, so that !A0 can be written.
constexpr int NOT(int i) { return -100 - i; }

Factor input(unsigned i, bool positive = true) {
    return Factor{FactorKind::LITERAL, static_cast<std::uint8_t>(i), 0, positive};
}
Factor pair(unsigned i, unsigned j, bool differ = true) {
    return Factor{FactorKind::PAIR, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j),
                  differ};
}

TEST(EquationText, TextsOfEachForm) {
    Forms f;
    struct Case {
        std::uint32_t form;
        const char* wide;
        const char* compact;
    };
    const Cover decoder{product({14, 13, NOT(12)}), product({NOT(3), NOT(2)}), product({NOT(9)}),
                        product({5})};
    const std::uint32_t sum = f.sum(decoder);
    const std::uint32_t nand = f.not_sum({product({NOT(7), 4, 3})}, NotStyle::NAND);
    const std::uint32_t nor =
        f.not_sum({product({3, 2}), product({1}), product({NOT(0)})}, NotStyle::NOR);
    const std::uint32_t group =
        f.not_sum({product({NOT(3), NOT(2)}), product({1})}, NotStyle::GROUP);
    const Case cases[] = {
        // The product that may go first, then the single inputs, then the
        // rest; an all-negated product after the first in parentheses.
        {sum, "A14 A13 !A12 | !A9 | A5 | (!A3 !A2)", "A14A13!A12|!A9|A5|(!A3!A2)"},
        {nand, "A4 A3 !& !A7", "A4A3!&!A7"},
        {nor, "A3 A2 | A1 !| !A0", "A3A2|A1!|!A0"},
        {group, "!(!A3 !A2 | A1)", "!(!A3!A2|A1)"},
        {f.constant(false), "0", "0"},
        // A part that begins with '!' or is a conditional is parenthesised;
        // an else part 1 is left out.
        {f.select({input(14)}, nand, f.constant(true)), "A14 ? A4 A3 !& !A7", "A14?A4A3!&!A7"},
        {f.select({input(14)}, group, f.select({input(2)}, sum, f.constant(false))),
         "A14 ? !(!A3 !A2 | A1) : (A2 ? A14 A13 !A12 | !A9 | A5 | (!A3 !A2) : 0)",
         "A14?!(!A3!A2|A1):(A2?A14A13!A12|!A9|A5|(!A3!A2):0)"},
        {f.select({pair(7, 3)}, f.sum({product({7})}), f.constant(false)), "A7 ^ A3 ? A7 : 0",
         "A7^A3?A7:0"},
        {f.select({pair(7, 3, false), input(9, false), input(10)}, nor, group),
         "A10 !A9 (A7 !^ A3) ? A3 A2 | A1 !| !A0 : !(!A3 !A2 | A1)",
         "A10!A9(A7!^A3)?A3A2|A1!|!A0:!(!A3!A2|A1)"},
        // After a ')' an operand that begins with '!' gets a written '&'.
        {f.and_form({pair(6, 2, false), pair(5, 1, false), input(9)}, group),
         "A9 (A6 !^ A2) (A5 !^ A1) & !(!A3 !A2 | A1)", "A9(A6!^A2)(A5!^A1)&!(!A3!A2|A1)"},
        {f.and_form({input(4, false)}, nor), "!A4 (A3 A2 | A1 !| !A0)", "!A4(A3A2|A1!|!A0)"},
        {f.or_form(pair(3, 0), f.sum({product({1})})), "A3 ^ A0 | A1", "A3^A0|A1"},
        {f.xor_chain((1u << 5) | (1u << 1), true, sum),
         "A5 !^ A1 ^ (A14 A13 !A12 | !A9 | A5 | (!A3 !A2))", "A5!^A1^(A14A13!A12|!A9|A5|(!A3!A2))"},
        {f.xor_chain(1u << 8, true, group), "A8 !^ !(!A3 !A2 | A1)", "A8!^!(!A3!A2|A1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(equation_text::render(f, c.form, Spacing::WIDE).c_str()), c.wide);
        EXPECT_EQ(std::string(equation_text::render(f, c.form, Spacing::COMPACT).c_str()),
                  c.compact);
    }
}

// Each line at the limit of 79 characters, or one beyond it: a line of
// exactly 79 is kept in the widest spacing that makes it.
TEST(EquationText, TheWidestSpacingThatFitsAndTheFlatSum) {
    // The products A10 A0 .. A10 A<pairs - 1> and one literal.
    auto sum_of = [](unsigned pairs, unsigned literal) {
        Cover cover;
        for (unsigned i = 0; i < pairs; ++i) cover.push_back(product({10, static_cast<int>(i)}));
        cover.push_back(product({static_cast<int>(literal)}));
        return cover;
    };
    const struct {
        unsigned pairs, literal;
        std::string line;
    } cases[] = {
        // Wide at 79.
        {8, 9, "O3 = A10 A7 | A9 | A10 A6 | A10 A5 | A10 A4 | A10 A3 | A10 A2 | A10 A1 | A10 A0"},
        // Wide at 80, medium at 72.
        {8, 10, "O3 = A10A7 | A10 | A10A6 | A10A5 | A10A4 | A10A3 | A10A2 | A10A1 | A10A0"},
        // Medium at 79.
        {9, 9, "O3 = A10A8 | A9 | A10A7 | A10A6 | A10A5 | A10A4 | A10A3 | A10A2 | A10A1 | A10A0"},
        // Medium at 80.
        {9, 10, "O3=A10A8|A10|A10A7|A10A6|A10A5|A10A4|A10A3|A10A2|A10A1|A10A0"},
    };
    for (const auto& c : cases) {
        Forms f;
        const std::uint32_t form = f.sum(sum_of(c.pairs, c.literal));
        EXPECT_EQ(std::string(equation_text::fitting_line(3, f, form).c_str()), c.line);
    }
    Cover cover;
    for (unsigned i = 0; i < 9; ++i) cover.push_back(product({10, static_cast<int>(i)}));
    EXPECT_EQ(std::string(equation_text::flat_sum(3, cover, true).c_str()),
              "O3 = !(A10A8 | (A10A7) | (A10A6) | (A10A5) | (A10A4) | (A10A3) | (A10A2) | "
              "(A10A1) | (A10A0))");
}

}  // namespace
