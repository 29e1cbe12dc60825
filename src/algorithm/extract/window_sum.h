// Sliding-window sums over a row-major map, clipped to the map.
//
// The square window of the given radius around every pixel is summed with running
// column sums (one row in, one row out) and, along each row, a prefix sum of those, so
// each pixel costs constant time whatever the radius and the inner loop carries no
// dependency from one pixel to the next. The callback receives the window
// sum and the number of map pixels inside the clipped window.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vexa::algorithm {

template <typename T, typename Emit>
void ForEachWindowSum(int width, int height, const T* source, int radius, Emit&& emit) {
  if (width <= 0 || height <= 0) return;
  std::vector<std::int32_t> columns(static_cast<size_t>(width), 0);
  std::vector<std::int32_t> prefix(static_cast<size_t>(width) + 1, 0);  // prefix sums of the columns
  auto add_row = [&](int y, int sign) {
    const T* row = source + static_cast<size_t>(y) * width;
    std::int32_t* c = columns.data();
    if (sign > 0)
      for (int x = 0; x < width; ++x) c[x] += static_cast<std::int32_t>(row[x]);
    else
      for (int x = 0; x < width; ++x) c[x] -= static_cast<std::int32_t>(row[x]);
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
    std::int32_t running = 0;
    for (int x = 0; x < width; ++x) prefix[x + 1] = running += columns[x];
    const std::int32_t* p = prefix.data();
    auto clipped = [&](int x) {
      const int lo = std::max(0, x - radius), hi = std::min(width - 1, x + radius);
      emit(x, y, p[hi + 1] - p[lo], rows * (hi - lo + 1));
    };
    for (int x = 0; x < leftEnd; ++x) clipped(x);
    const std::int32_t fullCount = rows * (2 * radius + 1);
    for (int x = leftEnd; x < rightStart; ++x) emit(x, y, p[x + radius + 1] - p[x - radius], fullCount);
    for (int x = rightStart; x < width; ++x) clipped(x);
  }
}

// Row-at-a-time form of the same sums: calls emitRow(y, sums, rows) once per row, with
// sums[x] the sum of the clipped window around (x, y) and rows the number of map rows
// inside it. The whole row is at hand, so the caller's per-pixel loop can run over
// plain arrays. Sums are kept in `Sum`, which must hold the sum of a whole window
// (std::uint16_t for bytes with (2 radius + 1)^2 x the largest value below 2^16, which
// doubles the pixels per vector operation).
template <typename Sum = std::int32_t, typename T, typename EmitRow>
void ForEachWindowRow(int width, int height, const T* source, int radius, EmitRow&& emitRow) {
  if (width <= 0 || height <= 0) return;
  std::vector<Sum> columns(static_cast<size_t>(width), 0);
  std::vector<Sum> prefix(static_cast<size_t>(width) + 1, 0);
  std::vector<Sum> sums(static_cast<size_t>(width), 0);
  auto add_row = [&](int y) {
    const T* row = source + static_cast<size_t>(y) * width;
    Sum* c = columns.data();
    for (int x = 0; x < width; ++x) c[x] = static_cast<Sum>(c[x] + row[x]);
  };
  auto remove_row = [&](int y) {
    const T* row = source + static_cast<size_t>(y) * width;
    Sum* c = columns.data();
    for (int x = 0; x < width; ++x) c[x] = static_cast<Sum>(c[x] - row[x]);
  };
  for (int y = 0; y < std::min(radius, height); ++y) add_row(y);
  const int leftEnd = std::min(radius, width);
  const int rightStart = std::max(leftEnd, width - radius);
  // Small windows are summed straight across the row, a shifted copy of the column
  // sums at a time (vectorised); larger ones through a prefix sum of the column sums.
  // An unsigned Sum may wrap inside the prefix sum: the differences are still exact.
  constexpr int kDirectRadius = 5;
  for (int y = 0; y < height; ++y) {
    if (y + radius < height) add_row(y + radius);
    if (y - radius - 1 >= 0) remove_row(y - radius - 1);
    const int rows = std::min(height - 1, y + radius) - std::max(0, y - radius) + 1;
    const Sum* c = columns.data();
    Sum* out = sums.data();
    if (radius <= kDirectRadius) {
      for (int x = 0; x < leftEnd; ++x) {
        Sum sum = 0;
        for (int i = 0; i <= std::min(width - 1, x + radius); ++i) sum = static_cast<Sum>(sum + c[i]);
        out[x] = sum;
      }
      for (int x = leftEnd; x < rightStart; ++x) out[x] = c[x - radius];
      for (int j = 1 - radius; j <= radius; ++j)
        for (int x = leftEnd; x < rightStart; ++x) out[x] = static_cast<Sum>(out[x] + c[x + j]);
      for (int x = rightStart; x < width; ++x) {
        Sum sum = 0;
        for (int i = std::max(0, x - radius); i < width; ++i) sum = static_cast<Sum>(sum + c[i]);
        out[x] = sum;
      }
    } else {
      Sum running = 0;
      Sum* p = prefix.data();
      for (int x = 0; x < width; ++x) p[x + 1] = running = static_cast<Sum>(running + c[x]);
      for (int x = 0; x < leftEnd; ++x) out[x] = p[std::min(width - 1, x + radius) + 1];
      for (int x = leftEnd; x < rightStart; ++x) out[x] = static_cast<Sum>(p[x + radius + 1] - p[x - radius]);
      for (int x = rightStart; x < width; ++x) out[x] = static_cast<Sum>(p[width] - p[std::max(0, x - radius)]);
    }
    emitRow(y, static_cast<const Sum*>(out), rows);
  }
}

// Number of map columns inside the clipped window around column x.
inline std::int32_t WindowColumns(int x, int width, int radius) {
  return std::min(width - 1, x + radius) - std::max(0, x - radius) + 1;
}

// sum / count truncated toward zero through one single-precision division: the
// correctly rounded quotient of two integers whose magnitudes add up to less than 2^24
// never reaches the next integer, so the truncation is the integer quotient. Written
// as a plain expression so that loops over rows of pixels vectorise.
inline std::int32_t FloatQuotient(std::int32_t sum, std::int32_t count) {
  return static_cast<std::int32_t>(static_cast<float>(sum) / static_cast<float>(count));
}

// a where `pick` holds, else b, in arithmetic rather than a branch: pixel loops that
// divide in floating point stay free of control flow, so the compiler vectorises them.
inline std::int32_t Choose(bool pick, std::int32_t a, std::int32_t b) {
  return b ^ ((a ^ b) & -static_cast<std::int32_t>(pick));
}

// floor(sum / count) for sum >= 0 and 1 <= count <= maxCount, by a multiplication with
// the rounded-up reciprocal: exact whenever sum x count stays below 2^32.
class ExactDivider {
 public:
  explicit ExactDivider(std::int32_t maxCount) : reciprocal_(static_cast<size_t>(maxCount) + 1, 0) {
    for (std::int32_t c = 1; c <= maxCount; ++c)
      reciprocal_[c] = ((std::uint64_t{1} << 32) + static_cast<std::uint64_t>(c) - 1) / static_cast<std::uint64_t>(c);
  }
  std::int32_t operator()(std::int32_t sum, std::int32_t count) const {
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(sum) * reciprocal_[count]) >> 32);
  }
  // numerator / count truncated toward zero, under the same bound on |numerator|.
  std::int32_t Truncated(std::int32_t numerator, std::int32_t count) const {
    const std::int32_t sign = numerator < 0 ? -1 : 0;  // branch-free: the sign is unpredictable
    const std::int32_t q = (*this)((numerator ^ sign) - sign, count);
    return (q ^ sign) - sign;
  }

 private:
  std::vector<std::uint64_t> reciprocal_;
};

}  // namespace vexa::algorithm
