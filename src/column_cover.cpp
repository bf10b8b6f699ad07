// Column cover: a bounded branch and bound over up to 64 columns.
#include "column_cover.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "sorting.h"

namespace column_cover {
namespace {

using bits::lowest_bit;
using bits::popcount;

// A set of columns and its cost.
struct Priced {
    Word columns;
    unsigned count;
    unsigned weight;
};

bool better(const Priced& a, const Priced& b) {
    return a.count < b.count || (a.count == b.count && a.weight < b.weight);
}

// Branch and bound on an explicit stack: the row with the fewest columns
// left is branched on, each branch taking one of them and leaving out those
// of the branches before it; rows no two of which share a column bound the
// number of columns still needed.
class Search {
public:
    Search(std::vector<Word> rows, std::vector<unsigned> weights, unsigned node_limit);
    Choice solve();

private:
    struct Node {
        Word chosen;
        Word excluded;
        unsigned count;
        unsigned weight;
    };
    Priced greedy() const;
    unsigned weight_of(Word columns) const;
    unsigned rows_met(unsigned column, Word chosen) const;
    void visit(const Node& n);
    void branch(const Node& n, Word columns);

    std::vector<Word> rows_;
    std::vector<unsigned> weights_;
    unsigned node_limit_;
    unsigned lightest_ = 0;
    Priced best_{};
    std::vector<Node> stack_;
};

Search::Search(std::vector<Word> rows, std::vector<unsigned> weights, unsigned node_limit)
    : rows_(std::move(rows)), weights_(std::move(weights)), node_limit_(node_limit) {
    // Short rows first: they raise the bound and are the ones branched on.
    sorting::stable_sort_by_key(rows_, [](Word row) { return popcount(row); });
    lightest_ = *std::min_element(weights_.begin(), weights_.end());
}

unsigned Search::weight_of(Word columns) const {
    unsigned n = 0;
    for (; columns != 0; columns &= columns - 1) n += weights_[lowest_bit(columns)];
    return n;
}

// How many of the rows that chosen does not meet the column meets.
unsigned Search::rows_met(unsigned column, Word chosen) const {
    unsigned n = 0;
    for (Word row : rows_) n += (row & chosen) == 0 && (row >> column & 1u) != 0;
    return n;
}

// Columns taken one at a time, each meeting the most rows still unmet; then
// those the others make needless are left out again.
Priced Search::greedy() const {
    const unsigned columns = static_cast<unsigned>(weights_.size());
    Word chosen = 0;
    for (;;) {
        unsigned best = 0, best_met = 0;
        for (unsigned k = 0; k < columns; ++k) {
            unsigned met = rows_met(k, chosen);
            if (met > best_met || (met == best_met && met > 0 && weights_[k] < weights_[best])) {
                best = k;
                best_met = met;
            }
        }
        if (best_met == 0) break;
        chosen |= Word{1} << best;
    }
    for (unsigned k = 0; k < columns; ++k) {
        const Word fewer = chosen & ~(Word{1} << k);
        if (fewer == chosen) continue;
        if (std::all_of(rows_.begin(), rows_.end(), [&](Word r) { return (r & fewer) != 0; }))
            chosen = fewer;
    }
    return Priced{chosen, popcount(chosen), weight_of(chosen)};
}

// A node off the stack: bounded, then branched on when it may still lead to
// a better choice; a node meeting every row is the best so far then.
void Search::visit(const Node& n) {
    Word branch_on = 0, independent = 0;
    unsigned fewest = 65, bound = 0;
    for (Word row : rows_) {
        if ((row & n.chosen) != 0) continue;
        const Word open = row & ~n.excluded;
        if (open == 0) return;  // a row no column can meet any more
        const unsigned k = popcount(open);
        if (k < fewest) {
            fewest = k;
            branch_on = open;
        }
        if ((open & independent) == 0) {
            independent |= open;
            ++bound;
        }
    }
    const Priced least{n.chosen, n.count + bound, n.weight + bound * lightest_};
    if (!better(least, best_)) return;
    if (bound == 0) {
        best_ = least;
        return;
    }
    branch(n, branch_on);
}

// Pushes a branch for each of the columns, the one meeting the most unmet
// rows to be taken off first.
void Search::branch(const Node& n, Word columns) {
    // (~rows met, column): the most rows met first, the lower column first
    // among equals.
    std::vector<std::pair<unsigned, unsigned>> order;
    for (Word rest = columns; rest != 0; rest &= rest - 1) {
        const unsigned k = lowest_bit(rest);
        order.emplace_back(~rows_met(k, n.chosen), k);
    }
    std::sort(order.begin(), order.end());
    Word excluded = n.excluded;
    const std::size_t base = stack_.size();
    for (const auto& o : order) {
        const Word bit = Word{1} << o.second;
        stack_.push_back(
            Node{n.chosen | bit, excluded, n.count + 1, n.weight + weights_[o.second]});
        excluded |= bit;
    }
    std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(base), stack_.end());
}

Choice Search::solve() {
    best_ = greedy();
    stack_.assign(1, Node{0, 0, 0, 0});
    for (unsigned nodes = 0; !stack_.empty() && nodes < node_limit_; ++nodes) {
        const Node n = stack_.back();
        stack_.pop_back();
        visit(n);
    }
    return Choice{best_.columns, stack_.empty()};
}

}  // namespace

Choice cheapest_columns(std::vector<Word> rows, std::vector<unsigned> weights,
                        unsigned node_limit) {
    return Search(std::move(rows), std::move(weights), node_limit).solve();
}

}  // namespace column_cover
