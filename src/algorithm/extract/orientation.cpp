/*
 * Estimates ridge orientation for pixels and for blocks. Codes 0..119 cover a half turn, so 119
 * and 0 are neighbours, and averages are therefore taken over vectors of the doubled angle. The
 * pixel step replaces its input image with reliabilities, which the marking step can threshold to
 * flag orientations. The block step averages the pixel codes around each inner block, and
 * smoothing then averages each block with its neighbours. Flag and code share one byte; marking
 * and smoothing add the flag but never clear it.
 */
#include "algorithm/extract/orientation.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/extract/extraction_geometry.h"
#include "algorithm/extract/orientation_sums.h"
#include "algorithm/extract/window_sum.h"

namespace vexa::algorithm {
namespace {

constexpr int kOrientationRadius = 6;  // 13 x 13 window of the difference sums
constexpr int kReliableBelow = 205;
constexpr int kCodesPerHalfTurn = 120;

// Angle of the vector (c, s) as a doubled code 0..239, from the orientation atan table.
std::int32_t DoubledAngle(std::int32_t c, std::int32_t s) {
  // The indices are magnitudes, which callers first scale below 128; the signs then pick the
  // quadrant. An entry of 30 with both parts negative gives 120 - 30 = 90, then 240 - 90 = 150. An
  // entry of 0 with only s negative gives 240, which callers fold to 0.
  const auto& atan = Tables().OrientationAtanTable;
  std::int32_t t = atan[std::abs(s)][std::abs(c)];
  if (c < 0) t = 120 - t;
  if (s < 0) t = 240 - t;
  return t;
}

}  // namespace

// The orientation buffer is read as well as written: a flag already set in it survives, so it must
// hold defined bytes on entry.
void ComputePixelOrientation(std::int32_t width, std::int32_t height, std::uint8_t* image, std::uint8_t* orientation,
                             const std::uint8_t* mask) {
  const size_t area = MapArea(width, height);
  if (area == 0) return;
  // The measures come from the image as it was: the output overwrites it row by row.
  const std::vector<std::uint8_t> grey(image, image + area);
  const size_t w = static_cast<size_t>(width);
  constexpr int r = kOrientationRadius;

  // The four difference measures of each row are computed once into a ring of the
  // 2r + 2 rows the window moves over, and summed down the columns from there.
  constexpr int kRing = 2 * r + 2;
  std::vector<std::uint16_t> measures(static_cast<size_t>(kRing) * 4 * w, 0);
  // A measure is at most 2 x 255 = 510 and fits 16 bits, but a full window can reach 169 x 510 =
  // 86190, so the sums need 32.
  std::vector<std::int32_t> columns(4 * w, 0);
  auto measure_row = [&](int y, std::uint16_t* d) {
    // The ring slot may still hold an older row; clearing it gives the outer rows and columns,
    // which lack neighbours, a measure of 0.
    std::fill(d, d + 4 * w, 0);
    if (y < 1 || y + 1 >= height) return;  // only inner pixels contribute
    const std::uint8_t* g = grey.data() + static_cast<size_t>(y) * w;
    const std::uint8_t* up = g - w;
    const std::uint8_t* down = g + w;
    for (int x = 1; x + 1 < width; ++x) {
      const int v = g[x];
      d[x] = static_cast<std::uint16_t>(std::abs(v - g[x - 1]) + std::abs(v - g[x + 1]));
      d[w + x] = static_cast<std::uint16_t>(std::abs(v - up[x - 1]) + std::abs(v - down[x + 1]));
      d[2 * w + x] = static_cast<std::uint16_t>(std::abs(v - up[x]) + std::abs(v - down[x]));
      d[3 * w + x] = static_cast<std::uint16_t>(std::abs(v - up[x + 1]) + std::abs(v - down[x - 1]));
    }
    if (mask == nullptr) return;
    const std::uint8_t* m = mask + static_cast<size_t>(y) * w;  // background pixels do not contribute
    for (int k = 0; k < 4; ++k)
      for (size_t x = 0; x < w; ++x) d[k * w + x] = m[x] != 0 ? 0 : d[k * w + x];
  };
  auto add_row = [&](int y) {
    std::uint16_t* d = &measures[static_cast<size_t>(y % kRing) * 4 * w];
    measure_row(y, d);
    for (size_t i = 0; i < 4 * w; ++i) columns[i] += d[i];
  };
  auto remove_row = [&](int y) {
    const std::uint16_t* d = &measures[static_cast<size_t>(y % kRing) * 4 * w];
    for (size_t i = 0; i < 4 * w; ++i) columns[i] -= d[i];
  };

  // Window sums of one row, for each of the four measures: prefix sums of the column
  // sums, differenced over the clipped 2r + 1 columns.
  std::vector<std::int32_t> prefix(w + 1, 0), sums(4 * w, 0);
  std::vector<std::uint8_t> codes(w), reliabilities(w);
  const int leftEnd = std::min(r, width);
  // Keeps the three column ranges disjoint in narrow images: width 8 gives 0..5 on the left, an
  // empty middle and 6..7 on the right.
  const int rightStart = std::max(leftEnd, width - r);
  auto row_sums = [&](const std::int32_t* c, std::int32_t* out) {
    std::int32_t* pre = prefix.data();
    std::int32_t running = 0;
    for (int x = 0; x < width; ++x) pre[x + 1] = running += c[x];
    for (int x = 0; x < leftEnd; ++x) out[x] = pre[std::min(width - 1, x + r) + 1];
    for (int x = leftEnd; x < rightStart; ++x) out[x] = pre[x + r + 1] - pre[x - r];
    for (int x = rightStart; x < width; ++x) out[x] = pre[width] - pre[std::max(0, x - r)];
  };

  for (int y = 0; y < std::min(r, height); ++y) add_row(y);
  for (int y = 0; y < height; ++y) {
    // The new row enters before the old one leaves, and the two lie 13 rows apart. With 13 slots
    // they would share one, and the old values would be overwritten before they are subtracted;
    // hence 14.
    if (y + r < height) add_row(y + r);
    if (y - r - 1 >= 0) remove_row(y - r - 1);
    for (int k = 0; k < 4; ++k) row_sums(columns.data() + k * w, sums.data() + k * w);
    OrientationFromSumRow(width, sums.data(), sums.data() + w, sums.data() + 2 * w, sums.data() + 3 * w, codes.data(),
                          reliabilities.data());
    std::uint8_t* codeRow = orientation + static_cast<size_t>(y) * w;
    const std::uint8_t* maskRow = mask != nullptr ? mask + static_cast<size_t>(y) * w : nullptr;
    for (size_t x = 0; x < w; ++x) {
      const bool marked = (codeRow[x] & kUnreliableBit) != 0 || (maskRow != nullptr && maskRow[x] != 0);
      codeRow[x] = static_cast<std::uint8_t>(codes[x] | (marked ? kUnreliableBit : 0));
    }
    std::copy(reliabilities.begin(), reliabilities.end(), image + static_cast<size_t>(y) * w);
  }
}

void MarkUnreliableOrientation(const std::uint8_t* reliability, std::int32_t width, std::int32_t height,
                               std::uint8_t* orientation, std::int32_t radius) {
  const size_t area = MapArea(width, height);
  if (area == 0) return;
  std::vector<std::uint8_t> reliable(area);
  for (size_t i = 0; i < area; ++i) reliable[i] = reliability[i] < kReliableBelow ? 1 : 0;
  const std::int32_t side = 2 * radius + 1;
  // Half of the full window, rounded down, is not enough: radius 2 gives 25 pixels and a bound of
  // 12, so 12 reliable ones still flag the pixel and 13 do not.
  const std::int32_t needed = side * side / 2;
  auto mark = [&](int y, const auto* counts, std::int32_t) {
    std::uint8_t* row = orientation + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x)
      row[x] = static_cast<std::uint8_t>(row[x] | (counts[x] <= needed ? kUnreliableBit : 0));
  };
  // Radius 127 is the largest that uses 16-bit counters: 255 x 255 = 65025 fits, 257 x 257 = 66049
  // does not.
  if (std::int64_t{side} * side <= 0xFFFF)
    ForEachWindowRow<std::uint16_t>(width, height, reliable.data(), radius, mark);  // counts fit 16 bits
  else
    ForEachWindowRow<std::int32_t>(width, height, reliable.data(), radius, mark);
}

void OrientationToVectors(std::int32_t count, std::int32_t* cosOut, std::int32_t* sinOut, const std::uint8_t* codes) {
  const auto& t = Tables();
  for (std::int32_t i = 0; i < count; ++i) {
    // Drops the top bit, so a code with that bit set still yields its vector; 120..127 give the
    // zero vector, which smoothing skips.
    const int c = codes[i] & 0x7F;
    if (c >= kCodesPerHalfTurn) {
      cosOut[i] = sinOut[i] = 0;
    } else {
      cosOut[i] = t.CosTable240[2 * c];
      sinOut[i] = t.SinTable240[2 * c];
    }
  }
}

void ComputeBlockOrientation(std::int32_t halfWidth, std::int32_t halfHeight, std::int32_t blockColumns,
                             std::int32_t blockRows, const std::uint8_t* orientation, std::uint8_t* blockDirections) {
  const auto& t = Tables();
  std::fill(blockDirections, blockDirections + MapArea(blockColumns, blockRows), kNoBlockValue);
  for (int by = 1; by + 1 < blockRows; ++by)
    for (int bx = 1; bx + 1 < blockColumns; ++bx) {
      // A block covers four half-resolution samples a side and the window adds two at either end,
      // so block 1 reads samples 2..9.
      const int y0 = std::max(0, 4 * by - 2), y1 = std::min(halfHeight - 1, 4 * by + 5);
      const int x0 = std::max(0, 4 * bx - 2), x1 = std::min(halfWidth - 1, 4 * bx + 5);
      std::int32_t n = 0, bad = 0, sc = 0, ss = 0;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          ++n;
          const std::uint8_t v = orientation[static_cast<size_t>(y) * halfWidth + x];
          // Values from 120 up count as bad and stay out of the sums. Of 64 samples, 33 bad ones
          // flag the block, which still gets the direction of the others.
          if (v >= kCodesPerHalfTurn) {
            ++bad;
            continue;
          }
          sc += t.CosTable120[v];
          ss += t.SinTable120[v];
        }
      std::uint8_t& out = blockDirections[static_cast<size_t>(by) * blockColumns + bx];
      if (n == 0) continue;  // keeps 128
      std::int32_t code = 0;
      if (sc != 0 || ss != 0) {
        std::int32_t c = sc, s = ss;
        if (std::abs(c) >= 128 || std::abs(s) >= 128) {
          // One divisor for both parts keeps the angle, and the larger part sets it: (1000, 300)
          // gives d = 8 and becomes (125, 37).
          const std::int32_t d = std::max(std::abs(c) / 128 + 1, std::abs(s) / 128 + 1);
          c /= d;
          s /= d;
        }
        code = DoubledAngle(c, s) / 2;
        if (code == kCodesPerHalfTurn) code = 0;
      }
      out = static_cast<std::uint8_t>(code | (bad > n / 2 ? kUnreliableBit : 0));
    }
}

void SmoothBlockDirections(std::uint8_t* blockDirections, std::int32_t columns, std::int32_t rows) {
  const size_t area = MapArea(columns, rows);
  if (area == 0) return;
  std::vector<std::int32_t> vc(area), vs(area);
  // All vectors are taken before any block changes, so a mean never includes a neighbour's
  // smoothed value.
  OrientationToVectors(static_cast<std::int32_t>(area), vc.data(), vs.data(), blockDirections);
  for (int by = 0; by < rows; ++by)
    for (int bx = 0; bx < columns; ++bx) {
      std::uint8_t& block = blockDirections[static_cast<size_t>(by) * columns + bx];
      if ((block & 0x7F) >= kCodesPerHalfTurn) continue;
      std::int32_t n = 0, sc = 0, ss = 0;
      for (int y = std::max(0, by - 1); y <= std::min(rows - 1, by + 1); ++y)
        for (int x = std::max(0, bx - 1); x <= std::min(columns - 1, bx + 1); ++x) {
          const size_t at = static_cast<size_t>(y) * columns + x;
          if (vc[at] == 0 && vs[at] == 0) continue;
          sc += vc[at];
          ss += vs[at];
          ++n;
        }
      if (n == 0) {
        block |= kUnreliableBit;
        continue;
      }
      std::int32_t mc = sc / n, ms = ss / n;
      // Directions at right angles cancel as doubled vectors; the block then keeps its code but is
      // flagged.
      if (mc == 0 && ms == 0) {
        block |= kUnreliableBit;
        continue;
      }
      // Halving both parts together roughly keeps the angle while bringing them into the table's
      // range: -300 becomes -150, then -75.
      while (std::abs(mc) >= 128 || std::abs(ms) >= 128) {
        mc = std::abs(mc) / 2 * (mc < 0 ? -1 : 1);
        ms = std::abs(ms) / 2 * (ms < 0 ? -1 : 1);
      }
      std::int32_t t = DoubledAngle(mc, ms);
      if (t == 240) t = 0;
      block = static_cast<std::uint8_t>((t / 2) | (block & kUnreliableBit));
    }
}

}  // namespace vexa::algorithm
