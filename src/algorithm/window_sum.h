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
    int32_t* c = columns.data();
    if (sign > 0)
      for (int x = 0; x < width; ++x) c[x] += static_cast<int32_t>(row[x]);
    else
      for (int x = 0; x < width; ++x) c[x] -= static_cast<int32_t>(row[x]);
  };
  for (int y = 0; y < std::min(radius, height); ++y) add_row(y, +1);
  // Columns where the window is clipped on the left (x < radius) or the right
  // (x + radius >= width); in between it holds 2 radius + 1 columns.
  const int leftEnd = std::min(radius, width);
  const int rightStart = std::max(leftEnd, width - radius);
  for (int y = 0; y < height; ++y) {
    if (y + radius < height) add_row(y + radius, +1);
    if (y - radius - 1 >= 0) add_row(y - radius - 1, -1);
    const int rows = std::min(height - 1, y + radius) - std::max(0, y - radius) + 1;
    const int32_t* c = columns.data();
    int32_t sum = 0;
    for (int x = 0; x < leftEnd; ++x) sum += c[x];
    auto step = [&](int x) {
      if (x + radius < width) sum += c[x + radius];
      if (x - radius - 1 >= 0) sum -= c[x - radius - 1];
    };
    auto cols_at = [&](int x) { return std::min(width - 1, x + radius) - std::max(0, x - radius) + 1; };
    int x = 0;
    for (; x < leftEnd; ++x) {
      step(x);
      emit(x, y, sum, rows * cols_at(x));
    }
    const int fullCount = rows * (2 * radius + 1);
    for (; x < rightStart; ++x) {
      sum += c[x + radius];
      if (x - radius - 1 >= 0) sum -= c[x - radius - 1];
      emit(x, y, sum, fullCount);
    }
    for (; x < width; ++x) {
      step(x);
      emit(x, y, sum, rows * cols_at(x));
    }
  }
}

// floor(sum / count) for sum >= 0 and 1 <= count <= maxCount, by a multiplication with
// the rounded-up reciprocal: exact whenever sum x count stays below 2^32.
class ExactDivider {
 public:
  explicit ExactDivider(int32_t maxCount) : reciprocal_(static_cast<size_t>(maxCount) + 1, 0) {
    for (int32_t c = 1; c <= maxCount; ++c)
      reciprocal_[c] = ((uint64_t{1} << 32) + static_cast<uint64_t>(c) - 1) / static_cast<uint64_t>(c);
  }
  int32_t operator()(int32_t sum, int32_t count) const {
    return static_cast<int32_t>((static_cast<uint64_t>(sum) * reciprocal_[count]) >> 32);
  }
  // The reciprocal used for count (>= 2, so that it fits 32 bits).
  uint32_t Reciprocal(int32_t count) const { return static_cast<uint32_t>(reciprocal_[count]); }
  // numerator / count truncated toward zero, under the same bound on |numerator|.
  int32_t Truncated(int32_t numerator, int32_t count) const {
    const int32_t sign = numerator < 0 ? -1 : 0;  // branch-free: the sign is unpredictable
    const int32_t q = (*this)((numerator ^ sign) - sign, count);
    return (q ^ sign) - sign;
  }

 private:
  std::vector<uint64_t> reciprocal_;
};

}  // namespace vexa::algorithm
