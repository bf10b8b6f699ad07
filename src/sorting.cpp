// Sorting: the stable order of keys.
#include "sorting.h"

#include <algorithm>

namespace sorting {

std::vector<std::uint32_t> stable_positions(const std::vector<unsigned>& keys) {
    // Each key with its position: the positions break the ties.
    std::vector<std::pair<unsigned, std::uint32_t>> keyed(keys.size());
    for (std::uint32_t at = 0; at < keys.size(); ++at) keyed[at] = {keys[at], at};
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> order(keyed.size());
    for (std::size_t k = 0; k < keyed.size(); ++k) order[k] = keyed[k].second;
    return order;
}

}  // namespace sorting
