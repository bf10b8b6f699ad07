// The exact two-level minimum of a function of up to six inputs, as the
// yardstick for the minimiser: every prime implicant, found by trying every
// cube, and the cheapest cover by primes (fewest products, then fewest
// literals), found by branch and bound. That branch and bound is also the
// yardstick of the column cover: the cheapest set of columns meeting up to
// 64 rows. Slow beyond six inputs; for tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "bits.h"
#include "minimize.h"

namespace exact {

using minimize::Cube;

// The combinations of n inputs (n at most 6) in a cube, as a 64-bit set.
inline std::uint64_t cube_bits(Cube c, unsigned n) {
    std::uint64_t bits = 0;
    for (std::uint32_t a = 0; a < (1u << n); ++a) {
        if (minimize::cube_value(c, a)) bits |= std::uint64_t{1} << a;
    }
    return bits;
}

struct Prime {
    Cube cube;
    std::uint64_t bits;
};

// Every cube of n inputs, each input absent, positive or negated.
inline std::vector<Cube> all_cubes(unsigned n) {
    std::vector<Cube> cubes{Cube{0, 0}};
    for (unsigned i = 0; i < n; ++i) {
        std::vector<Cube> next;
        for (Cube c : cubes) {
            std::uint32_t bit = 1u << i;
            next.push_back(c);
            next.push_back(Cube{c.used | bit, c.positive | bit});
            next.push_back(Cube{c.used | bit, c.positive});
        }
        cubes = next;
    }
    return cubes;
}

// The prime implicants of the function with ON-set on and don't-care set
// dc (combinations as bits): the cubes inside on | dc that no larger such
// cube contains, i.e. from which no literal can be dropped. Only primes
// that hold an ON combination are kept: no minimum cover uses the others.
inline std::vector<Prime> primes(std::uint64_t on, std::uint64_t dc, unsigned n) {
    const std::uint64_t upper = on | dc;
    std::vector<Prime> found;
    for (Cube c : all_cubes(n)) {
        std::uint64_t bits = cube_bits(c, n);
        if ((bits & ~upper) != 0 || (bits & on) == 0) continue;
        bool prime = true;
        for (unsigned i = 0; i < n && prime; ++i) {
            std::uint32_t bit = 1u << i;
            if ((c.used & bit) == 0) continue;
            Cube larger{c.used & ~bit, c.positive & ~bit};
            prime = (cube_bits(larger, n) & ~upper) != 0;
        }
        if (prime) found.push_back(Prime{c, bits});
    }
    return found;
}

struct Minimum {
    unsigned terms;
    unsigned literals;
};

inline bool less(Minimum a, Minimum b) {
    return a.terms < b.terms || (a.terms == b.terms && a.literals < b.literals);
}

// A column of a covering problem: the rows (up to 64) it meets, as a
// 64-bit set, and its weight, counted after the number of columns.
struct Column {
    std::uint64_t rows;
    unsigned weight;
};

// Branch and bound over the columns: a row with the fewest columns is
// branched on, and a set of rows no two of which share a column bounds how
// many more columns any cover needs.
class Search {
public:
    Search(std::vector<Column> columns, std::uint64_t rows)
        : columns_(std::move(columns)), rows_(rows) {
        lightest_ = columns_.empty() ? 0 : columns_[0].weight;
        for (const Column& c : columns_) lightest_ = std::min(lightest_, c.weight);
    }

    Minimum run() {
        best_ = Minimum{65, 0};
        go(rows_, Minimum{0, 0});
        return best_;
    }

private:
    unsigned columns_of(unsigned m) const {
        unsigned k = 0;
        for (const Column& c : columns_) k += (c.rows >> m) & 1u;
        return k;
    }

    unsigned lower_bound(std::uint64_t left) const {
        unsigned bound = 0;
        while (left != 0) {
            unsigned m = bits::lowest_bit(left);
            ++bound;
            std::uint64_t near = std::uint64_t{1} << m;
            for (const Column& c : columns_) {
                if ((c.rows >> m) & 1u) near |= c.rows;
            }
            left &= ~near;
        }
        return bound;
    }

    unsigned hardest(std::uint64_t left) const {
        unsigned best = 0, best_count = ~0u;
        for (unsigned m = 0; m < 64; ++m) {
            if (((left >> m) & 1u) == 0) continue;
            unsigned k = columns_of(m);
            if (k < best_count) {
                best = m;
                best_count = k;
            }
        }
        return best;
    }

    void go(std::uint64_t left, Minimum used) {
        if (left == 0) {
            if (less(used, best_)) best_ = used;
            return;
        }
        unsigned bound = lower_bound(left);
        Minimum least{used.terms + bound, used.literals + bound * lightest_};
        if (!less(least, best_)) return;
        unsigned m = hardest(left);
        std::vector<const Column*> choices;
        for (const Column& c : columns_) {
            if ((c.rows >> m) & 1u) choices.push_back(&c);
        }
        auto gain = [left](const Column* c) { return bits::popcount(c->rows & left); };
        std::sort(choices.begin(), choices.end(),
                  [&](const Column* a, const Column* b) { return gain(a) > gain(b); });
        for (const Column* c : choices) {
            go(left & ~c->rows, Minimum{used.terms + 1, used.literals + c->weight});
        }
    }

    std::vector<Column> columns_;
    std::uint64_t rows_;
    unsigned lightest_;
    Minimum best_{};
};

// The cheapest set of columns meeting every row of `rows`: the fewest
// columns (terms), then the least weight (literals); 65 terms when no set
// meets them all.
inline Minimum cheapest_columns(std::vector<Column> columns, std::uint64_t rows) {
    return Search(std::move(columns), rows).run();
}

// The cheapest sum of products of the function of n inputs (n at most 6):
// the cheapest set of primes, each a column of its literals' weight, that
// covers every ON combination, each a row.
inline Minimum minimum(std::uint64_t on, std::uint64_t dc, unsigned n) {
    on &= ~dc;
    if (on == 0) return Minimum{0, 0};
    std::vector<Column> columns;
    for (const Prime& p : primes(on, dc, n)) {
        columns.push_back(Column{p.bits, minimize::literal_count(p.cube)});
    }
    return cheapest_columns(std::move(columns), on);
}

}  // namespace exact
