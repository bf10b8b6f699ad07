// Minimize: the passes of the two-level minimiser (initial cover, expand,
// irredundant, reduce, the last attempts) and the loop that runs them.
#include "minimize.h"

#include <algorithm>
#include <utility>

#include "bits.h"
#include "column_cover.h"
#include "cubes.h"
#include "sorting.h"

namespace minimize {
namespace {

using bits::lowest_bit;
using bits::popcount;
using bits::VARIABLE_MASK;
using bits::WORD_INPUTS;
using cubes::contains;
using cubes::Coverage;
using cubes::CubeIndex;
using cubes::flipped;
using cubes::implicant;
using cubes::Literals;
using cubes::literals_to_cover;
using cubes::minterms_in;
using cubes::Problem;
using cubes::projected;
using cubes::smallest_cube;
using cubes::Space;
using cubes::space_of;
using cubes::spread_cube;
using cubes::support_of;
using cubes::Table;
using cubes::TAUTOLOGY;
using cubes::visit_words;
using cubes::with_literal;
using cubes::without;
using cubes::Word;

constexpr Word ALL = ~Word{0};

// The cost of a cover, compared by products, then by literals.
struct CoverCost {
    std::size_t cubes;
    unsigned literals;
};

bool cheaper(CoverCost a, CoverCost b) {
    return a.cubes < b.cubes || (a.cubes == b.cubes && a.literals < b.literals);
}

CoverCost cost_of(const Cover& f) { return CoverCost{f.size(), literal_count(f)}; }

// ---- Initial cover: the irredundant sum of products ---------------------------------------

// Cofactors of a word table on input i below six, spread over both halves
// so that they no longer depend on it.
Word cofactor0(Word t, unsigned i) {
    Word half = t & ~VARIABLE_MASK[i];
    return half | half << (1u << i);
}

Word cofactor1(Word t, unsigned i) {
    Word half = t & VARIABLE_MASK[i];
    return half | half >> (1u << i);
}

bool word_depends(Word t, unsigned i) { return cofactor0(t, i) != cofactor1(t, i); }

// The Minato-Morreale construction: for lower within upper, appends to the
// cover the products of an irredundant sum of products t that lies between
// them (every combination of lower is in t, every one of t in upper),
// each with prefix's literals added, and gives t. Tables below six inputs
// are spread over the whole word (they do not depend on A(inputs)..A5).
class Isop {
public:
    explicit Isop(Cover& out) : out_(out) {}

    void cover(const Word* lower, const Word* upper, unsigned inputs, Cube prefix, Word* t);

private:
    Word cover_word(Word lower, Word upper, unsigned inputs, Cube prefix);
    void split(const Word* lower, const Word* upper, unsigned inputs, Cube prefix, Word* t);
    Cover& out_;
};

Word Isop::cover_word(Word lower, Word upper, unsigned inputs, Cube prefix) {
    if (lower == 0) return 0;
    if (upper == ALL) {
        out_.push_back(prefix);
        return ALL;
    }
    // lower is not 0 and upper not 1, so one of them depends on an input.
    unsigned i = inputs - 1;
    while (i > 0 && !word_depends(lower, i) && !word_depends(upper, i)) --i;
    Word l0 = cofactor0(lower, i), l1 = cofactor1(lower, i);
    Word u0 = cofactor0(upper, i), u1 = cofactor1(upper, i);
    Word t0 = cover_word(l0 & ~u1, u0, i, with_literal(prefix, i, false));
    Word t1 = cover_word(l1 & ~u0, u1, i, with_literal(prefix, i, true));
    Word ts = cover_word((l0 & ~t0) | (l1 & ~t1), u0 & u1, i, prefix);
    return ((t0 | ts) & ~VARIABLE_MASK[i]) | ((t1 | ts) & VARIABLE_MASK[i]);
}

void Isop::cover(const Word* lower, const Word* upper, unsigned inputs, Cube prefix, Word* t) {
    const std::size_t size = table_words(inputs);
    if (inputs <= WORD_INPUTS) {
        t[0] = cover_word(lower[0], upper[0], inputs, prefix);
    } else if (std::all_of(lower, lower + size, [](Word w) { return w == 0; })) {
        std::fill(t, t + size, Word{0});
    } else if (std::all_of(upper, upper + size, [](Word w) { return w == ALL; })) {
        std::fill(t, t + size, ALL);
        out_.push_back(prefix);
    } else {
        split(lower, upper, inputs, prefix, t);
    }
}

// The step of cover() on the top input, A(inputs - 1), above A5.
void Isop::split(const Word* lower, const Word* upper, unsigned inputs, Cube prefix, Word* t) {
    const std::size_t h = table_words(inputs) / 2;
    const Word *l0 = lower, *l1 = lower + h, *u0 = upper, *u1 = upper + h;
    const unsigned i = inputs - 1;
    if (std::equal(l0, l0 + h, l1) && std::equal(u0, u0 + h, u1)) {
        cover(l0, u0, i, prefix, t);
        std::copy(t, t + h, t + h);
        return;
    }
    std::vector<Word> buffer(5 * h);
    Word *a = buffer.data(), *b = a + h, *t0 = b + h, *t1 = t0 + h, *ts = t1 + h;
    for (std::size_t w = 0; w < h; ++w) a[w] = l0[w] & ~u1[w];
    cover(a, u0, i, with_literal(prefix, i, false), t0);
    for (std::size_t w = 0; w < h; ++w) a[w] = l1[w] & ~u0[w];
    cover(a, u1, i, with_literal(prefix, i, true), t1);
    for (std::size_t w = 0; w < h; ++w) {
        a[w] = (l0[w] & ~t0[w]) | (l1[w] & ~t1[w]);
        b[w] = u0[w] & u1[w];
    }
    cover(a, b, i, prefix, ts);
    for (std::size_t w = 0; w < h; ++w) {
        t[w] = t0[w] | ts[w];
        t[h + w] = t1[w] | ts[w];
    }
}

// A word table below six inputs spread over the whole word.
Word spread(Word t, unsigned inputs) {
    for (unsigned n = inputs; n < WORD_INPUTS; ++n) t |= t << (1u << n);
    return t;
}

Cover initial_cover(const Problem& p) {
    const Space& s = p.space;
    Table lower = p.on, upper(s.words), t(s.words);
    bits::complement(p.off.data(), s.words, s.valid, upper.data());
    if (s.inputs < WORD_INPUTS) {
        lower[0] = spread(lower[0], s.inputs);
        upper[0] = spread(upper[0], s.inputs);
    }
    Cover f;
    Isop(f).cover(lower.data(), upper.data(), s.inputs, TAUTOLOGY, t.data());
    return f;
}

// ---- The passes ---------------------------------------------------------------------------

// A cover being worked on, the cubes dropped during a pass marked.
struct Working {
    Cover cubes;
    std::vector<char> dropped;
    CubeIndex index;
    std::vector<std::uint32_t> near;  // the result of the last index query
};

void start_pass(Working& f) { f.dropped.assign(f.cubes.size(), 0); }

void end_pass(Working& f) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < f.cubes.size(); ++i) {
        if (!f.dropped[i]) f.cubes[kept++] = f.cubes[i];
    }
    f.cubes.resize(kept);
    f.dropped.assign(kept, 0);
}

// The order a pass takes the cubes in: the indices sorted by key, a
// function of a cube giving an unsigned number.
template <class Key>
std::vector<std::uint32_t> order_by(const Cover& f, Key key) {
    std::vector<unsigned> keys(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) keys[i] = key(f[i]);
    return sorting::stable_positions(keys);
}

// The nodes the exact choice among one group's cubes may visit: in the
// rounds, and in the last attempt on a function of one table word, which
// offers it every prime (see super_gasp).
constexpr unsigned ROUND_NODES = 4000;
constexpr unsigned ALL_PRIMES_NODES = 1u << 16;

// What the passes share: the coverage of the cover worked on, and two
// tables of the function's size.
struct Scratch {
    explicit Scratch(const Space& s) : coverage(s), lone(s.words), essential(s.words) {}
    Coverage coverage;
    Table lone;       // inside one cube, the ON combinations it alone covers
    Table essential;  // what the relatively essential cubes cover
};

// Writes into lone, inside the words of c, the ON combinations that c
// alone of the counted cubes covers (c being one of them).
void lone_part(const Problem& p, Cube c, const Coverage& k, Table& lone) {
    visit_words(c, p.space, [&](std::size_t w, Word m) {
        lone[w] = p.on[w] & m & k.single(w);
        return false;
    });
}

// True when c, one of the counted cubes, alone covers some ON combination.
bool alone_somewhere(const Problem& p, Cube c, const Coverage& k) {
    return visit_words(c, p.space,
                       [&](std::size_t w, Word m) { return (p.on[w] & m & k.single(w)) != 0; });
}

// Drops a cube of f for the rest of the pass.
void drop(Working& f, std::uint32_t i, Coverage& k) {
    f.dropped[i] = 1;
    k.remove(f.cubes[i]);
}

// ---- EXPAND -------------------------------------------------------------------------------

// The literals of c each of which can go on its own.
Literals raisable(const Problem& p, Cube c, Literals among) {
    Literals r = 0;
    for (Literals rest = among; rest != 0; rest &= rest - 1) {
        unsigned i = lowest_bit(rest);
        if (implicant(p, flipped(c, i))) r |= Literals{1} << i;
    }
    return r;
}

// A cube of the pool that the cube being expanded may still reach: the
// literals it would have to lose to take it in, and whether losing them
// keeps it an implicant.
struct Reachable {
    std::uint32_t id;
    Literals needed;
    bool feasible;
};

// Expands one cube to a prime implicant: first by the literals whose loss
// lets it take in the most other cubes of the pool (which are then marked
// dropped), then towards the cubes it cannot take in, then to the largest
// prime that is left.
class Expander {
public:
    Expander(const Problem& p, Working& pool) : p_(p), pool_(pool) {}
    // Returns the prime; self is c's number in the pool.
    Cube expand(Cube c, std::uint32_t self);
    // How many pool cubes the last expand() took in.
    unsigned taken() const { return taken_; }

private:
    void find_candidates(Cube c, std::uint32_t self, Literals free);
    void update(Cube c, Literals free);
    bool any_feasible() const;
    Literals best_cover() const;
    Literals most_wanted(Literals free) const;
    Cube largest_prime(Cube c, Literals free) const;
    void drop_contained(Cube c, std::uint32_t self);

    const Problem& p_;
    Working& pool_;
    std::vector<Reachable> candidates_;
    unsigned taken_ = 0;
};

// The live cubes of the pool that agree with c on every literal that cannot go.
void Expander::find_candidates(Cube c, std::uint32_t self, Literals free) {
    candidates_.clear();
    const Cube reach = without(c, free);
    pool_.index.near(reach, pool_.near);
    for (std::uint32_t id : pool_.near) {
        Cube d = pool_.cubes[id];
        if (id == self || pool_.dropped[id] || !contains(reach, d) || contains(c, d)) continue;
        candidates_.push_back(Reachable{id, literals_to_cover(c, d), true});
    }
}

// After c grew: drops the candidates taken in or out of reach (needing a
// literal that can no longer go), and checks again the feasible ones. One
// infeasible stays so, as c only grows.
void Expander::update(Cube c, Literals free) {
    std::size_t kept = 0;
    for (Reachable k : candidates_) {
        k.needed &= c.used;
        if (k.needed == 0 || (k.needed & ~free) != 0) continue;
        const bool single = (k.needed & (k.needed - 1)) == 0;  // free means it can go alone
        if (k.feasible && !single) k.feasible = implicant(p_, without(c, k.needed));
        candidates_[kept++] = k;
    }
    candidates_.resize(kept);
}

bool Expander::any_feasible() const {
    return std::any_of(candidates_.begin(), candidates_.end(),
                       [](const Reachable& k) { return k.feasible; });
}

// The literals to lose next: those of the feasible candidate whose cover
// takes in the most other feasible candidates; with many candidates, the
// literal that most of them need, alone.
Literals Expander::best_cover() const {
    constexpr std::size_t PAIRWISE_LIMIT = 64;
    if (candidates_.size() > PAIRWISE_LIMIT) {
        unsigned count[MAX_INPUTS] = {};
        for (const Reachable& k : candidates_) {
            if (!k.feasible) continue;
            for (unsigned i = 0; i < MAX_INPUTS; ++i) count[i] += k.needed >> i & 1u;
        }
        unsigned best = static_cast<unsigned>(std::max_element(count, count + MAX_INPUTS) - count);
        return Literals{1} << best;
    }
    Literals best = 0;
    unsigned best_gain = 0;
    for (const Reachable& k : candidates_) {
        if (!k.feasible) continue;
        unsigned gain = 0;
        for (const Reachable& j : candidates_) gain += j.feasible && (j.needed & ~k.needed) == 0;
        if (gain > best_gain || (gain == best_gain && popcount(k.needed) < popcount(best))) {
            best = k.needed;
            best_gain = gain;
        }
    }
    return best;
}

// The free literal that most of the remaining candidates need, or none.
Literals Expander::most_wanted(Literals free) const {
    unsigned count[MAX_INPUTS] = {};
    for (const Reachable& k : candidates_) {
        for (unsigned i = 0; i < MAX_INPUTS; ++i) count[i] += (k.needed & free) >> i & 1u;
    }
    unsigned best = static_cast<unsigned>(std::max_element(count, count + MAX_INPUTS) - count);
    return count[best] == 0 ? 0 : Literals{1} << best;
}

// c grown by the free literals that can go together, chosen one at a time:
// each time the literal whose loss leaves the most others free.
Cube Expander::largest_prime(Cube c, Literals free) const {
    while (free != 0) {
        Literals best = 0, best_after = 0;
        int best_count = -1;
        for (Literals rest = free; rest != 0; rest &= rest - 1) {
            Literals bit = rest & (~rest + 1);
            Literals after = raisable(p_, without(c, bit), free & ~bit);
            int count = static_cast<int>(popcount(after));
            if (count > best_count) {
                best = bit;
                best_after = after;
                best_count = count;
            }
        }
        c = without(c, best);
        free = best_after;
    }
    return c;
}

void Expander::drop_contained(Cube c, std::uint32_t self) {
    pool_.index.near(c, pool_.near);
    for (std::uint32_t id : pool_.near) {
        if (id == self || pool_.dropped[id] || !contains(c, pool_.cubes[id])) continue;
        pool_.dropped[id] = 1;
        ++taken_;
    }
}

Cube Expander::expand(Cube c, std::uint32_t self) {
    taken_ = 0;
    Literals free = raisable(p_, c, c.used);
    if (free == 0) return c;
    find_candidates(c, self, free);
    update(c, free);
    while (free != 0) {
        Literals move = any_feasible() ? best_cover() : most_wanted(free);
        if (move == 0) break;
        c = without(c, move);
        free = raisable(p_, c, free & ~move);
        update(c, free);
    }
    c = largest_prime(c, free);
    drop_contained(c, self);
    return c;
}

// How many cubes of f admit each value of each input.
struct Columns {
    unsigned admit0[MAX_INPUTS];
    unsigned admit1[MAX_INPUTS];
};

Columns columns_of(const Cover& f, unsigned inputs) {
    Columns k{};
    for (Cube c : f) {
        for (unsigned i = 0; i < inputs; ++i) {
            k.admit0[i] += (c.used >> i & 1u) == 0 || (c.positive >> i & 1u) == 0;
            k.admit1[i] += (c.used >> i & 1u) == 0 || (c.positive >> i & 1u) == 1;
        }
    }
    return k;
}

// How much of the cover lies where c does: for each value c admits, the
// number of cubes admitting it. Small cubes in thinly covered places weigh
// least.
unsigned weight(Cube c, const Columns& k, unsigned inputs) {
    unsigned w = 0;
    for (unsigned i = 0; i < inputs; ++i) {
        const bool free = (c.used >> i & 1u) == 0, one = (c.positive >> i & 1u) != 0;
        if (free || !one) w += k.admit0[i];
        if (free || one) w += k.admit1[i];
    }
    return w;
}

std::vector<std::uint32_t> by_weight(const Cover& f, unsigned inputs, bool heaviest_first) {
    const Columns k = columns_of(f, inputs);
    return order_by(f, [&](Cube c) {
        unsigned w = weight(c, k, inputs);
        return heaviest_first ? ~w : w;
    });
}

// Each cube of f to a prime, the lightest first: the cubes least likely to
// be taken in by others go first, and take in what they can. The cubes
// taken in go.
void expand(const Problem& p, Working& f) {
    start_pass(f);
    f.index.build(f.cubes, p.space.inputs);
    auto order = by_weight(f.cubes, p.space.inputs, false);
    Expander expander(p, f);
    for (std::uint32_t i : order) {
        if (f.dropped[i]) continue;
        f.cubes[i] = expander.expand(f.cubes[i], i);
    }
    end_pass(f);
}

// ---- IRREDUNDANT --------------------------------------------------------------------------

// The rows of which no other row is a subset (meeting that one meets them
// too). Quadratic: very many rows are kept as they are.
std::vector<Word> without_supersets(const std::vector<Word>& rows) {
    constexpr std::size_t LIMIT = 2048;
    if (rows.size() > LIMIT) return rows;
    std::vector<Word> kept;
    for (Word r : rows) {
        auto subset = [r](Word s) { return s != r && (s & ~r) == 0; };
        if (std::none_of(rows.begin(), rows.end(), subset)) kept.push_back(r);
    }
    return kept;
}

// The ON combinations of one table word that one of the cubes covers and
// no relatively essential cube does.
struct OpenEntry {
    std::size_t word;
    std::uint32_t cube;
    Word bits;
};

// The entries of the cubes that are not relatively essential; a cube with
// none (the essential ones cover all it does) is dropped.
std::vector<OpenEntry> open_entries(const Problem& p, Working& f,
                                    const std::vector<std::uint32_t>& others, Scratch& scratch) {
    std::vector<OpenEntry> entries;
    for (std::uint32_t i : others) {
        const std::size_t before = entries.size();
        visit_words(f.cubes[i], p.space, [&](std::size_t w, Word m) {
            const Word x = p.on[w] & m & ~scratch.essential[w];
            if (x != 0) entries.push_back(OpenEntry{w, i, x});
            return false;
        });
        if (entries.size() == before) drop(f, i, scratch.coverage);
    }
    return entries;
}

// Splits the cubes of the entries (sorted by word) into groups, two cubes
// being in one group when they share a combination to cover; gives each
// entry's group, named by one of its cubes.
std::vector<std::uint32_t> groups_of(const std::vector<OpenEntry>& entries, std::size_t cubes) {
    std::vector<std::uint32_t> parent(cubes);
    for (std::uint32_t i = 0; i < cubes; ++i) parent[i] = i;
    auto root = [&](std::uint32_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    constexpr std::uint32_t NOBODY = ~std::uint32_t{0};
    std::uint32_t first[64];  // per combination of the word, the first cube covering it
    for (std::size_t a = 0; a < entries.size();) {
        std::fill(first, first + 64, NOBODY);
        std::size_t b = a;
        for (; b < entries.size() && entries[b].word == entries[a].word; ++b) {
            for (Word bits = entries[b].bits; bits != 0; bits &= bits - 1) {
                std::uint32_t& f = first[lowest_bit(bits)];
                if (f == NOBODY)
                    f = entries[b].cube;
                else
                    parent[root(entries[b].cube)] = root(f);
            }
        }
        a = b;
    }
    std::vector<std::uint32_t> group(entries.size());
    for (std::size_t e = 0; e < entries.size(); ++e) group[e] = root(entries[e].cube);
    return group;
}

// The rows of one group's covering problem, from its entries (sorted by
// word): per combination, the set of the group's columns covering it; each
// set once, and none that holds another (meeting that one meets it too).
std::vector<Word> group_rows(const OpenEntry* entries, std::size_t count,
                             const std::uint32_t* column) {
    std::vector<Word> rows;
    for (std::size_t a = 0; a < count;) {
        std::size_t b = a;
        Word bits = 0;
        for (; b < count && entries[b].word == entries[a].word; ++b) bits |= entries[b].bits;
        for (; bits != 0; bits &= bits - 1) {
            const unsigned bit = lowest_bit(bits);
            Word row = 0;
            for (std::size_t e = a; e < b; ++e) {
                if (entries[e].bits >> bit & 1u) row |= Word{1} << column[e];
            }
            rows.push_back(row);
        }
        a = b;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return without_supersets(std::move(rows));
}

// Keeps the cheapest set of one group's cubes (up to 64, the columns) that
// covers what the group must; drops the others. column_of gives each cube's
// column.
void cover_group(Working& f, const OpenEntry* entries, std::size_t count,
                 const std::vector<std::uint32_t>& cubes,
                 const std::vector<std::uint32_t>& column_of, Coverage& coverage, unsigned nodes) {
    std::vector<std::uint32_t> column(count);
    for (std::size_t e = 0; e < count; ++e) column[e] = column_of[entries[e].cube];
    std::vector<unsigned> literals;
    for (std::uint32_t i : cubes) literals.push_back(popcount(f.cubes[i].used));
    const Word keep =
        column_cover::cheapest_columns(group_rows(entries, count, column.data()), literals, nodes)
            .columns;
    for (std::size_t k = 0; k < cubes.size(); ++k) {
        if ((keep >> k & 1u) == 0) drop(f, cubes[k], coverage);
    }
}

// For a group too large to choose among exactly: its cubes covering the
// fewest ON combinations go first (those with most literals first among
// equals), each as long as the others still cover what it did.
void drop_greedily(const Problem& p, Working& f, const std::vector<std::uint32_t>& cubes,
                   Coverage& coverage) {
    std::vector<std::pair<unsigned, std::uint32_t>> order;
    for (std::uint32_t i : cubes) {
        const Cube c = f.cubes[i];
        order.emplace_back(minterms_in(p.on, c, p.space) * 64u + (32u - popcount(c.used)), i);
    }
    std::sort(order.begin(), order.end());
    for (const auto& o : order) {
        if (!alone_somewhere(p, f.cubes[o.second], coverage)) drop(f, o.second, coverage);
    }
}

// Chooses among the cubes that are not relatively essential, group by group.
void choose_among(const Problem& p, Working& f, const std::vector<std::uint32_t>& others,
                  Scratch& scratch, unsigned nodes) {
    std::vector<OpenEntry> entries = open_entries(p, f, others, scratch);
    std::sort(entries.begin(), entries.end(), [](const OpenEntry& a, const OpenEntry& b) {
        return a.word < b.word || (a.word == b.word && a.cube < b.cube);
    });
    const std::vector<std::uint32_t> group = groups_of(entries, f.cubes.size());
    const std::vector<std::uint32_t> order = sorting::stable_positions(group);
    std::vector<OpenEntry> sorted;
    for (std::uint32_t e : order) sorted.push_back(entries[e]);
    constexpr std::uint32_t UNSEEN = ~std::uint32_t{0};
    std::vector<std::uint32_t> column_of(f.cubes.size(), UNSEEN);
    constexpr std::size_t EXACT_LIMIT = 64;
    for (std::size_t a = 0; a < sorted.size();) {
        std::size_t b = a;
        std::vector<std::uint32_t> cubes;
        for (; b < sorted.size() && group[order[b]] == group[order[a]]; ++b) {
            std::uint32_t& column = column_of[sorted[b].cube];
            if (column != UNSEEN) continue;
            column = static_cast<std::uint32_t>(cubes.size());
            cubes.push_back(sorted[b].cube);
        }
        if (cubes.size() <= EXACT_LIMIT) {
            cover_group(f, sorted.data() + a, b - a, cubes, column_of, scratch.coverage, nodes);
        } else {
            drop_greedily(p, f, cubes, scratch.coverage);
        }
        a = b;
    }
}

// Drops the cubes the others make needless: the relatively essential ones
// (alone on some ON combination) stay; of the others, the fewest and then
// cheapest that cover the rest, each group's choice searching at most
// nodes nodes.
void irredundant(const Problem& p, Working& f, Scratch& scratch, unsigned nodes = ROUND_NODES) {
    start_pass(f);
    scratch.coverage.count(f.cubes);
    Table& essential = scratch.essential;
    std::fill(essential.begin(), essential.end(), Word{0});
    std::vector<std::uint32_t> others;
    for (std::uint32_t i = 0; i < f.cubes.size(); ++i) {
        if (!alone_somewhere(p, f.cubes[i], scratch.coverage)) {
            others.push_back(i);
            continue;
        }
        visit_words(f.cubes[i], p.space, [&](std::size_t w, Word m) {
            essential[w] |= m;
            return false;
        });
    }
    if (!others.empty()) choose_among(p, f, others, scratch, nodes);
    end_pass(f);
}

// ---- REDUCE -------------------------------------------------------------------------------

// The order for REDUCE: the largest cube first, then the others by how far
// they are from it (inputs where they conflict), nearest first, and the
// larger first among equals.
std::vector<std::uint32_t> by_distance_from_largest(const Cover& f) {
    Cube largest = TAUTOLOGY;
    unsigned fewest = MAX_INPUTS + 1;
    for (Cube c : f) {
        if (popcount(c.used) >= fewest) continue;
        largest = c;
        fewest = popcount(c.used);
    }
    return order_by(f, [&](Cube c) {
        unsigned distance = popcount((c.positive ^ largest.positive) & c.used & largest.used);
        return distance * 64u + popcount(c.used);
    });
}

// Shrinks each cube in turn to the smallest cube holding the ON
// combinations that no other cube covers; a cube left with none goes. The
// order alternates between two, from one call to the next.
void reduce(const Problem& p, Working& f, Scratch& scratch, bool& toggle) {
    start_pass(f);
    scratch.coverage.count(f.cubes);
    toggle = !toggle;
    auto order =
        toggle ? by_distance_from_largest(f.cubes) : by_weight(f.cubes, p.space.inputs, true);
    for (std::uint32_t i : order) {
        const Cube c = f.cubes[i];
        lone_part(p, c, scratch.coverage, scratch.lone);
        Cube r;
        if (!smallest_cube(scratch.lone, c, p.space, r)) {
            drop(f, i, scratch.coverage);
            continue;
        }
        scratch.coverage.remove(c);
        scratch.coverage.add(r);
        f.cubes[i] = r;
    }
    end_pass(f);
}

// ---- LAST_GASP ----------------------------------------------------------------------------

// Every cube reduced on its own against all the others as they are.
Working reduce_each(const Problem& p, const Working& f, Scratch& scratch) {
    scratch.coverage.count(f.cubes);
    Working reduced;
    for (Cube c : f.cubes) {
        lone_part(p, c, scratch.coverage, scratch.lone);
        Cube r;
        if (smallest_cube(scratch.lone, c, p.space, r)) reduced.cubes.push_back(r);
    }
    return reduced;
}

// Reduces every cube on its own, expands the reduced cubes to primes that
// take in other reduced cubes, and adds those primes to f; true when the
// cover IRREDUNDANT then makes of it is cheaper.
bool last_gasp(const Problem& p, Working& f, Scratch& scratch) {
    Working reduced = reduce_each(p, f, scratch);
    start_pass(reduced);
    reduced.index.build(reduced.cubes, p.space.inputs);
    Expander expander(p, reduced);
    Working tried;
    tried.cubes = f.cubes;
    for (std::uint32_t i = 0; i < reduced.cubes.size(); ++i) {
        if (reduced.dropped[i]) continue;
        Cube prime = expander.expand(reduced.cubes[i], i);
        if (expander.taken() > 0) tried.cubes.push_back(prime);
    }
    if (tried.cubes.size() == f.cubes.size()) return false;
    irredundant(p, tried, scratch);
    if (!cheaper(cost_of(tried.cubes), cost_of(f.cubes))) return false;
    f.cubes = std::move(tried.cubes);
    return true;
}

// ---- SUPER_GASP ---------------------------------------------------------------------------

// The most literals that primes_containing lets go in every way.
constexpr unsigned SUBSET_LIMIT = 10;

// A set of up to SUBSET_LIMIT literals, numbered 0 up from the lowest, and
// the literals of a subset of them given as bits over those numbers.
class NumberedLiterals {
public:
    explicit NumberedLiterals(Literals set) {
        for (Literals rest = set; rest != 0; rest &= rest - 1)
            bit_of_[count_++] = rest & (~rest + 1);
    }
    unsigned count() const { return count_; }
    Literals literals(std::uint32_t subset) const {
        Literals lits = 0;
        for (unsigned b = 0; b < count_; ++b) lits |= (subset >> b & 1u) ? bit_of_[b] : 0;
        return lits;
    }

private:
    Literals bit_of_[SUBSET_LIMIT] = {};
    unsigned count_ = 0;
};

// For each subset of the free literals of c, whether c stays an implicant
// without them. The sets are found by size, a set being tried only when
// each of its subsets one smaller could go.
std::vector<char> removable_sets(const Problem& p, Cube c, const NumberedLiterals& free) {
    const unsigned k = free.count();
    std::vector<char> can(std::size_t{1} << k, 0);
    can[0] = 1;
    for (std::uint32_t set = 1; set < can.size(); ++set) {
        bool subsets = true;
        for (unsigned b = 0; b < k && subsets; ++b) {
            if (set >> b & 1u) subsets = can[set & ~(1u << b)] != 0;
        }
        can[set] =
            subsets && ((set & (set - 1)) == 0 || implicant(p, without(c, free.literals(set))));
    }
    return can;
}

// True when no removable set of k literals holds set and one literal more.
bool largest_set(const std::vector<char>& can, std::uint32_t set, unsigned k) {
    for (unsigned b = 0; b < k; ++b) {
        if ((set >> b & 1u) == 0 && can[set | (1u << b)] != 0) return false;
    }
    return true;
}

// Appends every prime implicant containing c, when c has few literals that
// can go (up to SUBSET_LIMIT); otherwise none.
void primes_containing(const Problem& p, Cube c, Cover& out) {
    const Literals free = raisable(p, c, c.used);
    if (popcount(free) > SUBSET_LIMIT) return;
    const NumberedLiterals numbered(free);
    const std::vector<char> can = removable_sets(p, c, numbered);
    for (std::uint32_t set = 0; set < can.size(); ++set) {
        if (can[set] && largest_set(can, set, numbered.count()))
            out.push_back(without(c, numbered.literals(set)));
    }
}

// Appends, for each cube of f, every prime containing the first ON
// combination that only this cube covers.
void primes_at_lone_points(const Problem& p, const Working& f, Scratch& scratch, Cover& out) {
    scratch.coverage.count(f.cubes);
    const Literals all = (Literals{1} << p.space.inputs) - 1;
    for (Cube c : f.cubes) {
        visit_words(c, p.space, [&](std::size_t w, Word m) {
            const Word alone = p.on[w] & m & scratch.coverage.single(w);
            if (alone == 0) return false;
            const auto a = static_cast<std::uint32_t>(w * 64 + lowest_bit(alone));
            primes_containing(p, Cube{all, a}, out);
            return true;
        });
    }
}

// Appends, of the cubes that extend c by literals of inputs i and up (m
// being c's combinations), those that are primes holding an ON
// combination. A literal can go from a cube when the cube across it, its
// combinations shifted over that input, holds no OFF combination.
void primes_from(const Problem& p, unsigned i, Cube c, Word m, Cover& out) {
    const Word off = p.off[0];
    if ((m & p.on[0]) == 0) return;  // nor does any cube inside it
    if (i == p.space.inputs) {
        if ((m & off) != 0) return;
        for (Literals rest = c.used; rest != 0; rest &= rest - 1) {
            const unsigned k = lowest_bit(rest);
            const Word across = (c.positive >> k & 1u) ? m >> (1u << k) : m << (1u << k);
            if ((across & off) == 0) return;
        }
        out.push_back(c);
        return;
    }
    const Literals bit = Literals{1} << i;
    primes_from(p, i + 1, c, m, out);
    primes_from(p, i + 1, Cube{c.used | bit, c.positive | bit}, m & VARIABLE_MASK[i], out);
    primes_from(p, i + 1, Cube{c.used | bit, c.positive}, m & ~VARIABLE_MASK[i], out);
}

// Appends every prime of a function of one table word (six inputs or
// fewer) that holds an ON combination.
void every_prime(const Problem& p, Cover& out) {
    primes_from(p, 0, Cube{0, 0}, p.space.valid, out);
}

// Reduces every cube on its own and adds every prime containing each
// reduced cube, and each one containing a combination only one cube covers;
// then lets IRREDUNDANT choose. True when that gives a cheaper cover.
// A function of one table word has few primes (dozens): it is offered them
// all instead (those among them), and the choice may search longer, so that
// its cover is nearly always the smallest possible. (With the others only,
// one random function of six inputs in 10,000 kept two products more than
// its minimum.)
bool super_gasp(const Problem& p, Working& f, Scratch& scratch) {
    const bool one_word = p.space.words == 1;
    Working tried;
    tried.cubes = f.cubes;
    if (one_word) {
        every_prime(p, tried.cubes);  // the primes below among them
    } else {
        Working reduced = reduce_each(p, f, scratch);
        for (Cube r : reduced.cubes) primes_containing(p, r, tried.cubes);
        primes_at_lone_points(p, f, scratch, tried.cubes);
    }
    std::sort(tried.cubes.begin(), tried.cubes.end(), ascending);
    tried.cubes.erase(std::unique(tried.cubes.begin(), tried.cubes.end()), tried.cubes.end());
    if (tried.cubes.size() == f.cubes.size()) return false;
    irredundant(p, tried, scratch, one_word ? ALL_PRIMES_NODES : ROUND_NODES);
    if (!cheaper(cost_of(tried.cubes), cost_of(f.cubes))) return false;
    f.cubes = std::move(tried.cubes);
    return true;
}

// ---- The loop -----------------------------------------------------------------------------

// A cover of up to this many products is worked on to the end, whole.
constexpr std::size_t SMALL_COVER = 128;

// True when a round that went from one cost to the other calls for
// another. On a large cover the rounds go on only while they take away a
// fair part of its cubes: there the gains shrink slowly, and the last
// attempts gain more at less cost than many rounds.
bool worth_another_round(CoverCost before, CoverCost after) {
    return before.cubes <= SMALL_COVER ||
           (before.cubes - after.cubes) * SMALL_COVER >= before.cubes;
}

// Rounds of REDUCE, EXPAND and IRREDUNDANT, then the last attempts, as long
// as they gain; gives the cheapest cover found.
Cover improve(const Problem& p, Working& f, Scratch& scratch) {
    Cover best = f.cubes;
    bool toggle = false;
    for (;;) {
        for (bool again = true; again;) {
            reduce(p, f, scratch, toggle);
            expand(p, f);
            irredundant(p, f, scratch);
            const CoverCost before = cost_of(best), after = cost_of(f.cubes);
            if (!cheaper(after, before)) break;
            again = worth_another_round(before, after);
            best = f.cubes;
        }
        f.cubes = best;
        if (!last_gasp(p, f, scratch) && !super_gasp(p, f, scratch)) break;
        const CoverCost before = cost_of(best);
        best = f.cubes;
        if (!worth_another_round(before, cost_of(best))) break;
    }
    return best;
}

// ---- Essential primes ---------------------------------------------------------------------

// True when the prime c is essential: at some ON combination of c, every
// neighbour across one of c's literals is OFF, so no other prime covers it.
bool essential_prime(const Problem& p, Cube c) {
    return visit_words(c, p.space, [&](std::size_t w, Word m) {
        Word alone = p.on[w] & m;
        for (Literals rest = c.used; rest != 0 && alone != 0; rest &= rest - 1) {
            const unsigned i = lowest_bit(rest);
            const bool positive = (c.positive >> i & 1u) != 0;
            if (i < WORD_INPUTS) {
                const unsigned shift = 1u << i;
                alone &= positive ? p.off[w] << shift : p.off[w] >> shift;
            } else {
                alone &= p.off[w ^ (std::size_t{1} << (i - WORD_INPUTS))];
            }
        }
        return alone != 0;
    });
}

// Takes the essential primes out of the cover of p and gives them; what
// they cover is no longer asked of the rest (it becomes don't-care).
Cover set_aside_essentials(Problem& p, Working& f) {
    Cover essential;
    std::size_t kept = 0;
    for (Cube c : f.cubes) {
        if (essential_prime(p, c)) {
            essential.push_back(c);
        } else {
            f.cubes[kept++] = c;
        }
    }
    f.cubes.resize(kept);
    for (Cube c : essential) {
        visit_words(c, p.space, [&](std::size_t w, Word m) {
            p.on[w] &= ~m;
            return false;
        });
    }
    return essential;
}

// The whole method: the initial cover made prime and irredundant, then
// improved. The essential primes of a large cover are set aside first:
// they are in every cover, and the rounds need not carry them (on a small
// cover they stay, which lets the moves see the whole function).
Cover minimize_problem(const Problem& p) {
    Scratch scratch(p.space);
    Working f;
    f.cubes = initial_cover(p);
    expand(p, f);
    irredundant(p, f, scratch);
    Problem rest = p;
    Cover cover;
    if (f.cubes.size() > SMALL_COVER) cover = set_aside_essentials(rest, f);
    if (!cover.empty()) irredundant(rest, f, scratch);
    if (f.cubes.empty()) return cover;
    Cover improved = improve(rest, f, scratch);
    cover.insert(cover.end(), improved.begin(), improved.end());
    return cover;
}

// ---- The function asked for --------------------------------------------------------------

// The ON and OFF tables of the table and its don't-cares.
Problem problem_of(TableView on, const std::uint64_t* dont_care) {
    Space s = space_of(on.inputs);
    Problem p{s, Table(s.words), Table(s.words)};
    for (std::size_t w = 0; w < s.words; ++w) {
        Word dc = dont_care ? dont_care[w] : 0;
        p.on[w] = on.words[w] & ~dc & s.valid;
        p.off[w] = ~on.words[w] & ~dc & s.valid;
    }
    return p;
}

Cover solve(const Problem& p) {
    const bool none_on = std::all_of(p.on.begin(), p.on.end(), [](Word w) { return w == 0; });
    if (none_on) return Cover{};
    const bool none_off = std::all_of(p.off.begin(), p.off.end(), [](Word w) { return w == 0; });
    if (none_off) return Cover{TAUTOLOGY};
    return minimize_problem(p);
}

bool in_order(Cube a, Cube b) {
    unsigned la = literal_count(a), lb = literal_count(b);
    return la != lb ? la < lb : ascending(a, b);
}

}  // namespace

Cover minimal_cover(TableView on) { return minimal_cover(on, nullptr); }

Cover minimal_cover(TableView on, const std::uint64_t* dont_care) {
    if (on.inputs > MAX_INPUTS) return Cover{};
    Problem p = problem_of(on, dont_care);
    const Literals support = support_of(p);
    Cover f;
    if (popcount(support) == on.inputs) {
        f = solve(p);
    } else {
        f = solve(projected(p, support));
        for (Cube& c : f) c = spread_cube(c, support);
    }
    std::sort(f.begin(), f.end(), in_order);
    return f;
}

}  // namespace minimize