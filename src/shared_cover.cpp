// Shared cover: the fewest distinct products of several outputs' covers.
#include "shared_cover.h"

#include <algorithm>

#include "column_cover.h"
#include "cubes.h"

namespace shared_cover {

namespace {

using cubes::Cover;
using cubes::Cube;
using cubes::Space;
using cubes::Table;

// The nodes of the branch and bound among the last candidates.
constexpr unsigned COVER_NODES = 1u << 16;

struct Outputs {
    Space space;
    std::vector<Table> on;   // each output's ON-set
    std::vector<Table> off;  // and its OFF-set
};

// The inputs that some output depends on.
cubes::Literals support_of(const std::vector<const std::uint64_t*>& tables, const Space& s) {
    cubes::Literals support = 0;
    for (const std::uint64_t* t : tables) {
        for (unsigned i = 0; i < s.inputs; ++i) {
            if (bits::depends(t, s.words, s.valid, i)) support |= cubes::Literals{1} << i;
        }
    }
    return support;
}

// The outputs over the inputs of support only (cubes.h's project).
Outputs outputs_of(const std::vector<const std::uint64_t*>& tables, unsigned inputs,
                   cubes::Literals support) {
    const Space whole = cubes::space_of(inputs);
    Outputs f{cubes::space_of(bits::popcount(support)), {}, {}};
    for (const std::uint64_t* t : tables) {
        Table on = cubes::project(Table(t, t + whole.words), support, f.space);
        Table off(f.space.words);
        bits::complement(on.data(), on.size(), f.space.valid, off.data());
        f.on.push_back(std::move(on));
        f.off.push_back(std::move(off));
    }
    return f;
}

bool empty(const Table& t) {
    return std::all_of(t.begin(), t.end(), [](bits::Word w) { return w == 0; });
}

Cover minimal(const Table& t, const Space& s) {
    return minimize::minimal_cover(minimize::TableView{t.data(), s.inputs});
}

void add_products(Cover& pool, const Cover& more) {
    pool.insert(pool.end(), more.begin(), more.end());
}

// The products of the covers once each, in minimize::ascending order.
Cover distinct(const std::vector<Cover>& covers) {
    Cover all;
    for (const Cover& c : covers) add_products(all, c);
    std::sort(all.begin(), all.end(), minimize::ascending);
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// A group of outputs, its members rising, and the AND of their ON-sets.
struct Group {
    std::size_t last;  // its highest member
    Table on;
};

// The products of the minimal covers of the ANDs of groups of two outputs
// or more, by size, while the groups' ANDs have an ON combination and the
// budget lasts.
void group_products(const Outputs& f, Cover& pool) {
    std::vector<Group> level;
    for (std::size_t o = 0; o < f.on.size(); ++o) level.push_back(Group{o, f.on[o]});
    std::size_t budget = SEARCHED_GROUPS;
    while (!level.empty() && budget > 0) {
        std::vector<Group> next;
        for (const Group& g : level) {
            for (std::size_t j = g.last + 1; j < f.on.size() && budget > 0; ++j) {
                Group wider{j, g.on};
                for (std::size_t w = 0; w < wider.on.size(); ++w) wider.on[w] &= f.on[j][w];
                if (empty(wider.on)) continue;
                if (wider.on != g.on && wider.on != f.on[j]) {
                    --budget;
                    add_products(pool, minimal(wider.on, f.space));
                }
                next.push_back(std::move(wider));
            }
        }
        level = std::move(next);
    }
}

// The outputs (bit o for output o) inside whose ON-sets the cube lies.
std::uint32_t inside(const Outputs& f, Cube c) {
    std::uint32_t outputs = 0;
    for (std::size_t o = 0; o < f.on.size(); ++o) {
        if (!cubes::meets(f.off[o], c, f.space)) outputs |= std::uint32_t{1} << o;
    }
    return outputs;
}

// Every multi-output prime of a function of few inputs: each cube inside
// some output from which no literal can be dropped without losing one of
// those outputs. The cubes are numbered in base 3 (digit i 0 for no literal
// of Ai, 1 for !Ai, 2 for Ai), so that a cube with a literal dropped comes
// before it.
void all_primes(const Outputs& f, Cover& pool) {
    const unsigned n = f.space.inputs;
    std::size_t count = 1;
    for (unsigned i = 0; i < n; ++i) count *= 3;
    std::vector<std::uint32_t> outputs(count);
    for (std::size_t index = 0; index < count; ++index) {
        Cube c{0, 0};
        bool prime = true;
        std::size_t rest = index, weight = 1;
        for (unsigned i = 0; i < n; ++i, rest /= 3, weight *= 3) {
            if (rest % 3 != 0) c = cubes::with_literal(c, i, rest % 3 == 2);
        }
        outputs[index] = inside(f, c);
        rest = index, weight = 1;
        for (unsigned i = 0; i < n && prime; ++i, rest /= 3, weight *= 3) {
            const std::size_t digit = rest % 3;
            prime = digit == 0 || outputs[index - digit * weight] != outputs[index];
        }
        if (prime && outputs[index] != 0) pool.push_back(c);
    }
}

// A set of pairs (output o, combination m), bit o * 2^inputs + m.
using Pairs = std::vector<bits::Word>;

Pairs pairs_of(const Outputs& f, Cube c, std::uint32_t outputs) {
    Pairs p(f.on.size() * f.space.words, 0);
    for (std::size_t o = 0; o < f.on.size(); ++o) {
        if ((outputs >> o & 1u) == 0) continue;
        cubes::visit_words(c, f.space, [&](std::size_t w, bits::Word m) {
            p[o * f.space.words + w] = m;
            return false;
        });
    }
    return p;
}

bool none(const Pairs& p) {
    return std::all_of(p.begin(), p.end(), [](bits::Word w) { return w == 0; });
}

bool subset(const Pairs& a, const Pairs& b) {
    for (std::size_t w = 0; w < a.size(); ++w) {
        if ((a[w] & ~b[w]) != 0) return false;
    }
    return true;
}

// The covering problem: the candidates' pairs still open, and the
// candidates taken.
struct Covering {
    std::vector<Cube> cubes;
    std::vector<Pairs> open;  // per candidate; emptied once it is out
    std::vector<unsigned char> alive;
    std::vector<unsigned char> taken;
};

void take(Covering& k, std::size_t i) {
    k.taken[i] = 1;
    k.alive[i] = 0;
    const Pairs covered = k.open[i];
    for (Pairs& p : k.open) {
        for (std::size_t w = 0; w < p.size(); ++w) p[w] &= ~covered[w];
    }
}

// Takes every candidate that alone covers an open pair; true if any.
bool take_essentials(Covering& k) {
    const std::size_t words = k.open.empty() ? 0 : k.open[0].size();
    Pairs once(words, 0), more(words, 0);
    for (std::size_t i = 0; i < k.open.size(); ++i) {
        if (!k.alive[i]) continue;
        for (std::size_t w = 0; w < words; ++w) {
            more[w] |= once[w] & k.open[i][w];
            once[w] |= k.open[i][w];
        }
    }
    bool any = false;
    for (std::size_t i = 0; i < k.open.size(); ++i) {
        if (!k.alive[i]) continue;
        bool essential = false;
        for (std::size_t w = 0; w < words && !essential; ++w)
            essential = (k.open[i][w] & once[w] & ~more[w]) != 0;
        if (essential) take(k, i), any = true;
    }
    return any;
}

// Drops every candidate with no open pair, or whose open pairs another
// covers (the one with fewer literals, then the earlier, stays); true if
// any.
bool drop_dominated(Covering& k) {
    bool any = false;
    for (std::size_t i = 0; i < k.open.size(); ++i) {
        if (!k.alive[i]) continue;
        bool dominated = none(k.open[i]);
        for (std::size_t j = 0; j < k.open.size() && !dominated; ++j) {
            if (j == i || !k.alive[j] || !subset(k.open[i], k.open[j])) continue;
            const unsigned li = minimize::literal_count(k.cubes[i]);
            const unsigned lj = minimize::literal_count(k.cubes[j]);
            dominated = !subset(k.open[j], k.open[i]) || lj < li || (lj == li && j < i);
        }
        if (dominated) k.alive[i] = 0, any = true;
    }
    return any;
}

// The candidates left, chosen by column_cover where they are few enough,
// else greedily (the one with the most open pairs first).
void choose_rest(Covering& k) {
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < k.open.size(); ++i) {
        if (k.alive[i]) left.push_back(i);
    }
    if (left.empty()) return;
    if (left.size() > 64) {
        auto pairs = [&](std::size_t i) {
            unsigned n = 0;
            for (const bits::Word w : k.open[i]) n += bits::popcount(w);
            return n;
        };
        const auto best =
            std::max_element(left.begin(), left.end(),
                             [&](std::size_t a, std::size_t b) { return pairs(a) < pairs(b); });
        take(k, *best);
        return;
    }
    std::vector<bits::Word> rows;
    const std::size_t words = k.open[left[0]].size();
    for (std::size_t w = 0; w < words; ++w) {
        for (unsigned b = 0; b < 64; ++b) {
            bits::Word row = 0;
            for (std::size_t c = 0; c < left.size(); ++c) {
                if ((k.open[left[c]][w] >> b & 1u) != 0) row |= bits::Word{1} << c;
            }
            if (row != 0) rows.push_back(row);
        }
    }
    std::vector<unsigned> weights;
    for (const std::size_t i : left) weights.push_back(minimize::literal_count(k.cubes[i]));
    const column_cover::Choice choice = column_cover::cheapest_columns(rows, weights, COVER_NODES);
    for (std::size_t c = 0; c < left.size(); ++c) {
        if ((choice.columns >> c & 1u) != 0) take(k, left[c]);
    }
}

// The covers of the outputs from the candidates: essentials and dominance
// until neither changes anything, then the rest, as long as pairs stay
// open; each product taken summed by every output it lies inside.
std::vector<Cover> pair_cover(const Outputs& f, const Cover& pool) {
    Covering k;
    std::vector<std::uint32_t> inside_of;
    for (const Cube c : pool) {
        const std::uint32_t outputs = inside(f, c);
        if (outputs == 0) continue;
        k.cubes.push_back(c);
        inside_of.push_back(outputs);
        k.open.push_back(pairs_of(f, c, outputs));
    }
    k.alive.assign(k.cubes.size(), 1);
    k.taken.assign(k.cubes.size(), 0);
    for (;;) {
        while (take_essentials(k) || drop_dominated(k)) {}
        if (std::find(k.alive.begin(), k.alive.end(), 1) == k.alive.end()) break;
        choose_rest(k);
    }
    std::vector<Cover> covers(f.on.size());
    for (std::size_t i = 0; i < k.cubes.size(); ++i) {
        if (!k.taken[i]) continue;
        for (std::size_t o = 0; o < f.on.size(); ++o) {
            if ((inside_of[i] >> o & 1u) != 0) covers[o].push_back(k.cubes[i]);
        }
    }
    return covers;
}

// Whether output o's other products cover every combination of c.
bool redundant_in(const cubes::Coverage& coverage, Cube c, const Space& s) {
    return !cubes::visit_words(
        c, s, [&](std::size_t w, bits::Word m) { return (coverage.single(w) & m) != 0; });
}

// Drops c from the outputs that can do without it: from all that sum it,
// only where every one can (whole), else from each that can.
void drop_product(std::vector<Cover>& covers, std::vector<cubes::Coverage>& coverage, Cube c,
                  bool whole, const Space& s) {
    bool everywhere = true;
    for (std::size_t o = 0; o < covers.size(); ++o) {
        const bool holds = std::find(covers[o].begin(), covers[o].end(), c) != covers[o].end();
        everywhere = everywhere && (!holds || redundant_in(coverage[o], c, s));
    }
    for (std::size_t o = 0; o < covers.size(); ++o) {
        auto at = std::find(covers[o].begin(), covers[o].end(), c);
        if (at == covers[o].end() || !(whole ? everywhere : redundant_in(coverage[o], c, s)))
            continue;
        coverage[o].remove(c);
        covers[o].erase(at);
    }
}

// Drops each product that every output summing it covers without it, the
// smallest (most literals) first; then each output's 1 where its others
// cover the product.
void irredundant(std::vector<Cover>& covers, const Space& s) {
    std::vector<cubes::Coverage> coverage(covers.size(), cubes::Coverage(s));
    for (std::size_t o = 0; o < covers.size(); ++o) coverage[o].count(covers[o]);
    const Cover all = distinct(covers);
    for (const bool whole : {true, false}) {
        for (unsigned literals = minimize::MAX_INPUTS + 1; literals-- > 0;) {
            for (const Cube c : all) {
                if (minimize::literal_count(c) == literals)
                    drop_product(covers, coverage, c, whole, s);
            }
        }
    }
}

}  // namespace

std::size_t distinct_products(const std::vector<Cover>& covers) { return distinct(covers).size(); }

SharedCover shared_cover(const std::vector<const std::uint64_t*>& tables, unsigned inputs) {
    if (inputs > minimize::MAX_INPUTS || tables.size() > 32)
        return SharedCover{std::vector<Cover>(tables.size()), 0};
    const cubes::Literals support = support_of(tables, cubes::space_of(inputs));
    const Outputs f = outputs_of(tables, inputs, support);
    std::vector<Cover> own;
    Cover pool;
    for (const Table& on : f.on) {
        own.push_back(minimal(on, f.space));
        add_products(pool, own.back());
    }
    if (f.space.inputs <= PRIME_INPUTS) {
        all_primes(f, pool);
    } else if (pool.size() <= SEARCHED_PRODUCTS) {
        group_products(f, pool);
    } else {
        pool.clear();
    }
    pool = distinct({pool});
    SharedCover found{{}, distinct_products(own)};
    const std::size_t pair_words = f.on.size() * f.space.words;
    if (!pool.empty() && pool.size() * pool.size() <= PAIR_WORK / pair_words) {
        found.covers = pair_cover(f, pool);
        irredundant(found.covers, f.space);
    }
    if (found.covers.empty() || distinct_products(found.covers) >= found.own_products)
        found.covers = std::move(own);
    for (Cover& c : found.covers) {
        for (Cube& cube : c) cube = cubes::spread_cube(cube, support);
    }
    return found;
}

}  // namespace shared_cover
