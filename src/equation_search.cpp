// Equation search: an output's truth table searched for its cheapest equation that fits a line.
#include "equation_search.h"

#include <algorithm>
#include <utility>

#include "bits.h"
#include "language_limits.h"
#include "sorting.h"

namespace equation_search {

using equation_text::Factor;
using equation_text::FactorKind;
using equation_text::Form;
using equation_text::FormCost;
using equation_text::FormKind;
using equation_text::Forms;
using equation_text::NO_FORM;
using equation_text::NotStyle;
using equation_text::Place;
using equation_text::Shape;
using equation_text::Term;
using minimize::Cover;
using minimize::Cube;

namespace {

using bits::valid_bits;
using bits::VARIABLE_MASK;
using bits::Word;
using bits::WORD_INPUTS;

// Tag: NESTING. The levels a form may open above the operator stack's
// first (equation_text's depth counts them as the stack does).
constexpr unsigned DEEPEST_GROUP = static_cast<unsigned>(OPERATOR_STACK_LEVELS - 1);

// ---- Truth tables of k inputs, the unused bits of a short one 0 --------------------------

bool depends(const TruthTable& t, unsigned k, unsigned v) {
    return bits::depends(t.data(), t.size(), valid_bits(k), v);
}

// The function flips with input v wherever the others stand: f = Av ^ g.
bool flips_with(const TruthTable& t, unsigned k, unsigned v) {
    if (v < WORD_INPUTS) {
        const unsigned half = 1u << v;
        const Word low = ~VARIABLE_MASK[v] & valid_bits(k);
        for (Word w : t) {
            if (((w >> half ^ w) & low) != low) return false;
        }
        return true;
    }
    const std::size_t stride = std::size_t{1} << (v - WORD_INPUTS);
    for (std::size_t w = 0; w < t.size(); ++w) {
        if ((w & stride) == 0 && (t[w] ^ t[w | stride]) != ~Word{0}) return false;
    }
    return true;
}

// The half of a word's 64 combinations where input v (below six) has the
// value, packed into its low 32 bits.
Word half_of(Word w, unsigned v, bool value) {
    const unsigned half = 1u << v;
    const Word block = half == 32 ? 0xFFFFFFFFull : (Word{1} << half) - 1;
    Word out = 0;
    for (unsigned g = 0; g < 32 / half; ++g) {
        out |= (w >> (2 * g * half + (value ? half : 0)) & block) << (g * half);
    }
    return out;
}

// The function with input v fixed: a table of k - 1 inputs, the inputs
// above v one lower.
TruthTable restricted(const TruthTable& t, unsigned k, unsigned v, bool value) {
    TruthTable out(bits::table_words(k - 1), 0);
    if (v >= WORD_INPUTS) {
        const unsigned shift = v - WORD_INPUTS;
        const std::size_t low = (std::size_t{1} << shift) - 1;
        for (std::size_t w = 0; w < out.size(); ++w) {
            std::size_t from = (w & ~low) << 1 | (value ? std::size_t{1} << shift : 0) | (w & low);
            out[w] = t[from];
        }
        return out;
    }
    if (k <= WORD_INPUTS) {
        out[0] = half_of(t[0], v, value);
        return out;
    }
    for (std::size_t w = 0; w < out.size(); ++w) {
        out[w] = half_of(t[2 * w], v, value) | half_of(t[2 * w + 1], v, value) << 32;
    }
    return out;
}

bool constant_table(const TruthTable& t, unsigned k, bool& value) {
    const Word valid = valid_bits(k);
    value = (t[0] & valid) != 0;
    const Word all = value ? valid : 0;
    return std::all_of(t.begin(), t.end(), [all](Word w) { return w == all; });
}

TruthTable complement_table(const TruthTable& t, unsigned k) {
    TruthTable out(t.size());
    bits::complement(t.data(), t.size(), valid_bits(k), out.data());
    return out;
}

// ---- Functions met in the search -------------------------------------------------------

// A function of some of the output's inputs: local input j is input
// inputs[j] of the chip, in ascending order.
struct SubFunction {
    TruthTable table;
    std::vector<std::uint8_t> inputs;
    unsigned k() const { return static_cast<unsigned>(inputs.size()); }
};

// Drops the inputs the function does not depend on.
void normalise(SubFunction& n) {
    for (unsigned v = n.k(); v-- > 0;) {
        if (depends(n.table, n.k(), v)) continue;
        n.table = restricted(n.table, n.k(), v, false);
        n.inputs.erase(n.inputs.begin() + v);
    }
}

SubFunction restricted_node(const SubFunction& n, unsigned v, bool value) {
    SubFunction out{restricted(n.table, n.k(), v, value), n.inputs};
    out.inputs.erase(out.inputs.begin() + v);
    normalise(out);
    return out;
}

std::uint32_t input_mask(const SubFunction& n) {
    std::uint32_t mask = 0;
    for (std::uint8_t i : n.inputs) mask |= std::uint32_t{1} << i;
    return mask;
}

unsigned local_of(const SubFunction& n, unsigned input) {
    return static_cast<unsigned>(std::find(n.inputs.begin(), n.inputs.end(), input) -
                                 n.inputs.begin());
}

Cube to_chip(Cube c, const SubFunction& n) {
    Cube out{0, 0};
    for (unsigned j = 0; j < n.k(); ++j) {
        if ((c.used >> j & 1u) == 0) continue;
        out.used |= std::uint32_t{1} << n.inputs[j];
        if ((c.positive >> j & 1u) != 0) out.positive |= std::uint32_t{1} << n.inputs[j];
    }
    return out;
}

Cover cover_of(const TruthTable& table, const SubFunction& n) {
    Cover local = minimize::minimal_cover(minimize::TableView{table.data(), n.k()});
    for (Cube& c : local) c = to_chip(c, n);
    return local;
}

// The fewest tokens and characters any form of the function can take: each
// input it depends on written once, and joined to the next by an operator.
FormCost lower_bound(const SubFunction& n) {
    if (n.k() == 0) return FormCost{1, 1};
    FormCost cost{2 * n.k() - 1, 0};
    for (std::uint8_t i : n.inputs) cost.chars += equation_text::name_chars(i);
    return cost;
}

// The table of k inputs that is a where local input v is 1 and b where it is 0.
TruthTable mixed(const TruthTable& a, const TruthTable& b, unsigned k, unsigned v) {
    TruthTable out(a.size());
    const Word valid = valid_bits(k);
    for (std::size_t w = 0; w < a.size(); ++w) {
        Word m = v < WORD_INPUTS ? VARIABLE_MASK[v] & valid
                                 : ((w >> (v - WORD_INPUTS) & 1u) != 0 ? ~Word{0} : 0);
        out[w] = (a[w] & m) | (b[w] & ~m & valid);
    }
    return out;
}

// The function where local inputs keep and drop differ (differ true) or
// agree, as a function of keep and the others: drop is left out.
SubFunction pair_node(const SubFunction& n, unsigned keep, unsigned drop, bool differ) {
    const TruthTable d0 = restricted(n.table, n.k(), drop, false);
    const TruthTable d1 = restricted(n.table, n.k(), drop, true);
    const unsigned at = keep > drop ? keep - 1 : keep;
    SubFunction out{differ ? mixed(d0, d1, n.k() - 1, at) : mixed(d1, d0, n.k() - 1, at), n.inputs};
    out.inputs.erase(out.inputs.begin() + drop);
    normalise(out);
    return out;
}

Term literals_of(Cube c) {
    Term term;
    for (unsigned i = 0; i < minimize::MAX_INPUTS; ++i) {
        if ((c.used >> i & 1u) == 0) continue;
        term.push_back(Factor{FactorKind::LITERAL, static_cast<std::uint8_t>(i), 0,
                              (c.positive >> i & 1u) != 0});
    }
    return term;
}

// A term with a group (a pair or a sum), after whose ')' no negated
// operator may follow.
bool has_pair(const Term& t) {
    return std::any_of(t.begin(), t.end(), [](Factor f) { return f.kind != FactorKind::LITERAL; });
}

// The negation of a cover by De Morgan's rule, a product of sums: each
// product of the complement negated, a literal or a sum of literals.
Term product_of_sums(const Cover& off) {
    Term term;
    for (Cube c : off) {
        if (minimize::literal_count(c) == 1) {
            const unsigned i = bits::lowest_bit(c.used);
            term.push_back(Factor{FactorKind::LITERAL, static_cast<std::uint8_t>(i), 0,
                                  (c.positive >> i & 1u) == 0});
            continue;
        }
        unsigned high = 31;
        while ((c.used >> high & 1u) == 0) --high;
        term.push_back(Factor{FactorKind::SUM, static_cast<std::uint8_t>(high), 0, true,
                              Cube{c.used, c.used & ~c.positive}});
    }
    return equation_text::written_term(term);
}

// The literals every product of a cover has.
Cube common_cube(const Cover& cover) {
    if (cover.empty()) return Cube{0, 0};
    Cube c{~std::uint32_t{0}, cover[0].positive};
    for (Cube p : cover) c.used &= p.used & ~(p.positive ^ c.positive);
    c.positive &= c.used;
    return c;
}

// The function on the cube's combinations, as a function of the other inputs.
SubFunction on_cube(const SubFunction& n, const TruthTable& table, Cube c) {
    SubFunction out{table, n.inputs};
    for (unsigned v = n.k(); v-- > 0;) {
        const std::uint32_t bit = std::uint32_t{1} << n.inputs[v];
        if ((c.used & bit) == 0) continue;
        out.table = restricted(out.table, out.k(), v, (c.positive & bit) != 0);
        out.inputs.erase(out.inputs.begin() + v);
    }
    normalise(out);
    return out;
}

// A conditional to try: the condition, and the functions where it is 1
// and where it is 0.
struct Split {
    Factor condition;
    SubFunction then_node, else_node;
    unsigned inputs() const { return then_node.k() + else_node.k(); }
    bool has_constant_part() const { return then_node.k() == 0 || else_node.k() == 0; }
};

// ---- Candidates: forms that no other beats in tokens and characters anywhere ---------------

constexpr std::uint32_t NO_NODE = 0xFFFFFFFFu;

struct FormCandidate {
    std::uint32_t form;
    Shape shape;
    // For a conditional: the functions of its then and else parts.
    std::uint32_t then_node = NO_NODE, else_node = NO_NODE;
};

constexpr std::size_t MOST_CANDIDATES = 16;

bool no_worse(FormCost a, FormCost b) { return a.tokens <= b.tokens && a.chars <= b.chars; }

// a is at least as cheap as b at every place.
bool covers_all(const Shape& a, const Shape& b) {
    for (Place p : {Place::TOP, Place::PART, Place::OPERAND, Place::FACTORS}) {
        if (!no_worse(equation_text::cost_at(a, p), equation_text::cost_at(b, p))) return false;
    }
    return true;
}

bool before(const Shape& a, const Shape& b) {
    if (a.bare.tokens != b.bare.tokens) return a.bare.tokens < b.bare.tokens;
    return a.bare.chars < b.bare.chars;
}

class FormCandidates {
public:
    explicit FormCandidates(unsigned chars) : chars_(chars) {}

    // Whether a form of this shape would be kept.
    bool wanted(const Shape& s) const {
        if (s.bare.chars > chars_ || equation_text::depth_at(s, Place::TOP) > DEEPEST_GROUP)
            return false;
        return std::none_of(list_.begin(), list_.end(),
                            [&](const FormCandidate& c) { return covers_all(c.shape, s); });
    }
    // Whether some candidate is as cheap as cost at the top already.
    bool beaten(FormCost cost) const {
        return cost.chars > chars_ ||
               std::any_of(list_.begin(), list_.end(),
                           [&](const FormCandidate& c) { return no_worse(c.shape.bare, cost); });
    }
    // Keeps a form wanted() said yes to.
    void keep(const FormCandidate& kept) {
        list_.erase(
            std::remove_if(list_.begin(), list_.end(),
                           [&](const FormCandidate& c) { return covers_all(kept.shape, c.shape); }),
            list_.end());
        list_.push_back(kept);
        if (list_.size() <= MOST_CANDIDATES) return;
        auto worst = std::max_element(list_.begin(), list_.end(),
                                      [](const FormCandidate& a, const FormCandidate& b) {
                                          return before(a.shape, b.shape);
                                      });
        list_.erase(worst);
    }
    std::vector<FormCandidate> take() { return std::move(list_); }

private:
    unsigned chars_;
    std::vector<FormCandidate> list_;
};

// A function searched: its table and inputs (the key), the characters its
// candidates were searched within, and the candidates. Its index among the
// entries is its id.
struct MemoEntry {
    std::uint32_t id;
    std::vector<Word> key;
    unsigned chars;
    std::vector<FormCandidate> candidates;
    bool covered = false;  // its covers, kept for a search again with more room
    Cover on, off;
};

std::uint64_t hash_of(const std::vector<Word>& key) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (Word w : key) h = (h ^ w) * 0x100000001B3ull;
    return h ^ (h >> 29);
}

// The functions searched, found again by their keys (open addressing).
class Memo {
public:
    // The entry of the key, or nullptr.
    MemoEntry* find(const std::vector<Word>& key) {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = hash_of(key) & (slots_.size() - 1);;
             i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == EMPTY) return nullptr;
            if (entries_[slots_[i]].key == key) return &entries_[slots_[i]];
        }
    }
    // A new entry for a key that has none; valid until the next add.
    MemoEntry& add(std::vector<Word> key) {
        if (2 * (entries_.size() + 1) > slots_.size()) grow();
        const std::uint32_t id = static_cast<std::uint32_t>(entries_.size());
        place(key, id);
        entries_.push_back(MemoEntry{id, std::move(key), 0, {}, false, {}, {}});
        return entries_.back();
    }

private:
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFFu;
    void place(const std::vector<Word>& key, std::uint32_t id) {
        std::size_t i = hash_of(key) & (slots_.size() - 1);
        while (slots_[i] != EMPTY) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = id;
    }
    void grow() {
        slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), EMPTY);
        for (const MemoEntry& e : entries_) place(e.key, e.id);
    }
    std::vector<MemoEntry> entries_;
    std::vector<std::uint32_t> slots_;
};

// ---- The search ----------------------------------------------------------------------------

class FormSearch {
public:
    Forms forms;
    unsigned functions = 0;

    // The candidates of the normalised function whose compact text takes
    // at most chars characters (and perhaps some more); on and off, when
    // given, are its covers. The entry is valid until the next call.
    const MemoEntry& explore(const SubFunction& n, unsigned chars, const Cover* on = nullptr,
                             const Cover* off = nullptr);

private:
    void base_forms(const Cover& on, const Cover& off, FormCandidates& out);
    void xor_forms(const SubFunction& n, unsigned chars, FormCandidates& out);
    // The forms of the function from its covers: the base forms, and where
    // it has two inputs or more and the search has room, the XOR chains,
    // the conditionals and the common literals.
    void cover_forms(const SubFunction& n, const Cover& on, const Cover& off, unsigned chars,
                     FormCandidates& out);
    // Keeps the candidates found for the function of key within chars
    // characters, and its covers where they are worth keeping.
    const MemoEntry& remember(std::vector<Word> key, unsigned chars, FormCandidates& out,
                              const Cover* on, const Cover* off);
    void split_forms(const Split& split, unsigned chars, FormCandidates& out);
    void conditionals(Factor condition, const MemoEntry& thens, const MemoEntry& elses,
                      FormCandidates& out);
    void merged_conditional(const FormCandidate& nested, Factor condition,
                            const FormCandidate& other, std::uint32_t other_id,
                            FormCandidates& out);
    void and_forms(const Term& factors, bool negated, const MemoEntry& operands,
                   FormCandidates& out);
    void factor_forms(const SubFunction& n, const Cover& on, const Cover& off, unsigned chars,
                      FormCandidates& out);

    // Builds the form when its shape is wanted; make() builds it.
    template <class Make>
    void offer(FormCandidates& out, const Shape& s, Make make, std::uint32_t then_node = NO_NODE,
               std::uint32_t else_node = NO_NODE) {
        if (out.wanted(s)) out.keep(FormCandidate{make(), s, then_node, else_node});
    }

    Memo memo_;
};

void FormSearch::base_forms(const Cover& on, const Cover& off, FormCandidates& out) {
    offer(out, equation_text::sum_shape(on), [&] { return forms.sum(on); });
    bool constant = false;
    for (Cube c : off) constant = constant || c.used == 0;
    if (off.size() >= 2 && !constant) {
        const Term pos = product_of_sums(off);
        offer(out, equation_text::and_shape(pos, nullptr),
              [&] { return forms.and_form(pos, NO_FORM); });
    }
    for (NotStyle style : {NotStyle::GROUP, NotStyle::NAND, NotStyle::NOR}) {
        if (style == NotStyle::NAND && !equation_text::nand_applies(off)) continue;
        if (style == NotStyle::NOR && !equation_text::nor_applies(off)) continue;
        offer(out, equation_text::not_sum_shape(off, style),
              [&] { return forms.not_sum(off, style); });
    }
}

// f = Ai ^ Aj ^ ... ^ g, for every input f flips with.
void FormSearch::xor_forms(const SubFunction& n, unsigned chars, FormCandidates& out) {
    std::uint32_t chain = 0;
    SubFunction rest = n;
    for (unsigned v = n.k(); v-- > 0;) {
        if (!flips_with(n.table, n.k(), v)) continue;
        chain |= std::uint32_t{1} << n.inputs[v];
        rest.table = restricted(rest.table, rest.k(), v, false);
        rest.inputs.erase(rest.inputs.begin() + v);
    }
    if (chain == 0) return;
    normalise(rest);
    bool value;
    if (constant_table(rest.table, rest.k(), value)) {
        if ((chain & (chain - 1)) == 0) return;  // one input: a literal, a sum already
        offer(out, equation_text::xor_shape(chain, value, nullptr),
              [&] { return forms.xor_chain(chain, value, NO_FORM); });
        return;
    }
    const unsigned rest_chars = chars - equation_text::xor_shape(chain, false, nullptr).bare.chars;
    const std::vector<FormCandidate> parts = explore(rest, rest_chars).candidates;
    for (const FormCandidate& r : parts) {
        offer(out, equation_text::xor_shape(chain, false, &r.shape),
              [&] { return forms.xor_chain(chain, false, r.form); });
        // A ^ !(S) is A !^ (S), one token fewer.
        const Form& f = forms[r.form];
        if (f.kind != FormKind::NOT_SUM || f.style != NotStyle::GROUP) continue;
        Cover products = f.products;
        Shape sum = equation_text::sum_shape(products);
        offer(out, equation_text::xor_shape(chain, true, &sum),
              [&] { return forms.xor_chain(chain, true, forms.sum(products)); });
    }
}

// The inputs worth a conditional: those that are a product of a cover
// alone, then those in two or more products of a cover but not in all of
// them (an input in every product is factored out instead), the most
// frequent first, the higher input first among equals.
constexpr unsigned ALONE_SCORE = 0xFFFFFFFFu;

std::vector<Split> literal_splits(const SubFunction& n, const Cover& on, const Cover& off) {
    std::vector<std::pair<unsigned, unsigned>> scored;  // (score, local input)
    const std::uint32_t common = common_cube(on).used | common_cube(off).used;
    for (unsigned v = 0; v < n.k(); ++v) {
        const std::uint32_t bit = std::uint32_t{1} << n.inputs[v];
        if (flips_with(n.table, n.k(), v)) continue;  // the XOR chain takes it
        auto count = [bit](const Cover& c) {
            return static_cast<unsigned>(
                std::count_if(c.begin(), c.end(), [bit](Cube p) { return (p.used & bit) != 0; }));
        };
        unsigned score = std::max(count(on), count(off));
        // A product of the input alone makes one part a constant: the
        // cheapest split there is, an OR or an AND with the literal.
        auto alone = [bit](const Cover& c) {
            return std::any_of(c.begin(), c.end(), [bit](Cube p) { return p.used == bit; });
        };
        if (alone(on) || alone(off)) {
            score = ALONE_SCORE;
        } else if ((common & bit) != 0) {
            continue;  // in every product of a cover: factored out instead
        }
        if (score >= 2) scored.emplace_back(score, v);
    }
    // Highest (score, input) first; no two are equal.
    std::sort(scored.begin(), scored.end());
    std::reverse(scored.begin(), scored.end());
    std::vector<Split> out;
    for (std::size_t i = 0; i < scored.size() && i < SPLIT_CHOICES; ++i) {
        const unsigned v = scored[i].second;
        out.push_back(Split{Factor{FactorKind::LITERAL, n.inputs[v], 0, true},
                            restricted_node(n, v, true), restricted_node(n, v, false)});
    }
    return out;
}

// The pairs worth a conditional (Av ^ Aw) ? g1 : g0: those whose two parts
// together depend on fewer inputs than f does (the bits of a comparator),
// the fewest first.
std::vector<Split> pair_splits(const SubFunction& n) {
    std::vector<Split> out;
    for (unsigned v = 1; v < n.k(); ++v) {
        if (flips_with(n.table, n.k(), v)) continue;
        for (unsigned w = 0; w < v; ++w) {
            if (flips_with(n.table, n.k(), w)) continue;
            Split s{Factor{FactorKind::PAIR, n.inputs[v], n.inputs[w], true},
                    pair_node(n, v, w, true), pair_node(n, v, w, false)};
            if (s.inputs() < n.k()) out.push_back(std::move(s));
        }
    }
    sorting::stable_sort_by_key(out, [](const Split& s) { return s.inputs(); });
    if (out.size() > PAIR_CHOICES) out.resize(PAIR_CHOICES);
    // Each also with the other input of the pair kept in its parts: where
    // A7 and A3 differ, A3 is !A7, which may be the cheaper to write.
    for (std::size_t i = 0, chosen = out.size(); i < chosen; ++i) {
        const Factor c = out[i].condition;
        const unsigned v = local_of(n, c.input), w = local_of(n, c.partner);
        out.push_back(Split{c, pair_node(n, w, v, true), pair_node(n, w, v, false)});
    }
    return out;
}

unsigned condition_chars(Factor condition) {
    unsigned c = equation_text::name_chars(condition.input);
    if (condition.kind == FactorKind::PAIR) c += 1 + equation_text::name_chars(condition.partner);
    return c;
}

// A lower bound of a conditional or an AND or OR on the condition, from
// its parts.
FormCost split_bound(Factor condition, const SubFunction& then_node, const SubFunction& else_node,
                     bool constant) {
    FormCost t = lower_bound(then_node), e = lower_bound(else_node);
    const unsigned c = condition_chars(condition);
    if (constant) {
        FormCost other = then_node.k() == 0 ? e : t;
        return FormCost{2 + other.tokens, c + other.chars};
    }
    return FormCost{3 + t.tokens + e.tokens, c + 1 + t.chars + 1 + e.chars};
}

// The characters a part may take where the condition is written: "c ?
// part : other" takes more, but a part that is a conditional whose other
// part is the same function becomes one with the other, written once
// ("c ? (d ? t : e) : e" is "c d ? t : e"), so the other part's room is
// the part's too.
unsigned part_chars(unsigned chars, Factor condition) {
    const unsigned c = condition_chars(condition);
    return chars > c ? chars - c : 0;
}

// The entry's id and candidates, without its key and covers.
MemoEntry offered(const MemoEntry& e) {
    MemoEntry copy;
    copy.id = e.id;
    copy.chars = e.chars;
    copy.candidates = e.candidates;
    return copy;
}

// f = condition ? f1 : f0, and where a part is constant, the AND or the OR.
void FormSearch::split_forms(const Split& split, unsigned chars, FormCandidates& out) {
    const Factor condition = split.condition;
    const SubFunction &then_node = split.then_node, &else_node = split.else_node;
    bool then_value = false, else_value = false;
    const bool then_constant = constant_table(then_node.table, then_node.k(), then_value);
    const bool else_constant = constant_table(else_node.table, else_node.k(), else_value);
    if (out.beaten(split_bound(condition, then_node, else_node, then_constant || else_constant)))
        return;
    // Copies of what the parts' entries offer: a later explore may move
    // the memo's entries.
    const MemoEntry thens = offered(explore(then_node, part_chars(chars, condition)));
    const MemoEntry elses = offered(explore(else_node, part_chars(chars, condition)));
    conditionals(condition, thens, elses, out);
    if (else_constant && !else_value) and_forms({condition}, false, thens, out);  // c & f1
    if (then_constant && !then_value) and_forms({negated(condition)}, false, elses, out);
    // !c | f1 and c | f0
    const Factor c = condition, not_c = negated(condition);
    const MemoEntry* ors = else_constant && else_value   ? &thens
                           : then_constant && then_value ? &elses
                                                         : nullptr;
    if (ors == nullptr) return;
    const Factor first = ors == &thens ? not_c : c;
    for (const FormCandidate& a : ors->candidates) {
        offer(out, equation_text::or_shape(first, a.shape),
              [&] { return forms.or_form(first, a.form); });
    }
}

bool is_one(const Form& f) { return f.kind == FormKind::CONSTANT && f.value; }

// The conditional nested (d ? t : e, e being other's function) under
// condition c, with other as the outer else part: (c d) ? t : e.
void FormSearch::merged_conditional(const FormCandidate& nested, Factor condition,
                                    const FormCandidate& other, std::uint32_t other_id,
                                    FormCandidates& out) {
    Term merged = forms[nested.form].term;
    merged.push_back(condition);
    merged = equation_text::written_term(merged);
    const std::uint32_t t = forms[nested.form].first;
    offer(
        out,
        equation_text::select_shape(merged, forms[t].shape, other.shape, is_one(forms[other.form])),
        [&] { return forms.select(merged, t, other.form); }, nested.then_node, other_id);
}

// condition ? a : b for every pair of parts; where a part is itself a
// conditional whose other part is the same function, the two conditions
// become one product: c ? (d ? t : e) : e is (c d) ? t : e, and
// c ? a : (d ? t : a) is (!c d) ? t : a.
void FormSearch::conditionals(Factor condition, const MemoEntry& thens, const MemoEntry& elses,
                              FormCandidates& out) {
    for (const FormCandidate& a : thens.candidates) {
        for (const FormCandidate& b : elses.candidates) {
            const Term c{condition};
            offer(
                out, equation_text::select_shape(c, a.shape, b.shape, is_one(forms[b.form])),
                [&] { return forms.select(c, a.form, b.form); }, thens.id, elses.id);
            if (a.else_node == elses.id) merged_conditional(a, condition, b, elses.id, out);
            if (b.else_node == thens.id) {
                merged_conditional(b, negated(condition), a, thens.id, out);
            }
        }
    }
}

// factors & g, or with negated the NAND, for every candidate of g; an AND
// or a product among them joins its factors to these.
void FormSearch::and_forms(const Term& factors, bool negated, const MemoEntry& operands,
                           FormCandidates& out) {
    for (const FormCandidate& a : operands.candidates) {
        Term term = factors;
        std::uint32_t operand = a.form;
        const Form& f = forms[a.form];
        if (f.kind == FormKind::AND && !f.value && !(negated && has_pair(f.term))) {
            term.insert(term.end(), f.term.begin(), f.term.end());
            operand = f.first;
        } else if (f.kind == FormKind::XOR && f.first == NO_FORM && bits::popcount(f.chain) == 2) {
            // Ai ^ Aj as the last factor: a pair of the term.
            unsigned high = 31;
            while ((f.chain >> high & 1u) == 0) --high;
            const unsigned partner = bits::lowest_bit(f.chain & ~(std::uint32_t{1} << high));
            term.push_back(Factor{FactorKind::PAIR, static_cast<std::uint8_t>(high),
                                  static_cast<std::uint8_t>(partner), !f.value});
            operand = NO_FORM;
        } else if (!negated && f.kind == FormKind::SUM && f.products.size() == 1) {
            Term more = literals_of(f.products[0]);
            term.insert(term.end(), more.begin(), more.end());
            operand = NO_FORM;
        }
        if (negated && (operand == NO_FORM || has_pair(term))) continue;
        term = equation_text::written_term(term);
        Shape s = equation_text::and_shape(
            term, operand == NO_FORM ? nullptr : &forms[operand].shape, negated);
        offer(out, s, [&] { return forms.and_form(term, operand, negated); });
    }
}

// The literals common to a cover's products written once: f = C & g, and
// where they are the complement's, f = !(D & h), "D !& (h)".
void FormSearch::factor_forms(const SubFunction& n, const Cover& on, const Cover& off,
                              unsigned chars, FormCandidates& out) {
    for (bool negated : {false, true}) {
        const Cover& cover = negated ? off : on;
        const Cube c = common_cube(cover);
        if (cover.size() < 2 || c.used == 0) continue;
        const Term term = literals_of(c);
        const unsigned taken = equation_text::and_shape(term, nullptr).bare.chars + 2;
        if (taken >= chars) continue;
        const TruthTable& table = negated ? complement_table(n.table, n.k()) : n.table;
        and_forms(term, negated, explore(on_cube(n, table, c), chars - taken), out);
    }
}

// The conditionals worth trying on a function of these covers, the fewest
// inputs in their parts first: none where a cover has fewer than two
// products or more than the characters allow, since each product takes two
// characters at least and a conditional splits the products of a cover
// between its parts.
std::vector<Split> splits_of(const SubFunction& n, const Cover& on, const Cover& off,
                             unsigned chars) {
    std::vector<Split> splits;
    const std::size_t fewest = std::min(on.size(), off.size());
    if (fewest < 2 || fewest * PRODUCT_CHARS > chars) return splits;
    splits = literal_splits(n, on, off);
    if (n.k() >= 3 && n.k() <= PAIR_INPUTS) {
        for (Split& p : pair_splits(n)) splits.push_back(std::move(p));
    }
    sorting::stable_sort_by_key(splits, [](const Split& s) { return s.inputs(); });
    return splits;
}

void FormSearch::cover_forms(const SubFunction& n, const Cover& on, const Cover& off,
                             unsigned chars, FormCandidates& out) {
    base_forms(on, off, out);
    if (n.k() < 2 || functions >= NODE_LIMIT) return;
    xor_forms(n, chars, out);
    const std::vector<Split> splits = splits_of(n, on, off, chars);
    // The most promising first, so that a good form found early makes the
    // bounds prune the rest: a split with a constant part (an OR or an AND
    // with a literal), the common literals written once, then the other
    // splits.
    std::size_t next = 0;
    for (; next < splits.size() && splits[next].has_constant_part(); ++next) {
        split_forms(splits[next], chars, out);
    }
    factor_forms(n, on, off, chars, out);
    for (; next < splits.size(); ++next) split_forms(splits[next], chars, out);
}

const MemoEntry& FormSearch::remember(std::vector<Word> key, unsigned chars, FormCandidates& out,
                                      const Cover* on, const Cover* off) {
    // A function met again with more room is searched again, under its id.
    MemoEntry* entry = memo_.find(key);
    if (entry == nullptr) entry = &memo_.add(std::move(key));
    entry->chars = chars;
    entry->candidates = out.take();
    // Only a function that may be split is searched again; a large cover
    // (noise's) is not kept.
    const bool splittable = on != nullptr && std::min(on->size(), off->size()) * PRODUCT_CHARS <=
                                                 equation_text::LINE_CHARACTERS;
    if (!entry->covered && splittable) {
        entry->covered = true;
        entry->on = *on;
        entry->off = *off;
    }
    return *entry;
}

const MemoEntry& FormSearch::explore(const SubFunction& n, unsigned chars, const Cover* on,
                                     const Cover* off) {
    std::vector<Word> key(n.table);
    key.push_back(input_mask(n));
    Cover own_on, own_off;
    if (const MemoEntry* found = memo_.find(key)) {
        if (found->chars >= chars) return *found;
        if (found->covered && on == nullptr) {
            own_on = found->on;
            own_off = found->off;
            on = &own_on;
            off = &own_off;
        }
    }
    FormCandidates out(chars);
    bool value;
    if (constant_table(n.table, n.k(), value)) {
        offer(out, equation_text::sum_shape(value ? Cover{Cube{0, 0}} : Cover{}),
              [&] { return forms.constant(value); });
    } else {
        if (on == nullptr) {
            own_on = cover_of(n.table, n);
            own_off = cover_of(complement_table(n.table, n.k()), n);
            on = &own_on;
            off = &own_off;
            ++functions;
        }
        cover_forms(n, *on, *off, chars, out);
    }
    return remember(std::move(key), chars, out, on, off);
}

unsigned head_chars(unsigned output) { return output < 10 ? 3 : 4; }  // "O3=", "O12="

}  // namespace

// ---- The public calls -----------------------------------------------------------------------

TruthTable output_table(const std::uint8_t* image, unsigned inputs, unsigned word_bytes,
                        unsigned output) {
    TruthTable t(bits::table_words(inputs), 0);
    const std::uint32_t count = std::uint32_t{1} << inputs;
    const unsigned byte = output / 8, bit = output % 8;
    for (std::uint32_t a = 0; a < count; ++a) {
        if ((image[a * word_bytes + byte] >> bit & 1u) != 0) t[a / 64] |= Word{1} << (a % 64);
    }
    return t;
}

Facts facts_of(const TruthTable& table, unsigned inputs) {
    Facts f{false, false, 0, false, 0, true};
    f.constant = constant_table(table, inputs, f.value);
    for (unsigned i = 0; i < inputs; ++i) {
        if (depends(table, inputs, i)) f.support |= std::uint32_t{1} << i;
    }
    if (f.support == 0 || (f.support & (f.support - 1)) != 0) return f;
    f.input = bits::lowest_bit(f.support);
    f.literal = true;
    // Where the input is 1 at combination 1 << input, the output is too.
    const std::uint32_t a = std::uint32_t{1} << f.input;
    f.positive = (table[a / 64] >> (a % 64) & 1u) != 0;
    return f;
}

TruthTable cover_table(const Cover& cover, unsigned inputs) {
    TruthTable t(bits::table_words(inputs), 0);
    const std::size_t top = t.size() - 1;
    for (Cube c : cover) {
        Word low = valid_bits(inputs);
        for (unsigned i = 0; i < WORD_INPUTS && i < inputs; ++i) {
            if ((c.used >> i & 1u) == 0) continue;
            low &= (c.positive >> i & 1u) != 0 ? VARIABLE_MASK[i] : ~VARIABLE_MASK[i];
        }
        // The words the product touches: its high literals fixed, every
        // subset of the other high inputs.
        const std::size_t base = (c.positive >> WORD_INPUTS) & top;
        const std::size_t free = ~static_cast<std::size_t>(c.used >> WORD_INPUTS) & top;
        std::size_t sub = 0;
        do {
            t[base | sub] |= low;
            sub = (sub - free) & free;
        } while (sub != 0);
    }
    return t;
}

Text flat_line(const FoundEquation& found, unsigned output) {
    const Form& f = found.forms[found.form];
    return equation_text::flat_sum(output, f.products, f.kind == FormKind::NOT_SUM);
}

FoundEquation search_equation(const TruthTable& table, unsigned inputs, unsigned output,
                              const std::uint64_t* dont_care) {
    FoundEquation d;
    SubFunction root{table, {}};
    for (unsigned i = 0; i < inputs; ++i) root.inputs.push_back(static_cast<std::uint8_t>(i));
    // The minimiser's covers of the output and of its complement.
    const minimize::Cover on_cover =
        minimize::minimal_cover(minimize::TableView{table.data(), inputs}, dont_care);
    const minimize::Cover off_cover = minimize::minimal_cover(
        minimize::TableView{complement_table(table, inputs).data(), inputs}, dont_care);
    normalise(root);

    const unsigned chars = equation_text::LINE_CHARACTERS - head_chars(output);
    FormSearch search;
    const std::vector<FormCandidate> found =
        search.explore(root, chars, &on_cover, &off_cover).candidates;
    auto best = std::min_element(
        found.begin(), found.end(),
        [](const FormCandidate& a, const FormCandidate& b) { return before(a.shape, b.shape); });
    if (best != found.end()) {
        d.forms = std::move(search.forms);
        d.form = best->form;
        d.fits = true;
        d.line = equation_text::fitting_line(output, d.forms, d.form);
        d.tokens = best->shape.bare.tokens;
        d.needed_chars = head_chars(output) + best->shape.bare.chars;
        return d;
    }
    // Nothing fits: the better of the two sums, flat, for another device.
    Shape on = equation_text::sum_shape(on_cover);
    Shape off = equation_text::not_sum_shape(off_cover, NotStyle::GROUP);
    bool negated = before(off, on);
    d.form = negated ? d.forms.not_sum(off_cover, NotStyle::GROUP) : d.forms.sum(on_cover);
    d.fits = false;
    d.tokens = (negated ? off : on).bare.tokens;
    Shape nand = equation_text::not_sum_shape(off_cover, NotStyle::NAND);
    d.needed_chars =
        head_chars(output) + std::min({on.bare.chars, off.bare.chars, nand.bare.chars});
    return d;
}

}  // namespace equation_search
