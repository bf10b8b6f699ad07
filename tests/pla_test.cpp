// The Berkeley PLA format of --pla: its lines byte for byte for a small
// pair of covers (a product of two outputs written once), the .phase line
// of complemented outputs, and for images of every classic type the PLA
// read back by a reader written here (a 0 of .phase complementing its
// output) gives every output's ON-set exactly, with --pla and
// --pla-shared.
#include "pla.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "bits.h"
#include "support/decompiling.h"
#include "support/memory_streams.h"

namespace {

using minimize::Cover;
using minimize::Cube;

TEST(Pla, TheFormatLineByLine) {
    // O0 = A2 !A0 | A1, O1 = A1, O2 = 0, O3 = 1.
    const std::vector<Cover> covers = {
        {Cube{0x5, 0x4}, Cube{0x2, 0x2}}, {Cube{0x2, 0x2}}, {}, {Cube{0, 0}}};
    streams::StringSink out;
    ASSERT_TRUE(pla::write_pla(out, covers, 3, {"From the dump d.bin", "Chip: 2716"}));
    EXPECT_EQ(out.text,
              "# From the dump d.bin\n"
              "# Chip: 2716\n"
              ".i 3\n"
              ".o 4\n"
              ".ilb A0 A1 A2\n"
              ".ob O0 O1 O2 O3\n"
              ".type f\n"
              ".p 3\n"
              "0-1 1000\n"
              "-1- 1100\n"
              "--- 0001\n"
              ".e\n");
}

TEST(Pla, ThePhaseLineMarksTheComplementedOutputs) {
    struct Case {
        std::vector<unsigned char> complemented;
        const char* phase;  // the line expected between .type and .p, or ""
    };
    const Case cases[] = {
        {{}, ""},
        {{0, 0}, ""},
        {{1, 0}, ".phase 01\n"},
        {{1, 1}, ".phase 00\n"},
    };
    for (const Case& c : cases) {
        streams::StringSink out;
        ASSERT_TRUE(pla::write_pla(out, {{Cube{0x1, 0x1}}, {}}, 1, {}, c.complemented));
        EXPECT_EQ(out.text, std::string(".i 1\n.o 2\n.ilb A0\n.ob O0 O1\n.type f\n") + c.phase +
                                ".p 1\n1 10\n.e\n")
            << c.phase;
    }
}

// The ON-set of each output as a PLA of type f gives it: the combinations
// that some term with a 1 for the output covers, or the others where the
// output's .phase is 0.
std::vector<equation_search::TruthTable> read_back(const std::string& text, unsigned& inputs) {
    std::istringstream in(text);
    std::string line;
    unsigned outputs = 0, terms = 0, declared = 0;
    std::string phase;
    std::vector<equation_search::TruthTable> tables;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == ".i") {
            words >> inputs;
        } else if (key == ".o") {
            words >> outputs;
            tables.assign(outputs, equation_search::TruthTable(bits::table_words(inputs), 0));
        } else if (key == ".p") {
            words >> declared;
        } else if (key == ".phase") {
            words >> phase;
            EXPECT_EQ(phase.size(), outputs) << line;
        } else if (key == ".ilb" || key == ".ob" || key == ".type" || key == ".e") {
            continue;
        } else {
            std::string plane;
            words >> plane;
            EXPECT_EQ(key.size(), inputs) << line;
            EXPECT_EQ(plane.size(), outputs) << line;
            ++terms;
            for (std::uint32_t a = 0; a < (1u << inputs); ++a) {
                bool in_term = true;
                for (unsigned i = 0; i < inputs; ++i) {
                    if (key[i] != '-' && (key[i] == '1') != ((a >> i & 1u) != 0)) in_term = false;
                }
                if (!in_term) continue;
                for (unsigned o = 0; o < outputs; ++o) {
                    if (plane[o] == '1') tables[o][a / 64] |= std::uint64_t{1} << (a % 64);
                }
            }
        }
    }
    EXPECT_EQ(terms, declared);
    for (unsigned o = 0; o < phase.size() && o < outputs; ++o) {
        if (phase[o] == '0')
            bits::complement(tables[o].data(), tables[o].size(), bits::valid_bits(inputs),
                             tables[o].data());
    }
    return tables;
}

TEST(Pla, EveryOutputsOnSetReadsBack) {
    random_cases::Random random(0x9A1);
    for (const EpromType& type : EPROM_TYPES) {
        // --pla on images of a few inputs and of sparse noise, --pla-shared
        // on images of a few inputs.
        for (int kind = 0; kind < 3; ++kind) {
            const decompiling::Image image = kind % 2 == 0
                                                 ? decompiling::few_input_image(type, random)
                                                 : decompiling::sparse_image(type, random);
            decompile_mode::DecompileRequest request{"chip.bin", decompiling::classic_part(type),
                                                     kind < 2};
            request.pla_shared = kind >= 2;
            const decompiling::Result run = decompiling::decompile(image, request);
            EXPECT_EQ(run.outcome.status, 0) << type.text;
            EXPECT_EQ(run.out.rfind("# From the dump chip.bin\n", 0), 0u);
            EXPECT_NE(run.out.find("\n.type f\n"), std::string::npos);
            unsigned inputs = 0;
            const std::vector<equation_search::TruthTable> tables = read_back(run.out, inputs);
            ASSERT_EQ(inputs, type.address_lines);
            ASSERT_EQ(tables.size(), 8u);
            for (unsigned o = 0; o < 8; ++o) {
                EXPECT_EQ(tables[o], equation_search::output_table(image.data(), inputs, 1, o))
                    << type.text << " O" << o;
            }
        }
    }
}

}  // namespace
