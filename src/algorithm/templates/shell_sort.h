// The Shell sort that the template forms share: gaps n/2, n/4, ..., 1 (integer
// halving); for each gap g and each i from g on, the entry walks down in steps of g
// while it and the one g before it are out of order. Only a strict out-of-order test
// exchanges, so ties keep the order this procedure leaves (which stored templates and
// peers rely on: the form is not a stable sort).
#pragma once

#include <cstddef>
#include <utility>

namespace vexa::algorithm {

// outOfOrder(a, b) is true when a, standing g places before b, must move behind it.
template <typename T, typename OutOfOrder>
void ShellSort(T* items, std::size_t n, OutOfOrder outOfOrder) {
  for (std::size_t gap = n / 2; gap > 0; gap /= 2)
    for (std::size_t i = gap; i < n; ++i)
      for (std::size_t j = i; j >= gap && outOfOrder(items[j - gap], items[j]); j -= gap)
        std::swap(items[j - gap], items[j]);
}

}  // namespace vexa::algorithm
