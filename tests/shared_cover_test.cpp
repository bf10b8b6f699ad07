// Shared cover: for functions with a known best shared cover (the
// hexadecimal seven-segment decoder, an adder, a decoder, equal and
// complementary outputs, constants), and for random outputs of few inputs
// (every multi-output prime tried) and of more (the groups' covers, the
// greedy cover, and a dump of data taken as its own covers), every
// output's cover gives its ON-set exactly and the distinct products are
// never more than the outputs' own covers take.
#include "shared_cover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bits.h"
#include "equation_search.h"
#include "support/random.h"

namespace {

using Tables = std::vector<equation_search::TruthTable>;

// The tables of outputs given as functions of the combination.
template <class Output>
Tables tables_of(unsigned inputs, unsigned outputs, Output value) {
    Tables tables(outputs, equation_search::TruthTable(bits::table_words(inputs), 0));
    for (std::uint32_t a = 0; a < (1u << inputs); ++a) {
        for (unsigned o = 0; o < outputs; ++o) {
            if (value(a, o)) tables[o][a / 64] |= std::uint64_t{1} << (a % 64);
        }
    }
    return tables;
}

// The shared cover of the tables, checked: every cover gives its table,
// no more distinct products than the own covers. Returns the products.
std::size_t checked_products(const Tables& tables, unsigned inputs, const std::string& what) {
    std::vector<const std::uint64_t*> words;
    for (const auto& t : tables) words.push_back(t.data());
    const shared_cover::SharedCover found = shared_cover::shared_cover(words, inputs);
    EXPECT_EQ(found.covers.size(), tables.size()) << what;
    for (std::size_t o = 0; o < found.covers.size() && o < tables.size(); ++o) {
        EXPECT_EQ(equation_search::cover_table(found.covers[o], inputs), tables[o])
            << what << " O" << o;
    }
    const std::size_t products = shared_cover::distinct_products(found.covers);
    EXPECT_LE(products, found.own_products) << what;
    return products;
}

// Segments a..g (bit 0 a) lit for each hexadecimal digit.
constexpr std::uint8_t SEGMENTS[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                       0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};

TEST(SharedCover, KnownFunctionsReachTheirBestSharedCover) {
    struct Case {
        const char* what;
        unsigned inputs;
        unsigned outputs;
        bool (*value)(std::uint32_t a, unsigned o);
        std::size_t most;  // the products a shared cover needs at most
    };
    const Case cases[] = {
        {"the hexadecimal seven-segment decoder", 4, 7,
         [](std::uint32_t a, unsigned o) { return (SEGMENTS[a] >> o & 1u) != 0; }, 14},
        {"the same, blanked by A4, beside A5 !A4", 6, 8,
         [](std::uint32_t a, unsigned o) {
             if ((a & 0x10) != 0) return false;
             return o == 7 ? (a & 0x20) != 0 : (SEGMENTS[a & 15] >> o & 1u) != 0;
         },
         15},
        {"a full adder: sum and carry", 3, 2,
         [](std::uint32_t a, unsigned o) {
             const unsigned n = bits::popcount(a);
             return o == 0 ? n % 2 == 1 : n >= 2;
         },
         7},
        {"a 2-to-4 decoder", 2, 4, [](std::uint32_t a, unsigned o) { return a == o; }, 4},
        {"two equal outputs and their complement", 3, 3,
         [](std::uint32_t a, unsigned o) {
             const bool f = (a & 3) == 3 || (a & 4) != 0;
             return o == 2 ? !f : f;
         },
         4},
        {"1 and 0 everywhere beside A0", 3, 3,
         [](std::uint32_t a, unsigned o) { return o == 0 || (o == 2 && (a & 1) != 0); }, 2},
    };
    for (const Case& c : cases) {
        EXPECT_LE(checked_products(tables_of(c.inputs, c.outputs, c.value), c.inputs, c.what),
                  c.most)
            << c.what;
    }
}

TEST(SharedCover, RandomOutputsComeBackExactly) {
    random_cases::Random random(0x5C0);
    struct Kind {
        const char* what;
        unsigned inputs;
        unsigned density;  // a combination is 1 once in `density`
        unsigned rounds;
    };
    const Kind kinds[] = {
        {"few inputs, every multi-output prime", 6, 2, 40},
        {"ten inputs, sparse", 10, 40, 10},
        {"twelve inputs, the groups' covers", 12, 200, 10},
        {"twelve inputs of data, its own covers", 12, 2, 2},
    };
    for (const Kind& k : kinds) {
        for (unsigned r = 0; r < k.rounds; ++r) {
            const unsigned outputs = 2 + random.below(7);
            // Some outputs share terms: an OR of a common part and one's own.
            const Tables common = tables_of(
                k.inputs, 1, [&](std::uint32_t, unsigned) { return random.chance(k.density); });
            const Tables tables = tables_of(k.inputs, outputs, [&](std::uint32_t a, unsigned o) {
                const bool shared = (common[0][a / 64] >> (a % 64) & 1u) != 0 && o % 2 == 0;
                return shared || random.chance(k.density);
            });
            checked_products(tables, k.inputs, std::string(k.what) + " #" + std::to_string(r));
        }
    }
}

}  // namespace
