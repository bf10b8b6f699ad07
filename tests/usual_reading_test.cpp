// The textbook reading of an equation's text: its grouping, shown by the
// fully parenthesised rendering; the texts it refuses; and, on random fully
// parenthesised equations, where every reading must agree, its value at
// every address against an evaluation of its own and against the tool's.
#include "usual_reading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "evaluate.h"
#include "streams.h"
#include "support/line_ends.h"
#include "support/memory_streams.h"
#include "support/random.h"
#include "support/work_areas.h"
#include "tokens.h"
#include "warnings.h"
#include "workarea.h"

namespace {

using streams::StringSink;

std::string rendering(const std::string& text, std::uint8_t highest_input = MAX_NUMBER) {
    auto tree = std::make_unique<ExprTree>();
    if (!read_usual(text.data(), text.size(), *tree, highest_input)) return "(refused)";
    char rendered[RENDER_SIZE];
    render_tree(*tree, rendered, sizeof rendered);
    return rendered;
}

struct ReadingCase {
    const char* text;
    const char* reading;
};

const ReadingCase READINGS[] = {
    // AND before XOR before OR, each from the left.
    {"A1 | A2 & A3", "A1 | (A2 & A3)"},
    {"A1 & A2 | A3", "(A1 & A2) | A3"},
    {"A1 ^ A2 & A3 | A4", "(A1 ^ (A2 & A3)) | A4"},
    {"A1 | A2 ^ A3 & A4", "A1 | (A2 ^ (A3 & A4))"},
    {"A1 & A2 ^ A3 | A4 & A5 ^ A6", "((A1 & A2) ^ A3) | ((A4 & A5) ^ A6)"},
    {"A1 | A2 | A3", "(A1 | A2) | A3"},
    {"A1 ^ A2 ^ A3", "(A1 ^ A2) ^ A3"},
    {"A1 & A2 & A3", "(A1 & A2) & A3"},
    // A negated operator ranks with its plain one.
    {"A1 !| A2 !^ A3 !& A4", "A1 !| (A2 !^ (A3 !& A4))"},
    {"A1 !& A2 & A3", "(A1 !& A2) & A3"},
    {"A1 & A2 !& A3", "(A1 & A2) !& A3"},
    {"A1 !^ A2 ^ A3", "(A1 !^ A2) ^ A3"},
    {"A1 !^ A2 !| A3", "(A1 !^ A2) !| A3"},
    {"A1 | A2 !| A3", "(A1 | A2) !| A3"},
    // NOT binds first.
    {"!A1 & A2", "!A1 & A2"},
    {"A1 | !A2 & A3", "A1 | (!A2 & A3)"},
    {"!(A1 | A2) & A3", "!(A1 | A2) & A3"},
    {"!(A1)", "!A1"},
    {"!(!A1)", "!(!A1)"},
    {"!(1) | A1", "!(1) | A1"},
    // Operands side by side: AND, and AND NOT, at AND's rank.
    {"a0!a7a9", "(A0 & !A7) & A9"},
    {"A1 A2 | A3", "(A1 & A2) | A3"},
    {"A1 | A2 A3 | A4 A5", "(A1 | (A2 & A3)) | (A4 & A5)"},
    {"A1 ^ A2 A3", "A1 ^ (A2 & A3)"},
    {"A1 ! A2", "A1 & !A2"},
    {"A1 !A2 !& A3", "(A1 & !A2) !& A3"},
    {"A1!(A2 ^ A3)", "A1 & !(A2 ^ A3)"},
    {"(A1)(A2)", "A1 & A2"},
    {"(A1) A2", "A1 & A2"},
    {"1 A2", "1 & A2"},
    {"1(A2)", "1 & A2"},
    {"A1(A2 | A3)", "A1 & (A2 | A3)"},
    // Parentheses group and leave no trace of their own.
    {"(A1 | A2) & A3", "(A1 | A2) & A3"},
    {"((A1))", "A1"},
    {"(A3!|A5)^!A1", "(A3 !| A5) ^ !A1"},
    {"A1 | (A2) & A3", "A1 | (A2 & A3)"},
    // The conditional: loosest, from the right, ':' to the nearest '?', else 1.
    {"A1 ? A2 : A3 ? A4 : A5", "A1 ? A2 : (A3 ? A4 : A5)"},
    {"A1 ? A2 ? A3 : A4", "A1 ? (A2 ? A3 : A4) : 1"},
    {"A1 ? A2 ? A3 : A4 : A5", "A1 ? (A2 ? A3 : A4) : A5"},
    {"A1 ? A2 ? A3", "A1 ? (A2 ? A3 : 1) : 1"},
    {"A1 ? A2", "A1 ? A2 : 1"},
    {"A1 | A2 & A3 ? A4 : A5", "(A1 | (A2 & A3)) ? A4 : A5"},
    {"A1 ? A2 & A3 : A4 | A5", "A1 ? (A2 & A3) : (A4 | A5)"},
    {"A1 ? A2 : (A3) & A4", "A1 ? A2 : (A3 & A4)"},
    {"(A1 ? A2) & A3", "(A1 ? A2 : 1) & A3"},
    {"(A1 ? A2 : A3) ? A4 : A5", "(A1 ? A2 : A3) ? A4 : A5"},
    {"a0!a7a9?A2:A3", "((A0 & !A7) & A9) ? A2 : A3"},
    {"A1 ? 0 : 1", "A1 ? 0 : 1"},
    // Numbers, blanks and letters as the language has them.
    {"A007 &\tA14", "A7 & A14"},
    {"  0 | 1  ", "0 | 1"},
    {"a14!&a0", "A14 !& A0"},
};

TEST(UsualReading, GroupsByTextbookPrecedence) {
    for (const ReadingCase& c : READINGS) {
        EXPECT_EQ(rendering(c.text), c.reading) << c.text;
    }
}

// No equation, or one beyond what the parser holds: refused, never half read.
TEST(UsualReading, RefusesWhatIsNoEquation) {
    const std::string refused[] = {
        "",
        "   ",
        "A1 |",
        "| A1",
        "A1 & & A2",
        "(A1",
        "A1)",
        "()",
        "A15",
        "A",
        "A 1",
        "A1 : A2",
        "A1 ? A2 : A3 : A4",
        "A1 ? : A2",
        "A1 ?",
        "!!A1",
        "A1 ! & A2",
        "A1 $ A2",
        "A1 = A2",
        std::string(150, '(') + "A1" + std::string(150, ')'),
        [] {
            std::string many;
            for (int i = 0; i < 200; ++i) many += "A1";
            return many;
        }(),
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(rendering(text), "(refused)") << text;
    }
}

// A --chip run's inputs go up to A19; a classic run's stop at A14.
TEST(UsualReading, InputsUpToTheRunsHighest) {
    EXPECT_EQ(rendering("A19 | A15 & A0", CHIP_MAX_INPUT), "A19 | (A15 & A0)");
    EXPECT_EQ(rendering("A20 | A0", CHIP_MAX_INPUT), "(refused)");
    EXPECT_EQ(rendering("A15 | A0"), "(refused)");
}

// A text is never read beyond the length given.
TEST(UsualReading, ReadsOnlyTheLengthGiven) {
    const char text[] = "A1 | A2 & A3";
    EXPECT_EQ(rendering(std::string(text, 7)), "A1 | A2");
    auto tree = std::make_unique<ExprTree>();
    EXPECT_FALSE(read_usual(text, 5, *tree));  // "A1 | "
}

TEST(UsualReading, CompilesOnlyWhatFits) {
    auto tree = std::make_unique<ExprTree>();
    ASSERT_TRUE(read_usual("A1 & A2", 7, *tree));
    auto program = std::make_unique<PostfixProgram>();
    program->length = POSTFIX_CAPACITY - 3;  // room for three of its four operations
    EXPECT_FALSE(compile_tree(*tree, 1, *program));
    EXPECT_EQ(program->length, POSTFIX_CAPACITY - 3);
    program->length = POSTFIX_CAPACITY - 4;
    EXPECT_TRUE(compile_tree(*tree, 1, *program));
    EXPECT_EQ(program->length, POSTFIX_CAPACITY);

    char small[8];
    EXPECT_EQ(render_tree(*tree, small, sizeof small), 7u);
    EXPECT_STREQ(small, "A1 & A2");
    EXPECT_EQ(render_tree(*tree, small, 7), 0u);
    EXPECT_STREQ(small, "");
}

// ---- Random fully parenthesised equations ----------------------------------------

using random_cases::Random;

// An equation of the test's own, its value by definition.
struct Term {
    enum Kind { INPUT, CONSTANT, NOT, AND, NAND, XOR, XNOR, OR, NOR, SELECT } kind;
    unsigned value = 0;  // input number or constant
    std::vector<Term> parts;

    bool at(unsigned address) const {
        auto part = [&](std::size_t i) { return parts[i].at(address); };
        switch (kind) {
        case INPUT: return (address >> value) & 1u;
        case CONSTANT: return value != 0;
        case NOT: return !part(0);
        case AND: return part(0) && part(1);
        case NAND: return !(part(0) && part(1));
        case XOR: return part(0) != part(1);
        case XNOR: return part(0) == part(1);
        case OR: return part(0) || part(1);
        case NOR: return !(part(0) || part(1));
        case SELECT: return part(0) ? part(1) : part(2);
        }
        return false;
    }
    bool leaf() const { return kind == INPUT || kind == CONSTANT || negated_input(); }
    bool negated_input() const { return kind == NOT && parts[0].kind == INPUT; }
    bool compound() const { return kind >= AND; }
};

// Inputs of a 2716, so that every address of the chip tells.
constexpr unsigned INPUTS = 11;

Term make_leaf(Random& random) {
    Term term;
    unsigned pick = random.below(6);
    if (pick == 0) {
        term.kind = Term::CONSTANT;
        term.value = random.below(2);
        return term;
    }
    Term input;
    input.kind = Term::INPUT;
    input.value = random.below(INPUTS);
    if (pick > 1) return input;
    term.kind = Term::NOT;
    term.parts.push_back(input);
    return term;
}

// Mostly operations near the top, mostly leaves near the bottom.
Term make_term(Random& random, unsigned depth) {
    if (depth == 0 || random.below(8) < 4 - depth) return make_leaf(random);
    Term term;
    unsigned pick = random.below(10);
    if (pick == 0) {
        term.kind = Term::NOT;
        term.parts.push_back(make_term(random, depth - 1));
        return term;
    }
    if (pick >= 8) {
        term.kind = Term::SELECT;
        term.parts.push_back(make_term(random, depth - 1));
        term.parts.push_back(make_term(random, depth - 1));
        term.parts.push_back(make_term(random, depth - 1));
        return term;
    }
    const Term::Kind binary[] = {Term::AND, Term::NAND, Term::XOR, Term::XNOR,
                                 Term::OR,  Term::NOR,  Term::AND};
    term.kind = binary[pick - 1];
    // The language has no negated operator after a ')': its left operand is a leaf.
    bool negated = term.kind == Term::NAND || term.kind == Term::XNOR || term.kind == Term::NOR;
    term.parts.push_back(negated ? make_leaf(random) : make_term(random, depth - 1));
    term.parts.push_back(make_term(random, depth - 1));
    return term;
}

const char* operator_text(Term::Kind kind) {
    switch (kind) {
    case Term::AND: return "&";
    case Term::NAND: return "!&";
    case Term::XOR: return "^";
    case Term::XNOR: return "!^";
    case Term::OR: return "|";
    case Term::NOR: return "!|";
    default: return "?";
    }
}

// Written as an author might, every operation in parentheses, in all the
// spellings the language allows there: implied ANDs, AND NOTs, blanks or
// none, lower-case letters, leading zeros, a conditional without else part
// for an else part 1.
std::string written(const Term& term, Random& random) {
    switch (term.kind) {
    case Term::INPUT: {
        std::string name = random.chance(4) ? "a" : "A";
        if (random.chance(6)) name += "0";
        return name + std::to_string(term.value);
    }
    case Term::CONSTANT: return term.value ? "1" : "0";
    case Term::NOT:
        if (term.negated_input()) return "!" + written(term.parts[0], random);
        // '!' negates an input or a group only.
        return term.parts[0].compound() ? "!" + written(term.parts[0], random)
                                        : "!(" + written(term.parts[0], random) + ")";
    case Term::SELECT: {
        const Term& otherwise = term.parts[2];
        std::string text =
            "(" + written(term.parts[0], random) + " ? " + written(term.parts[1], random);
        if (otherwise.kind == Term::CONSTANT && otherwise.value == 1 && random.chance(2))
            return text + ")";
        return text + " : " + written(otherwise, random) + ")";
    }
    default: break;
    }
    std::string left = written(term.parts[0], random);
    std::string right = written(term.parts[1], random);
    if (term.kind == Term::AND && right[0] != '0' && right[0] != '1' && random.chance(2)) {
        // Side by side; a constant or a ')' before the next operand's letter
        // or '!' wants a blank, and a '!' may not follow a ')' at all.
        bool after_group = left.back() == ')';
        bool after_constant = left.back() == '0' || left.back() == '1';
        if (!(after_group && right[0] == '!')) {
            bool blank = after_constant && right[0] != '(' ? true : random.chance(2);
            return "(" + left + (blank ? " " : "") + right + ")";
        }
    }
    bool tight = left.back() != '0' && left.back() != '1' && random.chance(3);
    const char* blank = tight ? "" : " ";
    return "(" + left + blank + operator_text(term.kind) + " " + right + ")";
}

// The rendering render_tree must give, by its rules.
std::string rendered(const Term& term, bool outermost = true) {
    std::string text;
    switch (term.kind) {
    case Term::INPUT: return "A" + std::to_string(term.value);
    case Term::CONSTANT: return term.value ? "1" : "0";
    case Term::NOT:
        return term.negated_input() ? "!" + rendered(term.parts[0])
                                    : "!(" + rendered(term.parts[0]) + ")";
    case Term::SELECT:
        text = rendered(term.parts[0], false) + " ? " + rendered(term.parts[1], false) + " : " +
               rendered(term.parts[2], false);
        break;
    default:
        text = rendered(term.parts[0], false) + " " + operator_text(term.kind) + " " +
               rendered(term.parts[1], false);
        break;
    }
    return outermost ? text : "(" + text + ")";
}

// Each output bit of the textbook program's image.
std::vector<std::uint8_t> usual_image(const ExprTree& tree, unsigned size) {
    auto program = std::make_unique<PostfixProgram>();
    program->length = 0;
    EXPECT_TRUE(compile_tree(tree, 0, *program));
    std::vector<std::uint8_t> image(size, ERASED);
    for (unsigned first = 0; first < size; first += BLOCK_ADDRESSES) {
        evaluate_wide(*program, first, image.data() + first);
    }
    return image;
}

TEST(UsualReading, FullyParenthesisedEquationsReadAlikeEverywhere) {
    Random random(0x7a5c0ffee1234567ull);
    constexpr unsigned SIZE = 2048;
    unsigned tried = 0;
    for (unsigned made = 0; made < 1000; ++made) {
        Term term = make_term(random, 4);
        std::string text = written(term, random);
        if (random.chance(3) && text[0] == '(' && term.compound())
            text = text.substr(1, text.size() - 2);
        std::string line = "O0 = " + text + "\n";
        if (line.size() > LINE_LIMIT) continue;
        ++tried;
        auto tree = std::make_unique<ExprTree>();
        ASSERT_TRUE(read_usual(text.data(), text.size(), *tree)) << text;
        ASSERT_EQ(rendering(text), rendered(term)) << text;

        StatementCollector statements;
        auto work = work_areas::translated(line, SIZE, &statements);
        StringSink messages;
        ASSERT_TRUE(compute_rom_image(*work, messages)) << text;
        std::vector<std::uint8_t> usual = usual_image(*tree, SIZE);
        for (unsigned a = 0; a < SIZE; ++a) {
            bool expected = term.at(a);
            ASSERT_EQ(usual[a] & 1u, expected ? 1u : 0u) << text << " at " << a;
            ASSERT_EQ(work->rom_image[a] & 1u, expected ? 1u : 0u) << text << " at " << a;
        }
        StringSink err;
        auto store = std::make_unique<WarningStore>();
        WarningTotals totals =
            report_warnings(*work, *store, statements, "T.EQU", DiagStyle::PLAIN, err);
        EXPECT_TRUE(totals.complete) << text;
        EXPECT_EQ(err.text.find("usual precedence"), std::string::npos) << text << "\n" << err.text;
    }
    EXPECT_GT(tried, 400u);
}

}  // namespace
