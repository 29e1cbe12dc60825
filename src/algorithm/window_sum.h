// Sliding-window sums over a row-major map, clipped to the map.
//
// The square window of the given radius around every pixel is summed with running
// column sums (one row in, one row out) and a running sum along the row, so each
// pixel costs constant time whatever the radius. The callback receives the window
// sum and the number of map pixels inside the clipped window.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vexa::algorithm {

template <typename T, typename Emit>
void ForEachWindowSum(int width, int height, const T* source, int radius, Emit&& emit) {
  if (width <= 0 || height <= 0) return;
  std::vector<int32_t> columns(static_cast<size_t>(width), 0);
  auto add_row = [&](int y, int sign) {
    const T* row = source + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) columns[x] += sign * static_cast<int32_t>(row[x]);
  };
  for (int y = 0; y < std::min(radius, height); ++y) add_row(y, +1);
  for (int y = 0; y < height; ++y) {
    if (y + radius < height) add_row(y + radius, +1);
    if (y - radius - 1 >= 0) add_row(y - radius - 1, -1);
    const int rows = std::min(height - 1, y + radius) - std::max(0, y - radius) + 1;
    int32_t sum = 0;
    for (int x = 0; x < std::min(radius, width); ++x) sum += columns[x];
    for (int x = 0; x < width; ++x) {
      if (x + radius < width) sum += columns[x + radius];
      if (x - radius - 1 >= 0) sum -= columns[x - radius - 1];
      const int cols = std::min(width - 1, x + radius) - std::max(0, x - radius) + 1;
      emit(x, y, sum, rows * cols);
    }
  }
}

}  // namespace vexa::algorithm
