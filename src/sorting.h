// Sorting: the one stable sort by an unsigned key that the minimiser and
// decompiling use everywhere they sort, rather than one std::stable_sort
// made for each place's comparison, which keeps the browser's module small.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace sorting {

// The positions of keys in the order std::stable_sort would give them: the
// smallest key's first, equal keys in their order.
std::vector<std::uint32_t> stable_positions(const std::vector<unsigned>& keys);

// Sorts items as std::stable_sort sorts them by key(item), an unsigned.
template <class T, class Key>
void stable_sort_by_key(std::vector<T>& items, Key key) {
    std::vector<unsigned> keys;
    keys.reserve(items.size());
    for (const T& item : items) keys.push_back(key(item));
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::uint32_t at : stable_positions(keys)) sorted.push_back(std::move(items[at]));
    items.swap(sorted);
}

}  // namespace sorting
