// Decompiling, held to what it promises on every kind of image: the image
// of every example, random images of every classic type (functions of a few
// inputs, sparse and dense noise) and the images of random equation files
// made by the tool. Each comes back: the equation text it gives, compiled
// again by the tool, is the image byte for byte, without a warning, every
// line within 79 characters; where an output does not fit the 1992
// language, the text is in the extended one and compiles with --chip to
// the image; or the run says that the dump is data, not logic. Never does
// it take more tokens than the yardstick (the minimiser's sums in the
// better polarity, products in parentheses), and wherever the yardstick's
// line fits, so does its own. Then the forms known functions take, and the
// tables the search works on.
#include "equation_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chips.h"
#include "evaluate.h"
#include "support/decompiling.h"
#include "support/examples.h"
#include "support/expected_messages.h"
#include "support/logic_functions.h"
#include "support/work_areas.h"
#include "warnings.h"

namespace {

using decompiling::Image;
using decompiling::Result;
using random_cases::Random;

const EpromType& type_of_size(std::size_t size) {
    for (const EpromType& t : EPROM_TYPES) {
        if (t.size == size) return t;
    }
    return EPROM_TYPES[0];
}

// What the tool makes of an equation text, as a run makes it, with the
// warnings of --warn.
struct Compiled {
    Image image;
    unsigned warnings;
    std::string report;  // the warnings' lines
};

Compiled compiled(const std::string& text) {
    StatementCollector statements;
    auto work = work_areas::translated(text, 0, &statements);
    streams::StringSink err;
    EXPECT_TRUE(compute_rom_image(*work, err)) << text;
    auto store = std::make_unique<WarningStore>();
    WarningTotals totals =
        report_warnings(*work, *store, statements, "D.EQU", DiagStyle::PLAIN, err);
    EXPECT_TRUE(totals.complete);
    return Compiled{Image(work->rom_image, work->rom_image + work->eprom_size), totals.warnings,
                    err.text};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The equation line of output o in the text, empty when it has none.
std::string line_of_output(const std::string& text, unsigned o) {
    const std::string name = "O" + std::to_string(o);
    for (const std::string& line : lines_of(text)) {
        if (line.compare(0, name.size(), name) == 0 &&
            (line[name.size()] == ' ' || line[name.size()] == '='))
            return line;
    }
    return "";
}

struct Tally {
    unsigned runs = 0, proven = 0;
};

// The image of a text of the extended language, translated as
// `tavilorn --chip=PART` translates it.
Image chip_image(const std::string& text, const ChipPart& part) {
    auto work = work_areas::translated(text, 0, nullptr, &part);
    streams::StringSink err;
    EXPECT_TRUE(compute_rom_image(*work, err)) << text;
    return Image(work->rom_image, work->rom_image + part.bytes);
}

// What a decompiled image came back as.
enum class Back { CLASSIC, EXTENDED, DATA };

// A text of the extended language: its first line says how to compile it,
// the chip line that it was proven, and it compiles to the image; its
// lines keep to 79 columns.
void check_extended(const Result& run, const Image& image, const EpromType& type) {
    const ChipPart& part = *find_chip(type.text + 1);
    EXPECT_EQ(run.out.rfind("; compile with --chip=" + std::string(part.name) + "\n", 0), 0u);
    EXPECT_TRUE(run.outcome.proven);
    EXPECT_NE(run.out.find("compiles to the same " + std::to_string(type.size) + " bytes\n"),
              std::string::npos);
    EXPECT_NE(run.err.find("  Note: the file is in the extended language: compile it with "
                           "--chip=" +
                           std::string(part.name) + "\n"),
              std::string::npos)
        << run.err;
    for (const std::string& line : lines_of(run.out)) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_TRUE(chip_image(run.out, part) == image) << run.out;
}

// Everything a decompiled image must be: in the 1992 language where every
// output fits, in the extended one otherwise, or stopped as data.
Back check_comes_back(const Image& image, const EpromType& type, const std::string& what) {
    SCOPED_TRACE(what);
    const Result run = decompiling::decompile(image, type);
    EXPECT_EQ(run.err.find("fault of the tool"), std::string::npos) << run.err;
    unsigned yardstick_tokens = 0;
    for (unsigned o = 0; o < 8; ++o) {
        const equation_search::TruthTable table =
            equation_search::output_table(image.data(), type.address_lines, 1, o);
        const equation_search::Facts facts = equation_search::facts_of(table, type.address_lines);
        const std::string line = line_of_output(run.out, o);
        if (facts.constant && facts.value) {
            EXPECT_EQ(line, "") << "an output 1 everywhere gets no equation";
            continue;
        }
        const decompiling::Yardstick y = decompiling::yardstick(table, type.address_lines, o);
        yardstick_tokens += y.tokens;
        if (y.chars <= 79) {
            EXPECT_LE(line.size(), 79u) << "the yardstick fits: " << line;
        }
    }
    if (run.outcome.status != 0) {
        EXPECT_NE(run.err.find("  Note: data, not logic: the equations "), std::string::npos)
            << "status 1 without the data note:\n"
            << run.err;
        EXPECT_EQ(run.out.find("compiles to the same"), std::string::npos);
        return Back::DATA;
    }
    if (!run.outcome.fits) {
        check_extended(run, image, type);
        return Back::EXTENDED;
    }
    EXPECT_LE(run.outcome.tokens, yardstick_tokens);
    EXPECT_TRUE(run.outcome.proven);
    EXPECT_NE(run.out.find("; Chip: " + std::string(type.text + 1) + ", compiles to the same " +
                           std::to_string(type.size) + " bytes\n"),
              std::string::npos)
        << run.out;
    for (const std::string& line : lines_of(run.out)) EXPECT_LE(line.size(), 79u) << line;
    const Compiled back = compiled(run.out);
    EXPECT_TRUE(back.image == image) << run.out;
    EXPECT_EQ(back.warnings, 0u) << run.out << back.report;
    return Back::CLASSIC;
}

TEST(EquationSearch, EveryExampleComesBack) {
    for (const examples::ExampleFile& e : examples::example_files()) {
        Image image;
        const std::string hex =
            files::read_bytes(examples::examples_dir() / (std::string(e.name) + ".hex"));
        ASSERT_EQ(examples::read_intel_hex(hex, image), "") << e.name;
        EXPECT_EQ(check_comes_back(image, type_of_size(image.size()), e.name), Back::CLASSIC)
            << e.name;
    }
}

// The examples made for a part of --chip, a 27C512 and a 16-bit 27C1024:
// read as that part, every equation fits and the text compiles back (with
// "--chip=NAME", which its comment line asks for) to the same image.
TEST(EquationSearch, EveryChipExampleComesBack) {
    for (const examples::ExampleFile& e : examples::chip_example_files()) {
        Image image;
        const std::string hex =
            files::read_bytes(examples::examples_dir() / (std::string(e.name) + ".hex"));
        ASSERT_EQ(examples::read_intel_hex(hex, image, true), "") << e.name;
        const ChipPart* part = find_chip(e.arguments + std::strlen("--chip="));
        ASSERT_NE(part, nullptr) << e.name;
        const Result run = decompiling::decompile(image, *part);
        EXPECT_EQ(run.outcome.status, 0) << e.name << "\n" << run.err;
        EXPECT_NE(run.out.find("; compile with --chip=" + std::string(part->name) + "\n"),
                  std::string::npos);
        for (const std::string& line : lines_of(run.out)) EXPECT_LE(line.size(), 79u) << line;
        auto work = std::make_unique<WorkArea>();
        initial_settings(*work);
        choose_chip(*work, *part);
        streams::Source source(run.out);
        platform::TextReader reader(source);
        streams::StringSink out, err;
        platform::Console console{out, err};
        ASSERT_EQ(translate_equations(*work, reader, console), TRANSLATED) << run.out;
        ASSERT_EQ(err.text, "") << run.out;
        ASSERT_TRUE(compute_rom_image(*work, err));
        EXPECT_TRUE(Image(work->rom_image, work->rom_image + part->bytes) == image) << e.name;
    }
}

TEST(EquationSearch, RandomImagesOfEveryTypeComeBackOrSayWhy) {
    Random random(0xDEC0);
    for (const EpromType& type : EPROM_TYPES) {
        const unsigned rounds = 4;
        Tally few;
        for (unsigned r = 0; r < rounds; ++r) {
            few.proven += check_comes_back(decompiling::few_input_image(type, random), type,
                                           std::string(type.text) + " few inputs") == Back::CLASSIC;
            // A few addresses apart from the rest: the slowest to search.
            if (r == 0) {
                check_comes_back(decompiling::sparse_image(type, random), type,
                                 std::string(type.text) + " sparse");
            }
        }
        // Noise, the slowest to minimise: once.
        check_comes_back(decompiling::noise_image(type, random), type,
                         std::string(type.text) + " noise");
        // Every function of up to five inputs has an equation that fits.
        EXPECT_EQ(few.proven, rounds) << type.text;
    }
}

TEST(EquationSearch, ImagesOfRandomEquationFilesComeBack) {
    Random random(0xF11E);
    Tally tally;
    for (const EpromType& type : EPROM_TYPES) {
        for (unsigned r = 0; r < 20; ++r) {
            const std::string file = decompiling::random_equation_file(type, random);
            const Compiled made = compiled(file);
            ++tally.runs;
            tally.proven += check_comes_back(made.image, type, file) == Back::CLASSIC;
        }
    }
    // Lines of the tool's own language: most come back within their lines.
    EXPECT_GE(tally.proven * 4, tally.runs * 3) << tally.proven << " of " << tally.runs;
}

// ---- Known functions, known forms ---------------------------------------------------------

bool parity(std::uint32_t a) {
    bool p = false;
    for (; a != 0; a &= a - 1) p = !p;
    return p;
}

equation_search::FoundEquation found(unsigned inputs, unsigned output,
                                     const std::function<bool(std::uint32_t)>& f) {
    return equation_search::search_equation(logic_functions::table_of(inputs, f), inputs, output);
}

TEST(EquationSearch, KnownFunctionsTakeTheirKnownForms) {
    struct Case {
        const char* what;
        unsigned inputs;
        std::function<bool(std::uint32_t)> f;
        const char* line;
    };
    const Case cases[] = {
        // One-of-eight decoder outputs, high and low active: one product.
        {"decoder Y5", 11, [](std::uint32_t a) { return (a & 0x3F) == 0x0D; },
         "O0 = A3 A2 A0 !A5 !A4 !A1"},
        {"decoder /Y5", 11, [](std::uint32_t a) { return (a & 0x3F) != 0x0D; },
         "O0 = A3 A2 A0 !A5 !A4 !& !A1"},
        {"equal to an input", 11, [](std::uint32_t a) { return (a >> 7 & 1u) != 0; }, "O0 = A7"},
        {"its negation", 11, [](std::uint32_t a) { return (a >> 7 & 1u) == 0; }, "O0 = !A7"},
        {"zero", 11, [](std::uint32_t) { return false; }, "O0 = 0"},
        {"parity", 14, [](std::uint32_t a) { return parity(a); },
         "O0 = A13 ^ A12 ^ A11 ^ A10 ^ A9 ^ A8 ^ A7 ^ A6 ^ A5 ^ A4 ^ A3 ^ A2 ^ A1 ^ A0"},
        // A multiplexer on a product: the condition is the product.
        {"mux", 11,
         [](std::uint32_t a) { return ((a & 0x281) == 0x201) ? (a >> 2 & 1u) : (a >> 3 & 1u); },
         "O0 = A9 A0 !A7 ? A2 : A3"},
        // A magnitude comparator: a chain of conditions on XORed pairs.
        {"P < Q", 9,
         [](std::uint32_t a) {
             const unsigned p = a & 15u, q = a >> 4 & 15u;
             return p < q || (p == q && (a >> 8 & 1u) != 0);
         },
         "O0 = A7 ^ A3 ? A7 : (A6 ^ A2 ? A6 : (A5 ^ A1 ? A5 : (A4 ^ A0 ? A4 : A8)))"},
        {"P = Q", 8, [](std::uint32_t a) { return (a & 15u) == (a >> 4 & 15u); },
         "O0 = (A7 !^ A3) (A6 !^ A2) (A5 !^ A1) (A4 !^ A0)"},
        // Literals in every product written once.
        {"common factor", 11,
         [](std::uint32_t a) {
             return (a >> 10 & 1u) && !(a >> 9 & 1u) && ((a & 3u) == 3 || (a >> 5 & 1u));
         },
         "O0 = A10 !A9 (A1 A0 | A5)"},
        // Four addresses, whose best line takes all 79 characters, compact.
        {"79 characters", 11,
         [](std::uint32_t a) { return a == 0x117 || a == 0x77C || a == 0x351 || a == 0x787; },
         "O0=A8(A7^A4)(A5!^A3)(A3^A0)(A6?A9A4!A1(A10!^A5)(A5!^A2):A2A1!A5(A10^A4)(A9^A4))"},
    };
    for (const Case& c : cases) {
        const equation_search::FoundEquation d = found(c.inputs, 0, c.f);
        EXPECT_TRUE(d.fits) << c.what;
        EXPECT_EQ(std::string(d.line.c_str()), c.line) << c.what;
    }
}

// Don't-cares: the search may give those combinations any value. Its line
// is the function wherever they are 0 (compiled again by the tool), and
// takes fewer tokens than the same table searched without them.
TEST(EquationSearch, DontCaresGiveShorterEquationsTrueWhereTheyMatter) {
    // The BCD digit's segment a: on for 0, 2, 3, 5, 6, 7, 8, 9.
    auto segment_a = [](std::uint32_t a) { return ((0x3EDu >> (a & 15u)) & 1u) != 0; };
    struct Case {
        const char* what;
        std::function<bool(std::uint32_t)> f;
        std::function<bool(std::uint32_t)> dont_care;
        const char* line;
    };
    const Case cases[] = {
        {"a select whose neighbour is never addressed",
         [](std::uint32_t a) { return (a >> 8) == 0; },
         [](std::uint32_t a) { return (a >> 8) == 1; }, "O0 = A10 !| A9"},
        {"noise where A10 is 1, which never is",
         [](std::uint32_t a) {
             return (a >> 10) != 0 ? ((a * 2654435761u) >> 13 & 1u) != 0 : (a & 1u) != 0;
         },
         [](std::uint32_t a) { return (a >> 10) != 0; }, "O0 = A0"},
        // The digits 10 to 15 never come.
        {"a BCD segment", [&](std::uint32_t a) { return (a & 15u) < 10 && segment_a(a); },
         [](std::uint32_t a) { return (a & 15u) >= 10; }, "O0 = !A1 !& (A2 ^ (A0 !A3))"},
    };
    const unsigned inputs = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const equation_search::TruthTable table = logic_functions::table_of(inputs, c.f);
        const equation_search::TruthTable free = logic_functions::table_of(inputs, c.dont_care);
        const equation_search::FoundEquation d =
            equation_search::search_equation(table, inputs, 0, free.data());
        ASSERT_TRUE(d.fits);
        EXPECT_EQ(std::string(d.line.c_str()), c.line);
        EXPECT_LT(d.tokens, equation_search::search_equation(table, inputs, 0).tokens);
        const Compiled back = compiled("/2716\n" + std::string(d.line.c_str()) + "\n");
        for (std::uint32_t a = 0; a < (1u << inputs); ++a) {
            if (c.dont_care(a)) continue;
            ASSERT_EQ((back.image[a] & 1u) != 0, c.f(a)) << "at " << a << ": " << d.line.c_str();
        }
    }
}

// ---- Tables ------------------------------------------------------------------------------

TEST(EquationSearch, TablesFactsAndCovers) {
    // Output 3 of a 16-bit word is bit 3 of its low byte, output 12 bit 4
    // of its high byte.
    Image words(2 * 64);
    for (unsigned a = 0; a < 64; ++a) {
        words[2 * a] = static_cast<std::uint8_t>((a & 1u) << 3);
        words[2 * a + 1] = static_cast<std::uint8_t>((a >> 5 & 1u) << 4);
    }
    EXPECT_EQ(equation_search::output_table(words.data(), 6, 2, 3)[0], 0xAAAAAAAAAAAAAAAAull);
    EXPECT_EQ(equation_search::output_table(words.data(), 6, 2, 12)[0], 0xFFFFFFFF00000000ull);

    const equation_search::Facts input = equation_search::facts_of(
        logic_functions::table_of(9, [](std::uint32_t a) { return !(a >> 8 & 1u); }), 9);
    EXPECT_FALSE(input.constant);
    EXPECT_EQ(input.support, 1u << 8);
    EXPECT_TRUE(input.literal);
    EXPECT_EQ(input.input, 8u);
    EXPECT_FALSE(input.positive);
    const equation_search::Facts two = equation_search::facts_of(
        logic_functions::table_of(3, [](std::uint32_t a) { return a == 5; }), 3);
    EXPECT_EQ(two.support, 7u);
    EXPECT_FALSE(two.literal);
    const equation_search::Facts one =
        equation_search::facts_of(equation_search::TruthTable{0xFF}, 3);
    EXPECT_TRUE(one.constant && one.value);

    // A cover's table, against the cover's products at every combination.
    Random random(0xC0FE);
    for (unsigned inputs : {3u, 6u, 9u}) {
        minimize::Cover cover;
        for (unsigned p = 0; p < 5; ++p) {
            minimize::Cube c{0, 0};
            for (unsigned i = 0; i < inputs; ++i) {
                if (random.chance(2)) continue;
                c.used |= 1u << i;
                if (random.chance(2)) c.positive |= 1u << i;
            }
            cover.push_back(c);
        }
        const equation_search::TruthTable t = equation_search::cover_table(cover, inputs);
        EXPECT_EQ(t, logic_functions::table_of(inputs, [&](std::uint32_t a) {
                      for (minimize::Cube c : cover) {
                          if (minimize::cube_value(c, a)) return true;
                      }
                      return false;
                  }));
    }
}

}  // namespace
