// The exact two-level minimum of a function of up to six inputs, as the
// yardstick for the minimiser: every prime implicant, found by trying every
// cube, and the cheapest cover by primes (fewest products, then fewest
// literals), found by branch and bound. Slow beyond six inputs; for tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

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

// Branch and bound over the primes: a minterm with the fewest primes is
// branched on, and a set of minterms no two of which share a prime bounds
// how many more products any cover needs.
class Search {
public:
    Search(std::vector<Prime> primes, std::uint64_t on) : primes_(std::move(primes)), on_(on) {
        fewest_literals_ = 64;
        for (const Prime& p : primes_) {
            fewest_literals_ = std::min(fewest_literals_, minimize::literal_count(p.cube));
        }
    }

    Minimum run() {
        best_ = Minimum{65, 0};
        go(on_, Minimum{0, 0});
        return best_;
    }

private:
    unsigned primes_of(unsigned m) const {
        unsigned k = 0;
        for (const Prime& p : primes_) k += (p.bits >> m) & 1u;
        return k;
    }

    unsigned lower_bound(std::uint64_t left) const {
        unsigned bound = 0;
        while (left != 0) {
            unsigned m = lowest(left);
            ++bound;
            std::uint64_t near = std::uint64_t{1} << m;
            for (const Prime& p : primes_) {
                if ((p.bits >> m) & 1u) near |= p.bits;
            }
            left &= ~near;
        }
        return bound;
    }

    static unsigned ones(std::uint64_t x) {
        unsigned n = 0;
        for (; x != 0; x &= x - 1) ++n;
        return n;
    }

    static unsigned lowest(std::uint64_t x) {
        unsigned i = 0;
        while (((x >> i) & 1u) == 0) ++i;
        return i;
    }

    unsigned hardest(std::uint64_t left) const {
        unsigned best = 0, best_count = ~0u;
        for (unsigned m = 0; m < 64; ++m) {
            if (((left >> m) & 1u) == 0) continue;
            unsigned k = primes_of(m);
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
        Minimum least{used.terms + bound, used.literals + bound * fewest_literals_};
        if (!less(least, best_)) return;
        unsigned m = hardest(left);
        std::vector<const Prime*> choices;
        for (const Prime& p : primes_) {
            if ((p.bits >> m) & 1u) choices.push_back(&p);
        }
        auto gain = [left](const Prime* p) { return ones(p->bits & left); };
        std::sort(choices.begin(), choices.end(),
                  [&](const Prime* a, const Prime* b) { return gain(a) > gain(b); });
        for (const Prime* p : choices) {
            go(left & ~p->bits,
               Minimum{used.terms + 1, used.literals + minimize::literal_count(p->cube)});
        }
    }

    std::vector<Prime> primes_;
    std::uint64_t on_;
    unsigned fewest_literals_;
    Minimum best_{};
};

// The cheapest sum of products of the function of n inputs (n at most 6).
inline Minimum minimum(std::uint64_t on, std::uint64_t dc, unsigned n) {
    on &= ~dc;
    if (on == 0) return Minimum{0, 0};
    return Search(primes(on, dc, n), on).run();
}

}  // namespace exact
