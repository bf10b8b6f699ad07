// Cubes: the products of a two-level cover and the truth tables they are
// tested against, the pieces the minimiser's passes are made of. A cube
// touches only the table words that its free inputs above A5 reach
// (visit_words); Coverage counts how many cubes of a cover hold each
// combination; CubeIndex finds the cubes that may meet a region without a
// scan of the whole cover. Uses the bit helpers only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bits.h"

namespace cubes {

using bits::Word;
using Literals = std::uint32_t;  // a set of inputs, bit i for Ai

// A product term. Bit i of `used` is set when input Ai appears in it; for
// such an input, bit i of `positive` is 1 for the literal Ai and 0 for !Ai.
// `positive` has no bit outside `used`. The product with no literal is the
// constant 1.
struct Cube {
    std::uint32_t used;
    std::uint32_t positive;
};

constexpr bool operator==(Cube a, Cube b) { return a.used == b.used && a.positive == b.positive; }
constexpr bool operator!=(Cube a, Cube b) { return !(a == b); }

// A sum of products. The empty cover is the constant 0.
using Cover = std::vector<Cube>;

// The product with no literal: every combination.
constexpr Cube TAUTOLOGY{0, 0};

// The value of the product at input combination a.
constexpr bool cube_value(Cube c, std::uint32_t a) { return ((a ^ c.positive) & c.used) == 0; }

// The number of literals of a product, and of all products of a cover.
constexpr unsigned literal_count(Cube c) { return bits::popcount(c.used); }
unsigned literal_count(const Cover& cover);

// Orders of products, each a plain function so that the sorts of products
// share one sort: by `used`, then `positive`, rising (ascending) or falling.
bool ascending(Cube a, Cube b);
bool descending(Cube a, Cube b);

// c without the literals of the inputs in lits.
constexpr Cube without(Cube c, Literals lits) { return Cube{c.used & ~lits, c.positive & ~lits}; }

// c with the literal of input i, Ai when positive, !Ai otherwise.
constexpr Cube with_literal(Cube c, unsigned i, bool positive) {
    const Literals bit = Literals{1} << i;
    return Cube{c.used | bit, positive ? c.positive | bit : c.positive & ~bit};
}

// True when every combination of b is one of a.
constexpr bool contains(Cube a, Cube b) {
    return (a.used & ~b.used) == 0 && ((a.positive ^ b.positive) & a.used) == 0;
}

// True when a and b share a combination.
constexpr bool intersect(Cube a, Cube b) {
    return ((a.positive ^ b.positive) & a.used & b.used) == 0;
}

// The literals of c that the smallest cube containing c and d lacks.
constexpr Literals literals_to_cover(Cube c, Cube d) {
    return c.used & ~(d.used & ~(c.positive ^ d.positive));
}

// The cube with the half across literal i of c: c with that literal negated.
constexpr Cube flipped(Cube c, unsigned i) { return Cube{c.used, c.positive ^ (Literals{1} << i)}; }

// The shape of the tables of a function of `inputs` inputs (see bits.h).
struct Space {
    unsigned inputs;
    std::size_t words;
    Word valid;  // the combinations of a word that exist: all 64 from six inputs up
};

// The Space of a function of up to 20 inputs.
constexpr Space space_of(unsigned inputs) {
    return Space{inputs, bits::table_words(inputs), bits::valid_bits(inputs)};
}

// A truth table of a Space's shape, one bit a combination.
using Table = std::vector<Word>;

// The combinations of a word that the cube's literals of A0..A5 admit.
inline Word low_mask(Cube c, const Space& s) {
    Word m = s.valid;
    for (unsigned i = 0; i < bits::WORD_INPUTS; ++i) {
        if ((c.used >> i & 1u) == 0) continue;
        m &= (c.positive >> i & 1u) ? bits::VARIABLE_MASK[i] : ~bits::VARIABLE_MASK[i];
    }
    return m;
}

// Calls visit(w, mask) for every word w the cube touches, mask being the
// cube's combinations in that word, in rising order of w; stops at the
// first visit that returns true and returns true then.
template <class Visit>
bool visit_words(Cube c, const Space& s, Visit visit) {
    const Word low = low_mask(c, s);
    const std::size_t top = s.words - 1;
    const std::size_t base = (c.positive >> bits::WORD_INPUTS) & top;
    const std::size_t free = ~static_cast<std::size_t>(c.used >> bits::WORD_INPUTS) & top;
    std::size_t sub = 0;
    do {
        if (visit(base | sub, low)) return true;
        sub = (sub - free) & free;  // the next subset of the free word inputs
    } while (sub != 0);
    return false;
}

// True when the table has a 1 at some combination of the cube.
inline bool meets(const Table& t, Cube c, const Space& s) {
    return visit_words(c, s, [&](std::size_t w, Word m) { return (t[w] & m) != 0; });
}

// The number of the cube's combinations at which the table has a 1.
unsigned minterms_in(const Table& t, Cube c, const Space& s);

// Sets out to the smallest cube holding the combinations of t that lie in
// c (only the words of c are read) and gives true; gives false, out
// untouched, when there are none.
bool smallest_cube(const Table& t, Cube c, const Space& s, Cube& out);

// The table t (of any Space with every input of support) over the inputs
// of support only, renumbered from A0 up in their order, the other inputs
// held at 0; `to` is the Space of popcount(support) inputs.
Table project(const Table& t, Literals support, const Space& to);

// A cube over the inputs of support, numbered 0 up, in the original inputs:
// the inverse of project's renumbering.
Cube spread_cube(Cube c, Literals support);

// A function to cover: what a cover must and must not cover. The
// don't-care combinations are those in neither table.
struct Problem {
    Space space;
    Table on;
    Table off;
};

// True when the cube holds no OFF combination.
inline bool implicant(const Problem& p, Cube c) { return !meets(p.off, c, p.space); }

// The inputs that the ON or the OFF combinations depend on.
Literals support_of(const Problem& p);

// The function over the inputs of support only (see project).
Problem projected(const Problem& p, Literals support);

// How many cubes of a cover hold each combination, in binary over bit
// planes the size of the table (as many as the largest count needs): what
// one cube alone covers is then found inside that cube's words, without
// looking for the others.
class Coverage {
public:
    explicit Coverage(const Space& s) : s_(s) {}
    // Counts the cubes of f, afresh.
    void count(const Cover& f);
    // Counts one cube more.
    void add(Cube c);
    // Takes away a cube counted before.
    void remove(Cube c);
    // The combinations of word w that exactly one counted cube holds.
    Word single(std::size_t w) const {
        if (planes_ == 0) return 0;
        Word more = 0;
        for (unsigned j = 1; j < planes_; ++j) more |= bits_[j * s_.words + w];
        return bits_[w] & ~more;
    }

private:
    Space s_;
    unsigned planes_ = 0;
    std::vector<Word> bits_;  // bit plane j of word w at j * words + w
};

// The cubes of a cover in buckets by their values of a few key inputs, so
// that the cubes that may meet a small region are found without a scan of
// the whole cover. The index keeps the shapes the cubes had when it was
// built; callers check the present ones. It serves passes in which a cube
// only shrinks, or grows only once it is no longer asked about.
class CubeIndex {
public:
    // Indexes the cubes of f, numbered by their place in f, afresh.
    void build(const Cover& f, unsigned inputs);
    // Puts in out, once each, in no particular order, the numbers of the
    // cubes whose shape at build time meets the region.
    void near(Cube region, std::vector<std::uint32_t>& out) const;

private:
    struct Entry {
        Cube shape;
        std::uint32_t id;
    };
    static constexpr unsigned KEY_LIMIT = 16;  // at most 2^16 buckets
    static constexpr std::size_t ENTRIES_PER_CUBE = 4;

    void choose_key(const Cover& f, unsigned inputs);
    std::uint32_t bucket_of(Literals values) const;
    template <class Visit>
    void visit_buckets(Cube c, Visit visit) const;

    Literals key_ = 0;
    unsigned key_inputs_[KEY_LIMIT] = {};
    unsigned key_count_ = 0;
    std::vector<Cube> shapes_;
    std::vector<std::uint32_t> start_;  // bucket b: entries_[start_[b]..start_[b + 1])
    std::vector<Entry> entries_;
};

}  // namespace cubes
