// The warnings and notes after the listing: which equations get which line,
// byte for byte, in which order, at which place with --diag=gnu, and that
// statements that are not the translated ones, or not all of them, get none.
#include "warnings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chips.h"
#include "evaluate.h"
#include "streams.h"
#include "support/line_ends.h"
#include "support/memory_streams.h"
#include "support/random.h"
#include "support/work_areas.h"
#include "translate.h"
#include "usual_reading.h"
#include "workarea.h"

namespace {

using streams::Source;
using streams::StringSink;

// What one call of report_warnings leaves behind: the text it wrote and the counts it returned.
// The tests check both, because an empty text alone does not tell a report with nothing to say
// from one that was refused; only totals.complete does.
struct Report {
    std::string err;
    WarningTotals totals;
};

// The report on a translated work area, its image computed first, as a
// run with --warn makes it.
Report evaluated_report(WorkArea& work, const StatementCollector& statements, DiagStyle style) {
    StringSink messages;
    EXPECT_TRUE(compute_rom_image(work, messages));
    StringSink err;
    Report report;
    auto store = std::make_unique<WarningStore>();
    report.totals = report_warnings(work, *store, statements, "DESIGN.EQU", style, err);
    report.err = err.text;
    return report;
}

// The report on text, translated and evaluated as a run with --warn does
// it, the translator's statements collected on the way.
Report report_on(const std::string& text, std::uint16_t type = 0,
                 DiagStyle style = DiagStyle::PLAIN) {
    StatementCollector statements;
    statements.set_chip_given(type != 0);
    auto work = work_areas::translated(text, type, &statements);
    return evaluated_report(*work, statements, style);
}

// The report's lines that begin with prefix, the prefix taken off.
std::vector<std::string> lines_of(const std::string& err, const std::string& prefix) {
    // Keeps the order of the report, so comparing the result also checks which line comes first.
    // The prefixes used here are those of the plain style; lines of the GNU style begin with the
    // file name and would never match.
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

// With type 0 no size is given and a directive in the text, such as /2764, can set it; otherwise
// type is the EPROM's size in bytes. Notes are dropped, so a test need not write equations for all
// outputs to stay silent.
std::vector<std::string> warnings_on(const std::string& text, std::uint16_t type = 0) {
    return lines_of(report_on(text, type).err, "  Warning: ");
}

// ---- Textbook precedence --------------------------------------------------------

struct GroupingCase {
    // Only the right-hand side; the test puts "O1 = " before it and the line end after it.
    const char* written;
    const char* means;  // the tool's grouping; nullptr where it reads as usual
    const char* usual;
    // The lowest address at which the two groupings give different values, spelled as the warning
    // prints it. For A1 | (A2) & A3 that is 0x0002: there A1 is 1 and A2 and A3 are 0, so (A1 |
    // A2) & A3 gives 0 while A1 | (A2 & A3) gives 1. At 0x0000 and 0x0001 both give 0.
    const char* differ_at;
};

// docs/language.md's table of the groupings that surprise, and the equations that
// read as expected however the tool groups them.
const GroupingCase GROUPINGS[] = {
    {"A1 | (A2) & A3", "(A1 | A2) & A3", "A1 | (A2 & A3)", "0x0002"},
    {"A1 | !A2 & A3", "A1 | !(A2 & A3)", "A1 | (!A2 & A3)", "0x0000"},
    {"A1 ^ A2 & A3 | A4", "A1 ^ ((A2 & A3) | A4)", "(A1 ^ (A2 & A3)) | A4", "0x0012"},
    {"A1 | A2 ^ A3 & A4", "A1 | ((A2 ^ A3) & A4)", "A1 | (A2 ^ (A3 & A4))", "0x0004"},
    {"A1 ? A2 : A3 ? A4 : A5", "(A1 ? A2 : A3) ? A4 : A5", "A1 ? A2 : (A3 ? A4 : A5)", "0x0006"},
    {"A1 ? A2 ? A3 : A4", "(A1 ? A2 : 1) ? A3 : A4", "A1 ? (A2 ? A3 : A4) : 1", "0x0000"},
    {"A1 ? A2 : (A3) & A4", "(A1 ? A2 : A3) & A4", "A1 ? A2 : (A3 & A4)", "0x0006"},
    {"A1 | A2 & A3", nullptr, nullptr, nullptr},
    {"!A2 & A3", nullptr, nullptr, nullptr},
    {"A1 | A2 & A3 ? A4 : A5", nullptr, nullptr, nullptr},
    {"A1 & (A2 | A3) ^ A4", nullptr, nullptr, nullptr},
    {"(A3!|A5)^!A1", nullptr, nullptr, nullptr},
    {"a0!a7a9?A2:A3", nullptr, nullptr, nullptr},
    {"A1 !^ A2 !| A3", nullptr, nullptr, nullptr},
    {"A1 | A2 A3 | A4 A5", nullptr, nullptr, nullptr},  // grouped otherwise, the same value
    {"A1 & A2 | A3 & A4", nullptr, nullptr, nullptr},
    {"A1 | A2 | A3", nullptr, nullptr, nullptr},
    {"A1 ? A2 & A3 : A4", nullptr, nullptr, nullptr},
    {"A1 ? A2 : A3 | A4", nullptr, nullptr, nullptr},
    {"A1 ? A2", nullptr, nullptr, nullptr},
    {"(A1 ? A2)", nullptr, nullptr, nullptr},
    {"A1 ? (A2) & A3 : A4", nullptr, nullptr, nullptr},
    {"A1 ? A2 : (A3 ? A4 : A5)", nullptr, nullptr, nullptr},
    {"A1 ? (A2 ? A3 : A4)", nullptr, nullptr, nullptr},
};

// Compares the complete list of warnings, not just the first: a row without a grouping in means
// must produce no warning of any kind, and a row with one must produce exactly that one.
TEST(Warnings, UsualReadingWarnsWhereTheValuesDiffer) {
    for (const GroupingCase& c : GROUPINGS) {
        std::vector<std::string> expected;
        if (c.means != nullptr) {
            expected.push_back(std::string("O1 is evaluated as ") + c.means + ", not as " +
                               c.usual + " as usual precedence reads it; they differ at " +
                               c.differ_at);
        }
        EXPECT_EQ(warnings_on(std::string("O1 = ") + c.written + "\n"), expected) << c.written;
    }
}

// Each output is compared with its own reading, at every address of the
// chip: a difference only in A14 is found on a 27256 and is none on a 2764.
TEST(Warnings, UsualReadingComparesEveryOutputAtEveryAddress) {
    // Three outputs with different fates: O0 has no mixed operators, O7 differs only where A14 is
    // 1, and O3 differs at a low address. O7 stands before O3 in the text, so the expected order
    // is that of the file and not that of the output numbers.
    const std::string text =
        "O0 = A1 | A2\n"
        "O7 = A14 | (A13) & A12\n"
        "O3 = A1 | (A2) & A3\n";
    // At 0x4000 A14 is 1 and A13 and A12 are 0: the tool's (A14 | A13) & A12 is 0, the usual
    // reading is 1. This address exists on a chip of 32768 bytes only because its inputs reach up
    // to A14.
    EXPECT_EQ(warnings_on(text, 32768),
              (std::vector<std::string>{
                  "O7 is evaluated as (A14 | A13) & A12, not as A14 | (A13 & A12) as usual "
                  "precedence reads it; they differ at 0x4000",
                  "O3 is evaluated as (A1 | A2) & A3, not as A1 | (A2 & A3) as usual precedence "
                  "reads it; they differ at 0x0002",
              }));
    // On 8192 bytes A13 and A14 both read 0, so either reading of O7 is 0 everywhere and the
    // grouping warning gives way to the one about a constant output. The inputs are listed by
    // rising number, although the equation names A14 first. The fourth warning is the one left for
    // O3.
    std::vector<std::string> on_2764 = warnings_on(text, 8192);
    ASSERT_FALSE(on_2764.empty());
    EXPECT_EQ(on_2764[0], "A13 is not an input of a 2764: it reads 0");
    EXPECT_EQ(on_2764[1], "A14 is not an input of a 2764: it reads 0");
    EXPECT_EQ(on_2764[2], "O7 is 0 at every address");
    EXPECT_EQ(on_2764.size(), 4u);
}

// On random equations, mixed operators and conditionals without the
// parentheses that would settle them: the warning's X read as written (it
// is fully parenthesised) gives the image, its Y gives the textbook reading
// of the equation, they first differ where it says, and where there is no
// warning the textbook reading is the image.
using random_cases::Random;

// Declared ahead because the two generators call each other: an expression is made of operands,
// and an operand may be an expression in parentheses.
std::string random_operand(Random& random, unsigned depth);

// Strings together two to six operands with joins drawn independently of each other. Nothing keeps
// the result valid: a ':' may come without its '?', and the empty join can fuse neighbours, as A1
// and 0 become A10. The test simply drops a text that does not translate, so the generator can
// reach odd spellings without knowing the grammar.
std::string random_expression(Random& random, unsigned depth) {
    static const char* const joins[] = {" & ", " !& ", " ^ ", " !^ ", " | ", " !| ",
                                        "",    " ",    "!",   " ? ",  " : "};
    std::string text = random_operand(random, depth);
    unsigned operands = 2 + random.below(5);
    for (unsigned i = 1; i < operands; ++i) {
        text += joins[random.below(sizeof joins / sizeof joins[0])];
        text += random_operand(random, depth);
    }
    return text;
}

std::string random_operand(Random& random, unsigned depth) {
    // At depth 0 the draw is limited to cases 0 to 3, none of which recurses, so the recursion
    // ends. Above that, cases 4 and 5 open parentheses with a depth one lower; starting from 2,
    // they nest at most two deep. The cases without a label of their own fall to a plain input,
    // which makes that the commonest operand.
    switch (random.below(depth > 0 ? 7 : 4)) {
    case 0: return random.below(2) ? "1" : "0";
    case 1: return "!A" + std::to_string(random.below(9));
    case 4: return "(" + random_expression(random, depth - 1) + ")";
    case 5: return "!(" + random_expression(random, depth - 1) + ")";
    default: return "A" + std::to_string(random.below(9));
    }
}

// The value at every address of a 2716 of a text read by textbook precedence.
std::vector<bool> usual_values(const std::string& text) {
    // Goes round the translator: the text is parsed by read_usual, compiled and evaluated on its
    // own. The result is therefore an independent answer to hold against the image and against the
    // groupings quoted in a warning.
    auto tree = std::make_unique<ExprTree>();
    EXPECT_TRUE(read_usual(text.data(), text.size(), *tree)) << text;
    auto program = std::make_unique<PostfixProgram>();
    program->length = 0;
    EXPECT_TRUE(compile_tree(*tree, 0, *program)) << text;
    std::vector<std::uint8_t> image(2048, ERASED);
    // Each call fills one block of BLOCK_ADDRESSES bytes, beginning at address first, so the steps
    // cover the 2048 addresses without gap or overlap.
    for (unsigned first = 0; first < image.size(); first += BLOCK_ADDRESSES) {
        evaluate_wide(*program, first, image.data() + first);
    }
    std::vector<bool> values;
    // Bit 0 alone is kept, the bit that holds O0 in the image, which is the output the random
    // equations are written for.
    for (std::uint8_t byte : image) values.push_back((byte & 1u) != 0);
    return values;
}

// True only for a text that translated with no error flag and no error message. Anything less
// would leave an image that does not stand for the equation, and comparing readings would mean
// nothing.
bool translates(WorkArea& work, const std::string& line, StatementCollector& statements) {
    // The same work area serves every attempt, so it is reset before each one. The size is set
    // after the reset and has to stay 2048, the number of addresses usual_values computes.
    initial_settings(work);
    work.eprom_size = 2048;
    Source source(line);
    platform::TextReader reader(source);
    StringSink out, err;
    platform::Console console{out, err};
    return translate_equations(work, reader, console, &statements) == TRANSLATED &&
           work.error_flags == 0 && err.text.empty();
}

TEST(Warnings, RandomEquationsWarnExactlyWhereTheReadingsDiffer) {
    Random random(0x5eed0f7a51c0ffeeull);
    const std::string head = "O0 is evaluated as ";
    unsigned warned = 0, quiet = 0;
    auto work = std::make_unique<WorkArea>();
    auto store = std::make_unique<WarningStore>();
    for (unsigned made = 0; made < 100000 && warned < 300; ++made) {
        std::string text = random_expression(random, 2);
        std::string line = "O0 = " + text + "\n";
        StatementCollector statements;
        if (line.size() > LINE_LIMIT || !translates(*work, line, statements)) continue;
        StringSink messages;
        ASSERT_TRUE(compute_rom_image(*work, messages));
        std::vector<bool> image;
        for (unsigned a = 0; a < 2048; ++a) image.push_back((work->rom_image[a] & 1u) != 0);
        StringSink err;
        ASSERT_TRUE(report_warnings(*work, *store, statements, "T", DiagStyle::PLAIN, err).complete)
            << text;
        std::vector<std::string> warnings = lines_of(err.text, "  Warning: ");
        std::string usual_warning;
        for (const std::string& w : warnings) {
            if (w.compare(0, head.size(), head) == 0) usual_warning = w;
        }
        std::vector<bool> usual = usual_values(text);
        if (usual_warning.empty()) {
            ++quiet;
            EXPECT_TRUE(usual == image) << text;
            continue;
        }
        ++warned;
        std::size_t not_as = usual_warning.find(", not as ");
        std::size_t reads = usual_warning.find(" as usual precedence reads it; they differ at 0x");
        ASSERT_NE(not_as, std::string::npos) << usual_warning;
        ASSERT_NE(reads, std::string::npos) << usual_warning;
        std::string x = usual_warning.substr(head.size(), not_as - head.size());
        std::string y = usual_warning.substr(not_as + 9, reads - not_as - 9);
        unsigned at = std::stoul(usual_warning.substr(usual_warning.size() - 4), nullptr, 16);
        EXPECT_TRUE(usual_values(x) == image) << text << "\n" << x;
        EXPECT_TRUE(usual_values(y) == usual) << text << "\n" << y;
        ASSERT_LT(at, 2048u) << usual_warning;
        EXPECT_NE(usual[at], image[at]) << usual_warning;
        for (unsigned a = 0; a < at; ++a) ASSERT_EQ(usual[a], image[a]) << usual_warning;
    }
    EXPECT_GT(warned, 100u) << quiet;
    EXPECT_GT(quiet, 100u);
}

// ---- Outputs, inputs and constants ------------------------------------------------

struct StatementCase {
    // May hold several statements, each with its line end, unlike the bare right-hand sides of
    // GroupingCase.
    const char* text;
    std::uint16_t type;
    std::vector<std::string> warnings;
};

// The rules the rows pin down: an input named twice in one equation gets one line; an output the
// EPROM lacks gets neither the grouping line nor the constant line, though its inputs are still
// checked; and a constant result is reported only when it was not written as one. So 1 & 1 and A1
// ? 0 : 0 warn, while 1, 0 and ((0)) are taken as meant. A constant part inside a varying
// equation, as in A1 | A9 & !A9, is no reason to warn.
const StatementCase STATEMENTS[] = {
    {"O0 = A11 | A14 | A1\n",
     2048,
     {"A11 is not an input of a 2716: it reads 0", "A14 is not an input of a 2716: it reads 0"}},
    {"O0 = A12 ^ A1\n", 4096, {"A12 is not an input of a 2732: it reads 0"}},
    {"O0 = A13 | A1\n", 8192, {"A13 is not an input of a 2764: it reads 0"}},
    {"O0 = A14 | A1\n", 16384, {"A14 is not an input of a 27128: it reads 0"}},
    {"O0 = A14 | A1\n", 32768, {}},
    {"O0 = A13 | A1 | A13\n", 8192, {"A13 is not an input of a 2764: it reads 0"}},
    {"O0 = A13 & A1\n",
     8192,
     {"A13 is not an input of a 2764: it reads 0", "O0 is 0 at every address"}},
    {"O9 = A1\n", 8192, {"O9 is not an output of the EPROM: its equation changes no byte"}},
    {"O8 = A1 | (A2) & A3\n",
     8192,
     {"O8 is not an output of the EPROM: its equation changes no byte"}},
    {"O14 = 0\n", 8192, {"O14 is not an output of the EPROM: its equation changes no byte"}},
    {"O12 = A13\n",
     8192,
     {"O12 is not an output of the EPROM: its equation changes no byte",
      "A13 is not an input of a 2764: it reads 0"}},
    {"O3 = A1 | !A1\n", 8192, {"O3 is 1 at every address"}},
    {"O3 = A1 & !A1\n", 8192, {"O3 is 0 at every address"}},
    {"O3 = 1 & 1\n", 8192, {"O3 is 1 at every address"}},
    {"O3 = A1 ? 0 : 0\n", 8192, {"O3 is 0 at every address"}},
    {"O3 = 1\n", 8192, {}},
    {"O3 = 0\n", 8192, {}},
    {"O3 = ((0))\n", 8192, {}},
    {"O3 = A1 | A9 & !A9\n", 2048, {}},
};

TEST(Warnings, OutputsInputsAndConstants) {
    for (const StatementCase& c : STATEMENTS) {
        EXPECT_EQ(warnings_on(c.text, c.type), c.warnings) << c.text << " on " << c.type;
    }
}

// ---- Notes ----------------------------------------------------------------------

struct NoteCase {
    const char* text;
    std::uint16_t type;
    // Without the "  Note: " prefix; an empty list means the chip is fully used.
    std::vector<std::string> notes;
};

const NoteCase NOTES[] = {
    {"",
     2048,
     {"no equation for O0, O1, O2, O3, O4, O5, O6, O7: they stay 1",
      "no output depends on A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10"}},
    {"O0 = A0\nO1 = A1\nO2 = A2\nO3 = A3 A4\nO4 = A5 | A6\nO5 = A7 ^ A8\n",
     2048,
     {"no equation for O6, O7: they stay 1", "no output depends on A9, A10"}},
    {"O0 = A0\nO1 = A1\nO2 = A2\nO3 = A3 A4\nO4 = A5 | A6\nO5 = A7 ^ A8\nO6 = A9 A10\n",
     2048,
     {"no equation for O7: it stays 1"}},
    {"O0 = A0\nO1 = A1\nO2 = A2\nO3 = A3 A4\nO4 = A5 | A6\nO5 = A7 ^ A8\nO6 = A9\nO7 = A10\n",
     2048,
     {}},
    // What an output depends on comes from the image, not from the text.
    {"O0 = A0\nO1 = A1 | A9 & !A9\nO2 = A2\nO3 = A3 A4\nO4 = A5 | A6\nO5 = A7 ^ A8\n"
     "O6 = A10\nO7 = 1\n",
     2048,
     {"no output depends on A9"}},
    {"O7 = A14\n",
     32768,
     {"no equation for O0, O1, O2, O3, O4, O5, O6: they stay 1",
      "no output depends on A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13"}},
    {"O3 = A0 ^ A14\nO9 = A1\n",
     16384,
     {"no equation for O0, O1, O2, O4, O5, O6, O7: they stay 1",
      "no output depends on A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13"}},
};

TEST(Warnings, NotesAboutTheWholeChip) {
    for (const NoteCase& c : NOTES) {
        Report report = report_on(c.text, c.type);
        EXPECT_EQ(lines_of(report.err, "  Note: "), c.notes) << c.text;
        // The count is of lines, not of the outputs or inputs named in them: one note may name
        // eight outputs.
        EXPECT_EQ(report.totals.notes, c.notes.size()) << c.text;
    }
}

// ---- The whole report ----------------------------------------------------------------

// Statements in file order, each statement's warnings together, then the
// notes; the totals count them apart.
const char* const DESIGN =
    "/ glue, rev B\n"
    "O2 = A1 | (A2) & A3   ; grouped by the tool\n"
    "O9 = A13\n"
    "\tO0 = A13 & A1\n"
    "o1 = A0 | A4 | A5 | A6 | A7 | A8 | A9 | A10 | A11 | A12\n";

// The five warnings are one for O2, two for O9 and two for O0. A13 is reported twice because
// repeats are merged within a statement, not across statements. There is no note about inputs: O2
// depends on A1 to A3, and o1 takes A0 and A4 to A12, which completes the 2764.
TEST(Warnings, OneLineEachInFileOrderThenTheNotes) {
    Report report = report_on(DESIGN, 8192);
    EXPECT_EQ(report.err,
              "  Warning: O2 is evaluated as (A1 | A2) & A3, not as A1 | (A2 & A3) as usual "
              "precedence reads it; they differ at 0x0002\n"
              "  Warning: O9 is not an output of the EPROM: its equation changes no byte\n"
              "  Warning: A13 is not an input of a 2764: it reads 0\n"
              "  Warning: A13 is not an input of a 2764: it reads 0\n"
              "  Warning: O0 is 0 at every address\n"
              "  Note: no equation for O3, O4, O5, O6, O7: they stay 1\n");
    EXPECT_EQ(report.totals.warnings, 5u);
    EXPECT_EQ(report.totals.notes, 1u);
    EXPECT_TRUE(report.totals.complete);
}

// ---- The parts of --chip ---------------------------------------------------------------

// The report on text translated and evaluated for the part of --chip=name.
Report report_on_chip(const std::string& text, const char* name,
                      DiagStyle style = DiagStyle::PLAIN) {
    StatementCollector statements;
    statements.set_chip_given(true);
    auto work = work_areas::translated(text, 0, &statements, find_chip(name));
    return evaluated_report(*work, statements, style);
}

// Here err is the entire text of the report, prefixes and line ends included, so order and spacing
// are checked too.
struct ChipReportCase {
    const char* part;
    const char* text;
    const char* err;
};

const ChipReportCase CHIP_REPORTS[] = {
    // An input above the part's reads 0; the notes cover all its inputs.
    {"27C010", "O0 = A17 A1\nO1 = A16\n",
     "  Warning: A17 is not an input of a 27C010: it reads 0\n"
     "  Warning: O0 is 0 at every address\n"
     "  Note: no equation for O2, O3, O4, O5, O6, O7: they stay 1\n"
     "  Note: no output depends on A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, "
     "A14, A15\n"},
    // Above 64K addresses every address has five digits.
    {"27C010", "O0 = A0\nO1 = A1 | (A2) & A3\nO2 = A16\n",
     "  Warning: O1 is evaluated as (A1 | A2) & A3, not as A1 | (A2 & A3) as usual precedence "
     "reads it; they differ at 0x00002\n"
     "  Note: no equation for O3, O4, O5, O6, O7: they stay 1\n"
     "  Note: no output depends on A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, A15\n"},
    // A19 is the 27C080's; the readings differ first at 0x80000.
    {"27C080",
     "O7 = A19 | (A18) & A17\nO0 = A0\nO1 = A1\nO2 = A2\nO3 = A3 A4 A5 A6 A7 A8\n"
     "O4 = A9 A10 A11 A12 A13\nO5 = A14 A15 A16\nO6 = A16\n",
     "  Warning: O7 is evaluated as (A19 | A18) & A17, not as A19 | (A18 & A17) as usual "
     "precedence reads it; they differ at 0x80000\n"},
    // Bytewide: O8..O14 change no byte, as on the classic types.
    {"27C512", "O9 = A15\nO0 = A15\n",
     "  Warning: O9 is not an output of the EPROM: its equation changes no byte\n"
     "  Note: no equation for O1, O2, O3, O4, O5, O6, O7: they stay 1\n"
     "  Note: no output depends on A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, "
     "A14\n"},
    // 16-bit: O8..O15 are data lines, compared and checked at word
    // addresses; A0 and A1 pair words within eight bytes, A2 does not.
    {"27C1024", "O15 = A15\nO8 = A0 | (A1) & A2\nO12 = A3 & !A3\nO9 = A16\n",
     "  Warning: O8 is evaluated as (A0 | A1) & A2, not as A0 | (A1 & A2) as usual precedence "
     "reads it; they differ at 0x0001\n"
     "  Warning: O12 is 0 at every address\n"
     "  Warning: A16 is not an input of a 27C1024: it reads 0\n"
     "  Warning: O9 is 0 at every address\n"
     "  Note: no equation for O0, O1, O2, O3, O4, O5, O6, O7, O10, O11, O13, O14: they stay 1\n"
     "  Note: no output depends on A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14\n"},
    // The low and high bytes of a word differ, but no word differs from
    // its neighbours at A0 or A1.
    {"27C1024", "O8 = A2\n",
     "  Note: no equation for O0, O1, O2, O3, O4, O5, O6, O7, O9, O10, O11, O12, O13, O14, O15: "
     "they stay 1\n"
     "  Note: no output depends on A0, A1, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, "
     "A15\n"},
    {"27C4096",
     "O0 = A17 ^ A0\nO1 = A1\nO2 = A2\nO3 = A3 A4 A5 A6 A7 A8 A9 A10 A11 A12 A13\n"
     "O4 = A14 | A15 | A16\nO5 = 0\nO6 = 1\nO7 = 1\nO8 = 1\nO9 = 1\nO10 = 1\n"
     "O11 = 1\nO12 = 1\nO13 = 1\nO14 = 1\nO15 = A0 !& A17\n",
     ""},
};

TEST(ChipWarnings, InputsOutputsAndNotesOfTheParts) {
    for (const ChipReportCase& c : CHIP_REPORTS) {
        SCOPED_TRACE(c.part);
        Report report = report_on_chip(c.text, c.part);
        EXPECT_EQ(report.err, c.err) << c.text;
        // Needed for the row that expects an empty text, which a refused report would match as
        // well.
        EXPECT_TRUE(report.totals.complete);
    }
}

TEST(ChipWarnings, ATitleLineThatNamesAnotherChipThanTheRunIsFor) {
    // Clean on every chip here: no output depends on A11 and up.
    const std::string design =
        "O0 = A0\nO1 = A1\nO2 = A2\nO3 = A3\nO4 = A4\nO5 = A5\nO6 = A6\nO7 = A7 A8 A9 A10\n";
    struct Case {
        const char* title;
        std::uint16_t type;   // on the command line; 0: none
        const char* part;     // of --chip; nullptr: none
        const char* warning;  // nullptr: none
        const char* note;     // the note before those about outputs and inputs; nullptr: none
    };
    const Case cases[] = {
        // A part number of another image than the run's chip.
        {"/27C512\n", 0, nullptr,
         "the title line names a 27C512, but the run is for a 2764: give it with --chip=27C512",
         nullptr},
        {"/at28c256-15pu\r\n", 0, nullptr,
         "the title line names a 28C256, but the run is for a 2764: give it with --chip=28C256",
         nullptr},
        {"/ 27C4096 \n", 2048, nullptr,
         "the title line names a 27C4096, but the run is for a 2716: give it with --chip=27C4096",
         nullptr},
        {"/27C010\n", 0, "27C512",
         "the title line names a 27C010, but the run is for a 27C512: give it with --chip=27C010",
         nullptr},
        // The part in force, or one of its image.
        {"/27C080\n", 0, "27C080", nullptr, nullptr},
        {"/27C64\n", 0, nullptr, nullptr, nullptr},
        {"/28C16\n", 2048, nullptr, nullptr, nullptr},
        {"/27512\n", 0, "27C512", nullptr, nullptr},
        // Not a part number as a whole.
        {"/27C512 decoder\n", 0, nullptr, nullptr, nullptr},
        {"/ glue, rev B\n", 0, nullptr, nullptr, nullptr},
        {"/27C999\n", 0, nullptr, nullptr, nullptr},
        // A type line the command line overruled, with a comment or not.
        {"/2732\n", 2048, nullptr, nullptr, "the command line's 2716 wins over the file's /2732"},
        {"  /2732   ; 3 outputs\n", 2048, nullptr, nullptr,
         "the command line's 2716 wins over the file's /2732"},
        {"/2732\n", 0, "2716", nullptr, "the command line's 2716 wins over the file's /2732"},
        {"/2764\n", 0, "27C512", nullptr, "the command line's 27C512 wins over the file's /2764"},
        {"/2716\n", 2048, nullptr, nullptr, nullptr},
        {"/2716\n", 0, "27C16", nullptr, nullptr},
        // The file's own first type line took the type.
        {"/2716\n/2732\n", 0, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.part != nullptr ? c.part : ""));
        Report report = c.part != nullptr ? report_on_chip(c.title + design, c.part)
                                          : report_on(c.title + design, c.type);
        const auto one_or_none = [](const char* line) {
            return line != nullptr ? std::vector<std::string>{line} : std::vector<std::string>{};
        };
        EXPECT_EQ(lines_of(report.err, "  Warning: "), one_or_none(c.warning));
        std::vector<std::string> notes = lines_of(report.err, "  Note: ");
        if (!notes.empty() && notes.front().compare(0, 3, "no ") == 0) notes.clear();
        if (notes.size() > 1) notes.resize(1);
        EXPECT_EQ(notes, one_or_none(c.note));
        EXPECT_EQ(report.totals.warnings, c.warning != nullptr ? 1u : 0u);
    }
    // The title's warning comes first, about no place; the note of a type
    // overruled comes first of the notes.
    Report gnu = report_on("O9 = A1\n/27C010\n" + design, 0, DiagStyle::GNU);
    EXPECT_EQ(gnu.err,
              "DESIGN.EQU: warning: the title line names a 27C010, but the run is for a 2764: give "
              "it with --chip=27C010\n"
              "DESIGN.EQU:1:1: warning: O9 is not an output of the EPROM: its equation changes "
              "no byte\n"
              "DESIGN.EQU: note: no output depends on A11, A12\n");
    gnu = report_on("O0 = A0 A3\n/2764\n", 2048, DiagStyle::GNU);
    EXPECT_EQ(gnu.err,
              "DESIGN.EQU: note: the command line's 2716 wins over the file's /2764\n"
              "DESIGN.EQU: note: no equation for O1, O2, O3, O4, O5, O6, O7: they stay 1\n"
              "DESIGN.EQU: note: no output depends on A1, A2, A4, A5, A6, A7, A8, A9, A10\n");
    EXPECT_EQ(gnu.totals.warnings, 0u);
    EXPECT_EQ(gnu.totals.notes, 3u);
}

// The smallest design that is complete for 2048 bytes: every output has an equation and every
// input up to A10 matters to one of them. The totals show that the report was made and found
// nothing.
TEST(Warnings, NothingToSayWritesNothing) {
    Report report = report_on(
        "O0 = A0\nO1 = A1\nO2 = A2\nO3 = A3\nO4 = A4\nO5 = A5\nO6 = A6\nO7 = A7 A8 A9 A10\n", 2048);
    EXPECT_EQ(report.err, "");
    EXPECT_EQ(report.totals.warnings, 0u);
    EXPECT_EQ(report.totals.notes, 0u);
    EXPECT_TRUE(report.totals.complete);
}

// Lines and columns of each output name, however the lines end, with tabs,
// comments, directives, blank lines and a trailing comment that takes a line
// beyond 80 characters.
TEST(Warnings, GnuStyleNamesTheOutputsPlace) {
    const std::string long_comment(70, '-');
    const std::string text =
        "; first\n"
        "/2764\n"
        "\n"
        "  O2 = A1 | (A2) & A3\n"
        "\t o9 = A1 ; " +
        long_comment +
        "\n"
        "O0 = A13 & A1 ;" +
        long_comment +
        "\n"
        "    \t\tO001 = A1 | !A1\n";
    const std::string expected =
        "DESIGN.EQU:4:3: warning: O2 is evaluated as (A1 | A2) & A3, not as A1 | (A2 & A3) as "
        "usual precedence reads it; they differ at 0x0002\n"
        "DESIGN.EQU:5:10: warning: O9 is not an output of the EPROM: its equation changes no byte\n"
        "DESIGN.EQU:6:1: warning: A13 is not an input of a 2764: it reads 0\n"
        "DESIGN.EQU:6:1: warning: O0 is 0 at every address\n"
        "DESIGN.EQU:7:17: warning: O1 is 1 at every address\n"
        "DESIGN.EQU: note: no equation for O3, O4, O5, O6, O7: they stay 1\n"
        "DESIGN.EQU: note: no output depends on A0, A4, A5, A6, A7, A8, A9, A10, A11, A12\n";
    // The same expected text serves all three line ends, so a CR LF must count as one line end and
    // a lone CR as a full one.
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        Report report = report_on(line_ends::with_line_end(text, eol), 0, DiagStyle::GNU);
        EXPECT_EQ(report.err, expected) << "line ends "
                                        << (eol[0] == '\n' ? "LF"
                                            : eol[1]       ? "CR LF"
                                                           : "CR");
        EXPECT_EQ(report.totals.warnings, 5u);
        EXPECT_EQ(report.totals.notes, 2u);
    }
}

// The text is read as the translator reads it: bytes cut to 7 bits, and
// 0x1A or 0xFF end it.
TEST(Warnings, ReadsTheTextAsTheTranslatorDoes) {
    // 0xC1 cut to 7 bits is 0x41, the letter A, so the equation begins with A1. The literal is
    // split because a hex escape takes in every hex digit that follows, and the 1 would become
    // part of it.
    std::string text =
        "O1 = \xC1"
        "1 | (A2) & A3\n";
    EXPECT_EQ(warnings_on(text, 8192).size(), 1u);
    for (char end : {'\x1A', '\xFF'}) {
        // The statement behind the end mark is broken, its last operator lacking an operand. Were
        // it read, the translation would fail; the text passes only because reading stops at the
        // mark, and the single warning is then about O1.
        std::string cut = std::string("O1 = A1 | (A2) & A3\n") + end + "O2 = A1 A2 A3 |\n";
        std::vector<std::string> warnings = warnings_on(cut, 8192);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].compare(0, 3, "O1 "), 0);
    }
}

// ---- No checks without the right statements ------------------------------------

// The statements the translator reports of text, whatever else it finds.
std::unique_ptr<StatementCollector> statements_of(const std::string& text) {
    // Takes texts with errors as well, which work_areas::translated is not used for here; one of
    // the foreign texts below ends in an operator.
    auto statements = std::make_unique<StatementCollector>();
    work_areas::translated_anyway(text, *statements);
    return statements;
}

// Pairs the work area of one text with statements collected from a separate translation, which may
// be of another text.
Report report_against(const std::string& translated_text, const StatementCollector& statements) {
    auto work = work_areas::translated(translated_text, 8192);
    return evaluated_report(*work, statements, DiagStyle::PLAIN);
}

TEST(Warnings, StatementsNotOfTheTranslatedTextGetNoLine) {
    const std::string translated_text = "O1 = A1 | (A2) & A3\nO2 = A13\n";
    const char* const others[] = {
        "O1 = A1 | (A2) & A4\nO2 = A13\n",          // another input
        "O1 = A1 | (A2) & A3\n",                    // a statement fewer
        "O1 = A1 | (A2) & A3\nO2 = A13\nO3 = 1\n",  // one more
        "O2 = A13\nO1 = A1 | (A2) & A3\n",          // in another order
        "O1 = A1 | (A2) & A3\nO3 = A13\n",          // another output
        "O1 = A1 | (A2) & \nO2 = A13\n",            // no equation
    };
    for (const char* other : others) {
        // All or nothing: even where the first statement matches and would deserve its warning, as
        // in the text with a statement fewer, no line is written and nothing is counted.
        Report report = report_against(translated_text, *statements_of(other));
        EXPECT_FALSE(report.totals.complete) << other;
        EXPECT_EQ(report.err, "") << other;
        EXPECT_EQ(report.totals.warnings + report.totals.notes, 0u) << other;
    }
    // The counterpart to the refusals: statements from a second translation of the same text are
    // accepted, so it is their content that has to agree, not the run they came from.
    EXPECT_TRUE(report_against(translated_text, *statements_of(translated_text)).totals.complete);
}

// A statement the collector could not keep, beyond its fifteen or its room
// for a right-hand side, leaves the report incomplete.
TEST(Warnings, AStatementNotKeptIsNoCleanReport) {
    const std::string text = "O1 = A1 | (A2) & A3\n";
    const std::string long_text(STATEMENT_TEXT_SIZE + 1, ' ');
    for (std::size_t extra : {STATEMENT_LIMIT, std::size_t{1}}) {
        auto statements = statements_of(text);
        ASSERT_TRUE(statements->complete());
        StatementRead read{1, {}, {}, long_text.data(), extra == 1 ? long_text.size() : 1, false};
        for (std::size_t i = 0; i < extra; ++i) statements->statement(read);
        EXPECT_FALSE(statements->complete()) << extra;
        Report report = report_against(text, *statements);
        EXPECT_FALSE(report.totals.complete) << extra;
        EXPECT_EQ(report.err, "") << extra;
    }
}

TEST(Warnings, NoCleanRunNoReport) {
    auto statements = statements_of("O1 = A1 | (A2) & A3\n");
    auto work = work_areas::translated("O1 = A1 | (A2) & A3\n", 8192);
    StringSink messages;
    ASSERT_TRUE(compute_rom_image(*work, messages));
    auto store = std::make_unique<WarningStore>();
    for (int fault = 0; fault < 3; ++fault) {
        auto damaged = std::make_unique<WorkArea>(*work);
        if (fault == 0) damaged->error_flags = FLAG_EQUATION_ERROR;
        if (fault == 1) damaged->eprom_size = 1000;
        if (fault == 2) damaged->exec_buffer[4] = TOK_CLOSE;
        StringSink err;
        WarningTotals totals =
            report_warnings(*damaged, *store, *statements, "T", DiagStyle::PLAIN, err);
        EXPECT_FALSE(totals.complete) << fault;
        EXPECT_EQ(err.text, "") << fault;
    }
}

// Refuses every write, standing in for an error stream that cannot be written to.
class FailingSink final : public platform::OutSink {
public:
    bool write(const void*, std::size_t) override { return false; }
};

TEST(Warnings, AFailedWriteIsNoCompleteReport) {
    auto work = work_areas::translated("O1 = A1 | (A2) & A3\n", 8192);
    StringSink messages;
    ASSERT_TRUE(compute_rom_image(*work, messages));
    auto statements = statements_of("O1 = A1 | (A2) & A3\n");
    auto store = std::make_unique<WarningStore>();
    for (DiagStyle style : {DiagStyle::PLAIN, DiagStyle::GNU}) {
        FailingSink err;
        WarningTotals totals = report_warnings(*work, *store, *statements, "T", style, err);
        EXPECT_FALSE(totals.complete);
        EXPECT_EQ(totals.warnings, 1u);  // still counted: --werror must fail the run
    }
}

// ---- The extended language of --chip runs --------------------------------------

// The report on text in a --chip run for part, its texts kept in the
// store's room as the run sequence keeps them.
Report chip_report(const std::string& text, const char* part, DiagStyle style = DiagStyle::PLAIN) {
    auto store = std::make_unique<WarningStore>();
    auto statements = std::make_unique<StatementCollector>();
    statements->set_chip_given(true);
    statements->set_text_room(store->texts, sizeof store->texts);
    auto work = work_areas::translated(text, 0, statements.get(), find_chip(part));
    StringSink messages;
    EXPECT_TRUE(compute_rom_image(*work, messages));
    StringSink err;
    Report report;
    report.totals = report_warnings(*work, *store, *statements, "DESIGN.EQU", style, err);
    report.err = err.text;
    return report;
}

struct NamedCase {
    const char* text;
    const char* part;
    std::vector<std::string> warnings;  // every warning line, in order
};

TEST(ChipWarnings, NamedTextsAgainstTheirTextbookReading) {
    const NamedCase cases[] = {
        // A name reads its line; an active-low input reads its negation, so
        // that both readings agree: no warning.
        {"PIN A7 = RW\nPIN A6 = !PHI2\nO0 = RW & !PHI2 | A1\n", "27C512", {}},
        // The 1992 grouping of a named statement, named by output and name.
        {"PIN A7 = RW\nPIN O1 = SEL\nSEL = A1 | (RW) & A3\n",
         "27C512",
         {"O1 (SEL) is evaluated as (A1 | A7) & A3, not as A1 | (A7 & A3) as usual precedence "
          "reads it; they differ at 0x0002"}},
        // An active-low head negates the whole reading.
        {"PIN O0 = !CAS\nCAS = A1 | (A2) & A3\n",
         "27C64",
         {"O0 (CAS) is evaluated as !((A1 | A2) & A3), not as !(A1 | (A2 & A3)) as usual "
          "precedence reads it; they differ at 0x0002"}},
        // An active-low input in a differing statement reads negated.
        {"PIN A6 = !PHI2\nO1 = A1 | (PHI2) & A3\n",
         "27C64",
         {"O1 is evaluated as (A1 | !A6) & A3, not as A1 | (!A6 & A3) as usual precedence reads "
          "it; they differ at 0x0002"}},
        // A LET is one operand, as its tokens group; a LET's own text is
        // compared where it is declared.
        {"LET X = A1 | (A2) & A3\nO0 = X & A4\n",
         "27C64",
         {"LET X is evaluated as (A1 | A2) & A3, not as A1 | (A2 & A3) as usual precedence reads "
          "it; they differ at 0x0002"}},
        {"LET X = A1 | A2\nO0 = A4 | (A5) & X\n",
         "27C64",
         {"O0 is evaluated as (A4 | A5) & (A1 | A2), not as A4 | (A5 & (A1 | A2)) as usual "
          "precedence reads it; they differ at 0x0010"}},
        // A match is one operand, its value set over the field's lines.
        {"FIELD CPU = [A3..A0]\nO0 = A4 | (A5) & CPU:[1, 2]\n",
         "27C64",
         {"O0 is evaluated as (A4 | A5) & !(((A2 | A3) | (!A0 & !A1)) | (A0 & A1)), not as A4 | "
          "(A5 & !(((A2 | A3) | (!A0 & !A1)) | (A0 & A1))) as usual precedence reads it; they "
          "differ at 0x0010"}},
        {"FIELD CPU = [A3..A0]\nO0 = CPU:0xD & A4 | CPU:[0..3]\n", "27C64", {}},
        // A statement over lines, with comments and blank lines inside it,
        // and a line over 79 characters.
        {"O1 = A1 |   ; first\n\n; between\n  (A2) &\n  A3\n",
         "27C64",
         {"O1 is evaluated as (A1 | A2) & A3, not as A1 | (A2 & A3) as usual precedence reads it; "
          "they differ at 0x0002"}},
        // A table's outputs have no text: nothing to compare, and no
        // output is said to have no equation.
        {"FIELD K = [A1, A0]\nTABLE K => O0, O1\n0 => 0b01\n1..3 => 0b10\nEND\n", "27C64", {}},
        // Names never used, lines above the part, rows that never match.
        {"PIN A7 = RW\nLET X = A1\nO0 = A2\n",
         "27C64",
         {"the name RW is never used", "the LET X is never used"}},
        {"PIN A17 = HIGH\nPIN O9 = NINE\nO0 = HIGH\nNINE = A1\n",
         "27C64",
         {"A17 (HIGH) is not an input of a 27C64: it reads 0", "O0 is 0 at every address",
          "O9 (NINE) is not an output of the EPROM: its equation changes no byte",
          "the name HIGH is A17, which is not an input of a 27C64: it reads 0",
          "the name NINE is O9, which is not an output of the EPROM: its equation changes no "
          "byte"}},
        {"FIELD K = [A13, A0]\nTABLE K => O0\n0b00 => 1\n0b10 => 0\n0b11 => 0\nELSE => 1\nEND\n",
         "27C64",
         {"A13 is not an input of a 27C64: it reads 0", "O0 is 1 at every address",
          "the field K holds A13, which is not an input of a 27C64: it reads 0",
          "the table row of line 4 can never match on a 27C64: it needs an input the part does "
          "not have",
          "the table row of line 5 can never match on a 27C64: it needs an input the part does "
          "not have"}},
        // A text of the 1992 language gives in a --chip run what it gives
        // in a classic run.
        {"O1 = A1 | (A2) & A3\nO2 = A13\nO3 = A0 & !A0\n",
         "2764",
         {"O1 is evaluated as (A1 | A2) & A3, not as A1 | (A2 & A3) as usual precedence reads it; "
          "they differ at 0x0002",
          "A13 is not an input of a 2764: it reads 0", "O2 is 0 at every address",
          "O3 is 0 at every address"}},
    };
    for (const NamedCase& c : cases) {
        Report report = chip_report(c.text, c.part);
        EXPECT_TRUE(report.totals.complete) << c.text;
        EXPECT_EQ(lines_of(report.err, "  Warning: "), c.warnings) << c.text;
        EXPECT_EQ(report.totals.warnings, c.warnings.size()) << c.text;
    }
}

// A statement of lines of more than 80 characters, over 17 lines, is
// read whole.
TEST(ChipWarnings, AStatementLongerThanALine) {
    std::string text = "O2 = A1";
    for (int i = 0; i < 400; ++i) text += i % 25 == 24 ? " | A1 |\n A1" : " | A1";
    text += " | (A2) & A3\n";
    std::vector<std::string> warnings = lines_of(chip_report(text, "27C64").err, "  Warning: ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("O2 is evaluated as ((((", 0), 0u);
    const std::string end_tail = " | (A2 & A3) as usual precedence reads it; they differ at 0x0002";
    ASSERT_GT(warnings[0].size(), end_tail.size());
    EXPECT_EQ(warnings[0].substr(warnings[0].size() - end_tail.size()), end_tail);
    EXPECT_NE(warnings[0].find("| A1) | A2) & A3, not as (((("), std::string::npos);
}

// The 1992 text's whole report in a --chip run is the classic run's, notes
// and all.
TEST(ChipWarnings, AClassicTextReportsAsInAClassicRun) {
    const std::string text = "O1 = A1 | (A2) & A3\nO2 = A13\nO3 = A0 & !A0\nO9 = A1\n";
    Report classic = report_on(text, 8192);
    Report chip = chip_report(text, "2764");
    EXPECT_EQ(chip.err, classic.err);
    EXPECT_EQ(chip.totals.warnings, classic.totals.warnings);
}

// With --diag=gnu a declaration's warning stands at its line, a table's
// output's about the file.
TEST(ChipWarnings, GnuLinesOfNamesAndTables) {
    const std::string text =
        "PIN A7 = RW\nFIELD K = [A13, A0]\nTABLE K => O0\n0b10 => 0\nELSE => 1\nEND\n";
    Report report = chip_report(text, "27C64", DiagStyle::GNU);
    EXPECT_EQ(report.err,
              "DESIGN.EQU: warning: A13 is not an input of a 27C64: it reads 0\n"
              "DESIGN.EQU: warning: O0 is 1 at every address\n"
              "DESIGN.EQU:1:1: warning: the name RW is never used\n"
              "DESIGN.EQU:2:1: warning: the field K holds A13, which is not an input of a 27C64: "
              "it reads 0\n"
              "DESIGN.EQU:4:1: warning: the table row of line 4 can never match on a 27C64: it "
              "needs an input the part does not have\n"
              "DESIGN.EQU: note: no equation for O1, O2, O3, O4, O5, O6, O7: they stay 1\n"
              "DESIGN.EQU: note: no output depends on A0, A1, A2, A3, A4, A5, A6, A7 (RW), A8, "
              "A9, A10, A11, A12\n");
}

}  // namespace
