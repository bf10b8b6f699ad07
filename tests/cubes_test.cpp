// The cube and table primitives of the minimiser, each against the
// combinations it is about, counted one by one: the relations of two
// cubes, the words and combinations of a cube in a table, the smallest
// cube, the support and projection of a function, the count of cubes over
// each combination, and the index of the cubes near a region.
#include "cubes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/random.h"

namespace {

using cubes::Cover;
using cubes::Cube;
using cubes::cube_value;
using cubes::Literals;
using cubes::Problem;
using cubes::Space;
using cubes::space_of;
using cubes::Table;
using cubes::Word;
using random_cases::Random;

std::uint32_t combinations(unsigned inputs) { return std::uint32_t{1} << inputs; }
bool bit(const Table& t, std::uint32_t a) { return (t[a / 64] >> (a % 64)) & 1u; }
void set_bit(Table& t, std::uint32_t a) { t[a / 64] |= Word{1} << (a % 64); }

// A cube over the inputs, each absent, positive or negated; absent once in
// `free_in` times.
Cube random_cube(Random& rng, unsigned inputs, unsigned free_in = 3) {
    Cube c{0, 0};
    for (unsigned i = 0; i < inputs; ++i) {
        if (rng.chance(free_in)) continue;
        c = cubes::with_literal(c, i, rng.chance(2));
    }
    return c;
}

// A table with a 1 at each combination once in `one_in` times.
Table random_table(Random& rng, unsigned inputs, unsigned one_in) {
    Table t(space_of(inputs).words, 0);
    for (std::uint32_t a = 0; a < combinations(inputs); ++a) {
        if (rng.chance(one_in)) set_bit(t, a);
    }
    return t;
}

// The smallest cube holding every combination of the list (not empty).
Cube hull(const std::vector<std::uint32_t>& points, unsigned inputs) {
    Cube c{0, 0};
    for (unsigned i = 0; i < inputs; ++i) {
        const bool first = (points[0] >> i) & 1u;
        const bool same = std::all_of(points.begin(), points.end(),
                                      [&](std::uint32_t a) { return ((a >> i) & 1u) == first; });
        if (same) c = cubes::with_literal(c, i, first);
    }
    return c;
}

std::vector<std::uint32_t> points_of(Cube c, unsigned inputs) {
    std::vector<std::uint32_t> points;
    for (std::uint32_t a = 0; a < combinations(inputs); ++a) {
        if (cube_value(c, a)) points.push_back(a);
    }
    return points;
}

// ---- Two cubes ------------------------------------------------------------------------------

// Every pair of the 81 cubes of four inputs.
TEST(CubeRelations, AgreeWithTheCombinationsTheyHold) {
    constexpr unsigned INPUTS = 4;
    std::vector<Cube> all;
    for (std::uint32_t used = 0; used < 16; ++used) {
        for (std::uint32_t positive = 0; positive < 16; ++positive) {
            if ((positive & ~used) == 0) all.push_back(Cube{used, positive});
        }
    }
    for (Cube a : all) {
        const std::vector<std::uint32_t> pa = points_of(a, INPUTS);
        for (unsigned i = 0; i < INPUTS; ++i) {
            if ((a.used >> i & 1u) == 0) continue;
            std::vector<std::uint32_t> across;
            for (std::uint32_t p : pa) across.push_back(p ^ (1u << i));
            std::sort(across.begin(), across.end());
            EXPECT_EQ(points_of(cubes::flipped(a, i), INPUTS), across);
        }
        for (Cube b : all) {
            const std::vector<std::uint32_t> pb = points_of(b, INPUTS);
            bool all_in = true, some_in = false;
            for (std::uint32_t p : pb) {
                all_in = all_in && cube_value(a, p);
                some_in = some_in || cube_value(a, p);
            }
            SCOPED_TRACE(std::to_string(a.used) + "/" + std::to_string(a.positive) + " and " +
                         std::to_string(b.used) + "/" + std::to_string(b.positive));
            EXPECT_EQ(cubes::contains(a, b), all_in);
            EXPECT_EQ(cubes::intersect(a, b), some_in);
            std::vector<std::uint32_t> both = pa;
            both.insert(both.end(), pb.begin(), pb.end());
            EXPECT_EQ(cubes::literals_to_cover(a, b), a.used & ~hull(both, INPUTS).used);
        }
    }
}

// ---- A cube in a table ------------------------------------------------------------------------

// The words a cube touches and its combinations in each, rising, for
// functions of every shape from no input to ten; meets and minterms_in
// through them.
TEST(CubeTables, TheWordsOfACubeHoldItsCombinations) {
    Random rng(0xC0BE);
    for (unsigned inputs = 0; inputs <= 10; ++inputs) {
        const Space s = space_of(inputs);
        for (unsigned k = 0; k < 60; ++k) {
            const Cube c = k == 0 ? cubes::TAUTOLOGY : random_cube(rng, inputs, 1 + k % 4);
            Table expected(s.words, 0);
            for (std::uint32_t a : points_of(c, inputs)) set_bit(expected, a);
            Table seen(s.words, 0);
            std::size_t last = 0;
            bool first = true;
            cubes::visit_words(c, s, [&](std::size_t w, Word m) {
                EXPECT_TRUE(first || w > last) << "word " << w << " after " << last;
                EXPECT_NE(m, 0u);
                seen[w] = m;
                last = w;
                first = false;
                return false;
            });
            ASSERT_EQ(seen, expected) << inputs << " inputs, cube " << c.used << "/" << c.positive;
            unsigned visits = 0;
            EXPECT_TRUE(cubes::visit_words(c, s, [&](std::size_t, Word) { return ++visits > 0; }));
            EXPECT_EQ(visits, 1u);

            const Table t = random_table(rng, inputs, 1 + k % 8);
            unsigned held = 0;
            for (std::uint32_t a : points_of(c, inputs)) held += bit(t, a);
            EXPECT_EQ(cubes::minterms_in(t, c, s), held);
            EXPECT_EQ(cubes::meets(t, c, s), held > 0);
        }
    }
}

TEST(CubeTables, TheSmallestCubeHoldsTheTablesCombinationsInTheCube) {
    Random rng(0x5A11);
    for (unsigned inputs : {0u, 3u, 6u, 7u, 11u}) {
        const Space s = space_of(inputs);
        for (unsigned k = 0; k < 200; ++k) {
            const Cube c = random_cube(rng, inputs, 1 + k % 3);
            const Table t = random_table(rng, inputs, 1 + k % 40);
            std::vector<std::uint32_t> held;
            for (std::uint32_t a : points_of(c, inputs)) {
                if (bit(t, a)) held.push_back(a);
            }
            const Cube untouched{0x5u, 0x1u};
            Cube out = untouched;
            ASSERT_EQ(cubes::smallest_cube(t, c, s, out), !held.empty());
            EXPECT_EQ(out, held.empty() ? untouched : hull(held, inputs))
                << inputs << " inputs, cube " << c.used << "/" << c.positive;
        }
    }
}

// ---- The function's inputs --------------------------------------------------------------------

// Functions of a few inputs placed on some of many, with don't-cares: the
// support is the inputs ON or OFF changes with, and the projection is the
// function over them, its cubes spread back onto the original inputs.
TEST(CubeTables, SupportAndProjectionKeepTheFunction) {
    Random rng(0x5077);
    for (unsigned inputs : {1u, 5u, 6u, 8u, 12u}) {
        const Space s = space_of(inputs);
        for (unsigned k = 0; k < 30; ++k) {
            Literals placed = 0;
            for (unsigned i = 0; i < inputs; ++i) placed |= Literals{rng.chance(2)} << i;
            Problem p{s, Table(s.words, 0), Table(s.words, 0)};
            for (std::uint32_t a = 0; a < combinations(inputs); ++a) {
                const std::uint32_t seed = (a & placed) * 0x9E3779B1u >> 7;
                const unsigned value =
                    (seed ^ k * 0x85EBCA6Bu) % 5;  // 0, 1: OFF; 2, 3: ON; 4: neither
                if (value == 4) continue;
                set_bit(value < 2 ? p.off : p.on, a);
            }
            Literals support = 0;
            for (std::uint32_t a = 0; a < combinations(inputs); ++a) {
                for (unsigned i = 0; i < inputs; ++i) {
                    const std::uint32_t b = a ^ (1u << i);
                    if (bit(p.on, a) != bit(p.on, b) || bit(p.off, a) != bit(p.off, b))
                        support |= Literals{1} << i;
                }
            }
            ASSERT_EQ(cubes::support_of(p), support) << inputs << " inputs, case " << k;
            const Problem q = cubes::projected(p, support);
            const unsigned kept = q.space.inputs;
            ASSERT_EQ(q.space.words, space_of(kept).words);
            for (std::uint32_t b = 0; b < combinations(kept); ++b) {
                const Cube point = cubes::spread_cube(Cube{combinations(kept) - 1, b}, support);
                ASSERT_EQ(point.used, support);
                EXPECT_EQ(bit(q.on, b), bit(p.on, point.positive)) << "combination " << b;
                EXPECT_EQ(bit(q.off, b), bit(p.off, point.positive)) << "combination " << b;
            }
            const Cube small = random_cube(rng, kept);
            const Cube spread = cubes::spread_cube(small, support);
            EXPECT_EQ(spread.used & ~support, 0u);
            EXPECT_EQ(cubes::literal_count(spread), cubes::literal_count(small));
        }
    }
}

// ---- The count of cubes over each combination -------------------------------------------------

// Cubes counted, added and taken away in random order (many over one
// place, so that the count needs several bit planes): single() is where
// exactly one counted cube is, word by word.
TEST(Coverage, SingleIsWhereExactlyOneCubeIs) {
    Random rng(0xC0C0);
    for (unsigned inputs : {0u, 4u, 6u, 9u}) {
        const Space s = space_of(inputs);
        cubes::Coverage coverage(s);
        for (unsigned round = 0; round < 8; ++round) {
            Cover counted;
            for (unsigned k = 0; k < 3 * round; ++k) counted.push_back(random_cube(rng, inputs));
            coverage.count(counted);
            for (unsigned step = 0; step < 80; ++step) {
                if (!counted.empty() && rng.chance(2)) {
                    const std::size_t at = rng.below(static_cast<unsigned>(counted.size()));
                    coverage.remove(counted[at]);
                    counted.erase(counted.begin() + static_cast<std::ptrdiff_t>(at));
                } else {
                    const Cube c = rng.chance(4) ? cubes::TAUTOLOGY : random_cube(rng, inputs, 2);
                    coverage.add(c);
                    counted.push_back(c);
                }
                Table once(s.words, 0);
                for (std::uint32_t a = 0; a < combinations(inputs); ++a) {
                    unsigned n = 0;
                    for (Cube c : counted) n += cube_value(c, a);
                    if (n == 1) set_bit(once, a);
                }
                for (std::size_t w = 0; w < s.words; ++w) {
                    ASSERT_EQ(coverage.single(w), once[w])
                        << inputs << " inputs, " << counted.size() << " cubes, word " << w;
                }
            }
        }
    }
}

// ---- The cubes near a region ------------------------------------------------------------------

std::vector<std::uint32_t> meeting(const Cover& f, Cube region) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 0; id < f.size(); ++id) {
        if (cubes::intersect(f[id], region)) ids.push_back(id);
    }
    return ids;
}

// Covers from none to a thousand cubes, with few literals and with many,
// asked about regions large and small: near() lists each cube meeting the
// region once.
TEST(CubeIndex, NearListsEachCubeMeetingTheRegionOnce) {
    struct Shape {
        unsigned inputs;
        unsigned cubes;
        unsigned free_in;  // a cube's input is free once in this many
    };
    const Shape shapes[] = {{4, 0, 3},    {4, 1, 3},     {8, 10, 3},    {10, 100, 4},
                            {12, 400, 8}, {16, 1000, 6}, {16, 1000, 2}, {20, 300, 10}};
    Random rng(0x1DE4);
    for (const Shape& shape : shapes) {
        Cover f;
        for (unsigned k = 0; k < shape.cubes; ++k)
            f.push_back(random_cube(rng, shape.inputs, shape.free_in));
        cubes::CubeIndex index;
        index.build(f, shape.inputs);
        std::vector<std::uint32_t> near;
        for (unsigned k = 0; k < 60; ++k) {
            const Cube region = random_cube(rng, shape.inputs, 1 + k % 6);
            index.near(region, near);
            std::sort(near.begin(), near.end());
            ASSERT_EQ(near, meeting(f, region))
                << shape.cubes << " cubes of " << shape.inputs << " inputs, region " << region.used
                << "/" << region.positive;
        }
    }
}

// The index answers for the cubes as they were when it was built.
TEST(CubeIndex, AnswersForTheShapesItWasBuiltWith) {
    Cover f = {Cube{0b01, 0b01}, Cube{0b01, 0b00}, Cube{0b10, 0b10}};  // A0, !A0, A1
    cubes::CubeIndex index;
    index.build(f, 2);
    f[0] = Cube{0b01, 0b00};  // the caller's A0 now !A0
    std::vector<std::uint32_t> near;
    index.near(Cube{0b11, 0b01}, near);  // A0 !A1
    std::sort(near.begin(), near.end());
    EXPECT_EQ(near, (std::vector<std::uint32_t>{0}));
}

}  // namespace
