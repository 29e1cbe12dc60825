/*
 * Estimates local line direction from grey-value differences and condenses it into a smoothed
 * direction per block. Directions are codes 0..119 in steps of 1.5 degrees over a half turn, with
 * a separate bit marking unreliable ones. ComputePixelOrientation turns its image buffer into a
 * reliability map, the form of input MarkUnreliableOrientation thresholds to flag codes.
 * ComputeBlockOrientation then pools pixel codes into blocks, and SmoothBlockDirections averages
 * neighbouring blocks. Averages are taken on vectors of the doubled angle, so codes 1 and 119 meet
 * near 0 instead of at 60.
 */
#include "algorithm/orientation.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "algorithm/extraction_geometry.h"
#include "algorithm/tables.h"
#include "algorithm/window_sum.h"

namespace vexa::algorithm {
namespace {

constexpr int kOrientationRadius = 6;          // 13 x 13 window of the difference sums
constexpr int kDiagonalScale = 85;             // diagonal sums scaled by 85 / 100
constexpr int32_t kMinimumStrength = 3718;     // weaker windows get no reliability
// Reliability runs downwards: low values mean a clear direction, so a pixel counts as reliable
// below this level.
constexpr int kReliableBelow = 205;
constexpr int kCodesPerHalfTurn = 120;

// n / d truncated toward zero, through double precision: for 32-bit operands the
// correctly rounded double quotient always truncates to the integer quotient, and the
// floating-point division pipelines better than the integer one.
int32_t TruncatedQuotient(int32_t n, int32_t d) {
  return static_cast<int32_t>(static_cast<double>(n) / static_cast<double>(d));
}

struct PixelResult {
  uint8_t code;
  uint8_t reliability;
};

// Orientation and reliability from the four difference sums of one window.
PixelResult OrientationFromSums(int32_t s0, int32_t s1, int32_t s2, int32_t s3) {
  s1 = s1 * kDiagonalScale / 100;
  s3 = s3 * kDiagonalScale / 100;
  const int32_t strongest = std::max(std::max(s0, s1), std::max(s2, s3));

  // The adjacent pair with the smallest sum, with the measures before and after it.
  int32_t p = s0, a = s1, b = s2, n = s3, base = 45;
  // The arguments are four measures in cyclic order, 45 degrees apart, and bb_base is the code
  // midway between the directions of aa and bb. The strict comparison lets the earlier pair win a
  // tie.
  auto consider = [&](int32_t pp, int32_t aa, int32_t bb, int32_t nn, int32_t bb_base) {
    if (aa + bb < a + b) p = pp, a = aa, b = bb, n = nn, base = bb_base;
  };
  consider(s1, s2, s3, s0, 75);
  consider(s2, s3, s0, s1, 105);
  consider(s3, s0, s1, s2, 15);

  PixelResult r{kNoOrientation, kUnreliableLevel};
  // Zero only when all four sums are equal, as in a flat window; such a window has no direction
  // and keeps the defaults. Otherwise d is negative.
  const int32_t d = p + a + b + n - 4 * strongest;
  if (d != 0) {
    // Shifts the code from the pair's midpoint towards the smaller measure. Because a + b is the
    // smallest adjacent pair, the offset stays within -15..15. With p = n = 10000, a = 8000, b =
    // 9000 and base 45, d is -3000, the offset 15 * 1000 / -3000 = -5 and the code 40.
    const int32_t offset = TruncatedQuotient(15 * (3 * (n - p) - a + b), d);
    uint8_t code = static_cast<uint8_t>(base + offset);
    // Base 105 with offset 15 gives 120, which is the same direction as 0.
    if (code == kCodesPerHalfTurn) code = 0;
    r.code = code;
    if (strongest <= kMinimumStrength) return r;  // too weak for a reliability
    // lo is the smaller measure of the pair and hi the one perpendicular to it.
    int32_t lo = a, hi = n;
    if (b < a) lo = b, hi = p;
    // Widens the contrast most when the direction lies midway between two measured ones, and not
    // at all at offset 15 or -15. In the example above, k = 2000 * 10 / 15 = 1333, so lo = 6667,
    // hi = 11333 and the reliability is 150.
    const int32_t k = (hi - lo) * (15 - std::abs(offset)) / 15;
    lo = k > lo ? 0 : lo - k;
    hi += k;
    r.reliability = hi == 0 ? kUnreliableLevel : static_cast<uint8_t>(std::clamp(TruncatedQuotient(lo * 255, hi), 0, 255));
  }
  if (strongest <= kMinimumStrength) r.reliability = kUnreliableLevel;
  return r;
}

// Angle of the vector (c, s) as a doubled code 0..239, from the orientation atan table.
int32_t DoubledAngle(int32_t c, int32_t s) {
  const auto& atan = Tables().OrientationAtanTable;
  // The table covers one quadrant and the signs unfold it: a table value of 30 with both c and s
  // negative becomes 90, then 150. Callers must first bring both magnitudes below 128, and must
  // fold a result of 240 to 0.
  int32_t t = atan[std::abs(s)][std::abs(c)];
  if (c < 0) t = 120 - t;
  if (s < 0) t = 240 - t;
  return t;
}

}  // namespace

void ComputePixelOrientation(int32_t width, int32_t height, uint8_t* image, uint8_t* orientation,
                             const uint8_t* mask) {
  const size_t area = MapArea(width, height);
  if (area == 0) return;
  // The measures come from the image as it was: the output overwrites it row by row.
  const std::vector<uint8_t> grey(image, image + area);
  const size_t w = static_cast<size_t>(width);
  constexpr int r = kOrientationRadius;

  // The four difference measures of each row are computed once into a ring of the
  // 2r + 2 rows the window moves over, and summed down the columns from there.
  constexpr int kRing = 2 * r + 2;
  std::vector<uint16_t> measures(static_cast<size_t>(kRing) * 4 * w, 0);
  std::vector<int32_t> columns(4 * w, 0);
  auto measure_row = [&](int y, uint16_t* d) {
    // Border rows and masked pixels stay zero, but the slot must still be cleared, since it holds
    // an older row that would otherwise be summed again.
    std::fill(d, d + 4 * w, 0);
    if (y < 1 || y + 1 >= height) return;  // only inner pixels contribute
    const uint8_t* g = grey.data() + static_cast<size_t>(y) * w;
    const uint8_t* up = g - w;
    const uint8_t* down = g + w;
    const uint8_t* m = mask != nullptr ? mask + static_cast<size_t>(y) * w : nullptr;
    for (int x = 1; x + 1 < width; ++x) {
      if (m != nullptr && m[x] != 0) continue;
      const int v = g[x];
      d[x] = static_cast<uint16_t>(std::abs(v - g[x - 1]) + std::abs(v - g[x + 1]));
      d[w + x] = static_cast<uint16_t>(std::abs(v - up[x - 1]) + std::abs(v - down[x + 1]));
      d[2 * w + x] = static_cast<uint16_t>(std::abs(v - up[x]) + std::abs(v - down[x]));
      d[3 * w + x] = static_cast<uint16_t>(std::abs(v - up[x + 1]) + std::abs(v - down[x - 1]));
    }
  };
  auto add_row = [&](int y, int32_t sign) {
    // Row y + 6 is added before row y - 7 is removed, so both need a slot at once. The 14th slot
    // keeps the incoming row from overwriting the one still to be subtracted.
    uint16_t* d = &measures[static_cast<size_t>(y % kRing) * 4 * w];
    if (sign > 0) {
      measure_row(y, d);
      for (size_t i = 0; i < 4 * w; ++i) columns[i] += d[i];
    } else {
      for (size_t i = 0; i < 4 * w; ++i) columns[i] -= d[i];
    }
  };
  // Preloads rows 0..5; the main loop adds row 6 at y = 0. The column sums below start the same
  // way.
  for (int y = 0; y < std::min(r, height); ++y) add_row(y, 1);
  for (int y = 0; y < height; ++y) {
    if (y + r < height) add_row(y + r, 1);
    if (y - r - 1 >= 0) add_row(y - r - 1, -1);
    int32_t sums[4] = {0, 0, 0, 0};
    for (int x = 0; x < std::min(r, width); ++x)
      for (int k = 0; k < 4; ++k) sums[k] += columns[k * w + x];
    for (int x = 0; x < width; ++x) {
      if (x + r < width)
        for (int k = 0; k < 4; ++k) sums[k] += columns[k * w + x + r];
      if (x - r - 1 >= 0)
        for (int k = 0; k < 4; ++k) sums[k] -= columns[k * w + x - r - 1];
      const size_t at = static_cast<size_t>(y) * w + x;
      const PixelResult result = OrientationFromSums(sums[0], sums[1], sums[2], sums[3]);
      // Read before the overwrite: an unreliable bit already set on entry survives, while the old
      // code is dropped.
      const bool unreliable = (orientation[at] & kUnreliableBit) != 0 || (mask != nullptr && mask[at] != 0);
      orientation[at] = static_cast<uint8_t>(result.code | (unreliable ? kUnreliableBit : 0));
      image[at] = result.reliability;
    }
  }
}

void MarkUnreliableOrientation(const uint8_t* reliability, int32_t width, int32_t height, uint8_t* orientation,
                               int32_t radius) {
  const size_t area = MapArea(width, height);
  if (area == 0) return;
  std::vector<uint8_t> reliable(area);
  for (size_t i = 0; i < area; ++i) reliable[i] = reliability[i] < kReliableBelow ? 1 : 0;
  const int32_t side = 2 * radius + 1;
  // For radius 2 the window has 25 pixels and needed is 12, so at least 13 must be reliable. The
  // bit is only ever set here, never cleared.
  const int32_t needed = side * side / 2;
  ForEachWindowSum(width, height, reliable.data(), radius, [&](int x, int y, int32_t count, int32_t) {
    if (count <= needed) orientation[static_cast<size_t>(y) * width + x] |= kUnreliableBit;
  });
}

void OrientationToVectors(int32_t count, int32_t* cosOut, int32_t* sinOut, const uint8_t* codes) {
  const auto& t = Tables();
  for (int32_t i = 0; i < count; ++i) {
    const int c = codes[i] & 0x7F;
    if (c >= kCodesPerHalfTurn) {
      // Codes 120..127 have no direction; the zero vector lets SmoothBlockDirections leave them
      // out of its mean.
      cosOut[i] = sinOut[i] = 0;
    } else {
      cosOut[i] = t.CosTable240[2 * c];
      sinOut[i] = t.SinTable240[2 * c];
    }
  }
}

void ComputeBlockOrientation(int32_t halfWidth, int32_t halfHeight, int32_t blockColumns, int32_t blockRows,
                             const uint8_t* orientation, uint8_t* blockDirections) {
  const auto& t = Tables();
  std::fill(blockDirections, blockDirections + MapArea(blockColumns, blockRows), kNoBlockValue);
  for (int by = 1; by + 1 < blockRows; ++by)
    for (int bx = 1; bx + 1 < blockColumns; ++bx) {
      // The 4 x 4 cell of the block widened by 2 pixels on each side: block 1 reads rows 2..9,
      // clipped to the map.
      const int y0 = std::max(0, 4 * by - 2), y1 = std::min(halfHeight - 1, 4 * by + 5);
      const int x0 = std::max(0, 4 * bx - 2), x1 = std::min(halfWidth - 1, 4 * bx + 5);
      int32_t n = 0, bad = 0, sc = 0, ss = 0;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          ++n;
          const uint8_t v = orientation[static_cast<size_t>(y) * halfWidth + x];
          // Bit 7 is not masked off, so flagged pixels count as bad and add nothing to the
          // direction.
          if (v >= kCodesPerHalfTurn) {
            ++bad;
            continue;
          }
          sc += t.CosTable120[v];
          ss += t.SinTable120[v];
        }
      uint8_t& out = blockDirections[static_cast<size_t>(by) * blockColumns + bx];
      if (n == 0) continue;  // keeps 128
      int32_t code = 0;
      if (sc != 0 || ss != 0) {
        int32_t c = sc, s = ss;
        if (std::abs(c) >= 128 || std::abs(s) >= 128) {
          // One divisor for both components keeps the direction while bringing them below 128:
          // (1000, 300) gives d = 8 and (125, 37).
          const int32_t d = std::max(std::abs(c) / 128 + 1, std::abs(s) / 128 + 1);
          c /= d;
          s /= d;
        }
        code = DoubledAngle(c, s) / 2;
        if (code == kCodesPerHalfTurn) code = 0;
      }
      // Of 64 pixels, 33 must be bad to set the bit; 32 are not enough.
      out = static_cast<uint8_t>(code | (bad > n / 2 ? kUnreliableBit : 0));
    }
}

void SmoothBlockDirections(uint8_t* blockDirections, int32_t columns, int32_t rows) {
  const size_t area = MapArea(columns, rows);
  if (area == 0) return;
  std::vector<int32_t> vc(area), vs(area);
  // All vectors are taken before any block is rewritten, so the result does not depend on the scan
  // order.
  OrientationToVectors(static_cast<int32_t>(area), vc.data(), vs.data(), blockDirections);
  for (int by = 0; by < rows; ++by)
    for (int bx = 0; bx < columns; ++bx) {
      uint8_t& block = blockDirections[static_cast<size_t>(by) * columns + bx];
      if ((block & 0x7F) >= kCodesPerHalfTurn) continue;
      int32_t n = 0, sc = 0, ss = 0;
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
      int32_t mc = sc / n, ms = ss / n;
      // Perpendicular directions such as codes 0 and 60 are opposite once doubled and can cancel.
      // The block then keeps its code but is flagged.
      if (mc == 0 && ms == 0) {
        block |= kUnreliableBit;
        continue;
      }
      while (std::abs(mc) >= 128 || std::abs(ms) >= 128) {
        mc = std::abs(mc) / 2 * (mc < 0 ? -1 : 1);
        ms = std::abs(ms) / 2 * (ms < 0 ? -1 : 1);
      }
      int32_t t = DoubledAngle(mc, ms);
      if (t == 240) t = 0;
      // Smoothing replaces the code only; a block flagged earlier stays flagged.
      block = static_cast<uint8_t>((t / 2) | (block & kUnreliableBit));
    }
}

}  // namespace vexa::algorithm
