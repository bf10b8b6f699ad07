// Cubes: the cube and table primitives of the minimiser.
#include "cubes.h"

#include <algorithm>
#include <utility>

namespace cubes {

using bits::popcount;
using bits::VARIABLE_MASK;
using bits::WORD_INPUTS;

unsigned literal_count(const Cover& cover) {
    unsigned n = 0;
    for (Cube c : cover) n += literal_count(c);
    return n;
}

bool ascending(Cube a, Cube b) {
    return a.used < b.used || (a.used == b.used && a.positive < b.positive);
}
bool descending(Cube a, Cube b) { return ascending(b, a); }

unsigned minterms_in(const Table& t, Cube c, const Space& s) {
    unsigned n = 0;
    visit_words(c, s, [&](std::size_t w, Word m) {
        n += popcount(t[w] & m);
        return false;
    });
    return n;
}

bool smallest_cube(const Table& t, Cube c, const Space& s, Cube& out) {
    Word found = 0;
    std::size_t all_words = ~std::size_t{0}, any_words = 0;
    visit_words(c, s, [&](std::size_t w, Word m) {
        Word x = t[w] & m;
        if (x == 0) return false;
        found |= x;
        all_words &= w;
        any_words |= w;
        return false;
    });
    if (found == 0) return false;
    out = Cube{0, 0};
    const unsigned low = std::min(s.inputs, WORD_INPUTS);
    for (unsigned i = 0; i < low; ++i) {
        if ((found & VARIABLE_MASK[i]) == 0) out = with_literal(out, i, false);
        if ((found & ~VARIABLE_MASK[i]) == 0) out = with_literal(out, i, true);
    }
    for (unsigned i = WORD_INPUTS; i < s.inputs; ++i) {
        std::size_t bit = std::size_t{1} << (i - WORD_INPUTS);
        if ((any_words & bit) == 0) out = with_literal(out, i, false);
        if ((all_words & bit) != 0) out = with_literal(out, i, true);
    }
    return true;
}

Table project(const Table& t, Literals support, const Space& to) {
    Table out(to.words, 0);
    std::uint32_t a = 0;  // runs through the combinations of the support inputs, in order
    for (std::size_t b = 0; b < (std::size_t{1} << to.inputs); ++b) {
        if (t[a >> WORD_INPUTS] >> (a & 63u) & 1u) out[b >> WORD_INPUTS] |= Word{1} << (b & 63u);
        a = (a - support) & support;
    }
    return out;
}

Cube spread_cube(Cube c, Literals support) {
    Cube out{0, 0};
    unsigned j = 0;
    for (Literals rest = support; rest != 0; rest &= rest - 1, ++j) {
        Literals bit = rest & (~rest + 1);
        if (c.used >> j & 1u) out.used |= bit;
        if (c.positive >> j & 1u) out.positive |= bit;
    }
    return out;
}

Literals support_of(const Problem& p) {
    const Space& s = p.space;
    Literals support = 0;
    for (unsigned i = 0; i < s.inputs; ++i) {
        if (bits::depends(p.on.data(), s.words, s.valid, i) ||
            bits::depends(p.off.data(), s.words, s.valid, i))
            support |= Literals{1} << i;
    }
    return support;
}

Problem projected(const Problem& p, Literals support) {
    Space to = space_of(popcount(support));
    return Problem{to, project(p.on, support, to), project(p.off, support, to)};
}

void Coverage::count(const Cover& f) {
    planes_ = 0;
    bits_.clear();
    for (Cube c : f) add(c);
}

void Coverage::add(Cube c) {
    visit_words(c, s_, [&](std::size_t w, Word m) {
        Word carry = m;
        for (unsigned j = 0; j < planes_ && carry != 0; ++j) {
            Word& b = bits_[j * s_.words + w];
            const Word next = b & carry;
            b ^= carry;
            carry = next;
        }
        if (carry != 0) {
            bits_.resize(bits_.size() + s_.words, 0);
            bits_[planes_++ * s_.words + w] = carry;
        }
        return false;
    });
}

void Coverage::remove(Cube c) {
    visit_words(c, s_, [&](std::size_t w, Word m) {
        Word borrow = m;
        for (unsigned j = 0; j < planes_ && borrow != 0; ++j) {
            Word& b = bits_[j * s_.words + w];
            const Word next = ~b & borrow;
            b ^= borrow;
            borrow = next;
        }
        return false;
    });
}

// The key inputs are those most cubes have literals of, taken in that order
// as long as the entries (a cube free in k key inputs is in 2^k buckets)
// stay within ENTRIES_PER_CUBE per cube.
void CubeIndex::choose_key(const Cover& f, unsigned inputs) {
    std::vector<std::pair<unsigned, unsigned>> uses;  // (cubes without a literal of it, input)
    for (unsigned i = 0; i < inputs; ++i) {
        unsigned without_literal = 0;
        for (Cube c : f) without_literal += (c.used >> i & 1u) == 0;
        uses.emplace_back(without_literal, i);
    }
    std::sort(uses.begin(), uses.end());
    std::vector<std::size_t> copies(f.size(), 1);  // buckets per cube
    std::size_t entries = f.size();
    key_ = 0;
    key_count_ = 0;
    for (const auto& u : uses) {
        if (key_count_ == KEY_LIMIT || entries + u.first > ENTRIES_PER_CUBE * f.size()) break;
        std::size_t more = 0;
        for (std::size_t k = 0; k < f.size(); ++k)
            more += (f[k].used >> u.second & 1u) ? 0 : copies[k];
        if (entries + more > ENTRIES_PER_CUBE * f.size()) break;
        for (std::size_t k = 0; k < f.size(); ++k)
            copies[k] <<= (f[k].used >> u.second & 1u) ? 0 : 1;
        entries += more;
        key_ |= Literals{1} << u.second;
        key_inputs_[key_count_++] = u.second;
    }
}

// The bucket of the given values of the key inputs.
std::uint32_t CubeIndex::bucket_of(Literals values) const {
    std::uint32_t b = 0;
    for (unsigned j = 0; j < key_count_; ++j) b |= (values >> key_inputs_[j] & 1u) << j;
    return b;
}

// Calls visit(bucket, free values) for every bucket the cube is in, the
// free values being those of the key inputs the cube has no literal of.
template <class Visit>
void CubeIndex::visit_buckets(Cube c, Visit visit) const {
    const Literals free = key_ & ~c.used;
    Literals sub = 0;
    do {
        visit(bucket_of((c.positive & key_) | sub), sub);
        sub = (sub - free) & free;
    } while (sub != 0);
}

void CubeIndex::build(const Cover& f, unsigned inputs) {
    shapes_ = f;
    choose_key(f, inputs);
    const std::size_t buckets = std::size_t{1} << key_count_;
    start_.assign(buckets + 1, 0);
    for (Cube c : f) visit_buckets(c, [&](std::uint32_t b, Literals) { ++start_[b + 1]; });
    for (std::size_t b = 0; b < buckets; ++b) start_[b + 1] += start_[b];
    entries_.resize(start_[buckets]);
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::uint32_t id = 0; id < f.size(); ++id) {
        visit_buckets(f[id], [&](std::uint32_t b, Literals) {
            entries_[fill[b]++] = Entry{f[id], id};
        });
    }
}

void CubeIndex::near(Cube region, std::vector<std::uint32_t>& out) const {
    out.clear();
    const std::size_t cubes = shapes_.size();
    const std::uint64_t buckets = start_.size() - 1;
    const std::uint64_t visited = std::uint64_t{1} << popcount(key_ & ~region.used);
    if (visited * entries_.size() >= cubes * buckets) {  // scanning every cube is cheaper
        for (std::uint32_t id = 0; id < cubes; ++id) {
            if (intersect(region, shapes_[id])) out.push_back(id);
        }
        return;
    }
    // A cube is listed in the first bucket it shares with the region only:
    // the one where its free key inputs are 0.
    visit_buckets(region, [&](std::uint32_t b, Literals sub) {
        for (std::uint32_t k = start_[b]; k < start_[b + 1]; ++k) {
            const Entry& e = entries_[k];
            if (intersect(region, e.shape) && (sub & ~e.shape.used) == 0) out.push_back(e.id);
        }
    });
}

}  // namespace cubes
