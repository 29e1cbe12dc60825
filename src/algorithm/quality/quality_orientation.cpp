/*
 * Measures ridge orientation on the half-resolution grid, reduces it to blocks, and mends the
 * coarse field with the fine one near singular points. EstimateOrientationPair runs the first
 * stage, in which one set of directional gradients feeds WindowedOrientation twice with different
 * window sizes. Orientations are codes 0 to 119 over a half turn, while AngleFromVector returns 0
 * to 239 over a full turn; the top bit of a code is a separate unreliable flag. Averages are taken
 * over vectors, because codes at both ends of the range are neighbours. QuantizeDirection8
 * overwrites the codes, so smoothing and repair have to come before it.
 */
#include "algorithm/quality/quality_orientation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/extract/window_sum.h"

namespace vexa::algorithm {

namespace {

inline size_t Area(std::int32_t w, std::int32_t h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }

constexpr int kGradientChannels = 4;
constexpr int kCellsPerBlock = 4;  // half-resolution cells per block side

int AbsDiff(int a, int b) { return a > b ? a - b : b - a; }

}  // namespace

void DirectionalGradients(const std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint8_t* gradients,
                          std::int32_t hw, std::int32_t hh, const std::uint8_t* mask) {
  if (image == nullptr || gradients == nullptr || mask == nullptr || hw <= 0 || hh <= 0) return;
  // Cells skipped below, which are row 0, column 0 and masked cells, keep zero gradients.
  std::memset(gradients, 0, Area(hw, hh) * kGradientChannels);
  // Together with the loops starting at 1, this keeps all eight neighbours inside the image: the
  // last row read is 2 * (hh - 1) + 1, which is below height.
  if (width < 2 * hw || height < 2 * hh) return;
  for (std::int32_t y = 1; y <= hh - 1; ++y)
    for (std::int32_t x = 1; x <= hw - 1; ++x) {
      const size_t cell = static_cast<size_t>(y) * hw + x;
      if (mask[cell] >= 128) continue;
      const std::uint8_t* p = image + static_cast<size_t>(2 * y) * width + 2 * x;
      const int c = p[0];
      std::uint8_t* g = gradients + cell * kGradientChannels;
      // Channels 0 to 3 measure grey change along the row, one diagonal, the column and the other
      // diagonal. Vertical ridges thus give a strong channel 0 and a weak channel 2. The mean of
      // two differences is at most 255 and fits the byte.
      g[0] = static_cast<std::uint8_t>((AbsDiff(c, p[-1]) + AbsDiff(c, p[1])) >> 1);
      g[1] = static_cast<std::uint8_t>((AbsDiff(c, p[-width - 1]) + AbsDiff(c, p[width + 1])) >> 1);
      g[2] = static_cast<std::uint8_t>((AbsDiff(c, p[-width]) + AbsDiff(c, p[width])) >> 1);
      g[3] = static_cast<std::uint8_t>((AbsDiff(c, p[-width + 1]) + AbsDiff(c, p[width - 1])) >> 1);
    }
}

namespace {

// Code and reliability from the four window sums of one cell (mask below 128).
void OrientationFromSums(std::int32_t s[4], std::int32_t radius, std::uint8_t* code, std::uint8_t* reliability) {
  // Diagonal neighbours lie further away by the square root of 2, and 91 / 128 = 0.711 is close to
  // its inverse, which makes the four sums comparable.
  s[1] = (s[1] * 91) >> 7;
  s[3] = (s[3] * 91) >> 7;
  const std::int32_t m = std::max(std::max(s[0], s[1]), std::max(s[2], s[3]));
  // Neighbouring pairs (first index) in the order tried, with their base codes.
  constexpr int kFirst[4] = {1, 2, 3, 0};
  constexpr std::int32_t kBase[4] = {45, 75, 105, 15};
  int best = 0;
  for (int i = 1; i < 4; ++i) {
    // Grey changes least along a ridge, so the adjacent pair with the smallest sum encloses its
    // direction; a tie keeps the earlier pair. Scaled sums 1000, 4000, 9000, 4500 give pair sums
    // 13000, 13500, 5500 and 5000 in the order tried, so channels 0 and 1 win with base code 15.
    const int f = kFirst[i], bf = kFirst[best];
    if (s[f] + s[(f + 1) % 4] < s[bf] + s[(bf + 1) % 4]) best = i;
  }
  const int ia = kFirst[best];
  // a and b are the chosen pair; d is at right angles to a, and c at right angles to b. Since the
  // pair has the smallest sum, a <= d and b <= c.
  const std::int32_t a = s[ia], b = s[(ia + 1) % 4], c = s[(ia + 3) % 4], d = s[(ia + 2) % 4];
  // With m as the largest sum this is never positive, and it is 0 only when all four sums are
  // equal, which means that no direction stands out.
  const std::int32_t denominator = a + b + c + d - 4 * m;
  // A flag set before the call survives both ways out of this function.
  const std::uint8_t oldBit = static_cast<std::uint8_t>(*code & kUnreliableBit);
  if (denominator == 0) {
    *code = static_cast<std::uint8_t>(kNoOrientation | oldBit);
    *reliability = kNoReliability;
    return;
  }
  // Shifts the base code by at most 15 toward the weaker side. In the example, (4500 * 3 - 1000 +
  // 4000) * 15 / -17500 = -14, so the code is 15 - 14 = 1, close to channel 0.
  const std::int32_t off = ((d - c) * 3 - a + b) * 15 / denominator;
  std::uint8_t value = static_cast<std::uint8_t>(kBase[best] + off);
  // Reached by base 105 with offset 15; half a turn is the same orientation as 0.
  if (value == 120) value = 0;
  // lo becomes the weaker sum of the pair and e the sum at right angles to it.
  std::int32_t lo = a, e = d;
  if (b < a) {
    lo = b;
    e = c;
  }
  // A ridge between two measured directions leaves some gradient in both, so lo is reduced more
  // the closer the offset is to 0. The example gives t = 8000 * 1 / 15 = 533, then u = 467, v =
  // 9533 and reliability 12, where 0 is clearest.
  const std::int32_t t = (e - lo) * (15 - std::abs(off)) / 15;
  const std::int64_t u = t > lo ? 0 : lo - t;
  const std::int64_t v = e + t;
  // u <= v holds for every pair the search can pick; the limit only guards the byte.
  std::int64_t rel = v <= 0 ? kNoReliability : u * 254 / v;
  rel = std::clamp<std::int64_t>(rel, 0, kNoReliability);
  // Weak gradients are not trusted: the largest sum must exceed 9 per window cell, which is 441
  // for radius 3 and 8649 for radius 15. The full window counts even where the image edge cuts it.
  const std::int32_t side = 2 * radius + 1;
  if (m <= 9 * side * side) rel = kNoReliability;
  *code = static_cast<std::uint8_t>(value | oldBit);
  *reliability = static_cast<std::uint8_t>(rel);
}

}  // namespace

void WindowedOrientation(const std::uint8_t* gradients, std::uint8_t* reliability, std::uint8_t* code,
                         const std::uint8_t* mask, std::int32_t hw, std::int32_t hh, std::int32_t radius) {
  if (gradients == nullptr || reliability == nullptr || code == nullptr || mask == nullptr || hw <= 0 || hh <= 0)
    return;
  const size_t cells = Area(hw, hh);
  // Only rows 1..hh - 2, columns 1..hw - 2 and unmasked cells contribute.
  std::vector<std::int32_t> sums(cells * kGradientChannels, 0);
  // The window helper works on single-channel maps, so each channel is copied out of the
  // interleaved gradients, with unused cells set to 0.
  std::vector<std::uint8_t> plane(cells);
  for (int ch = 0; ch < kGradientChannels; ++ch) {
    for (std::int32_t y = 0; y < hh; ++y)
      for (std::int32_t x = 0; x < hw; ++x) {
        const size_t i = static_cast<size_t>(y) * hw + x;
        const bool used = y >= 1 && y <= hh - 2 && x >= 1 && x <= hw - 2 && mask[i] < 128;
        plane[i] = used ? gradients[i * kGradientChannels + ch] : 0;
      }
    ForEachWindowSum(hw, hh, plane.data(), radius, [&](int x, int y, std::int32_t sum, std::int32_t) {
      sums[(static_cast<size_t>(y) * hw + x) * kGradientChannels + ch] = sum;
    });
  }
  for (size_t i = 0; i < cells; ++i) {
    // A masked cell only gains the flag and keeps its old code value, so the caller has to
    // initialise code. Mask 255 is passed on as reliability 255, apart from other masked cells.
    if (mask[i] & kUnreliableBit) {
      code[i] |= kUnreliableBit;
      reliability[i] = mask[i] == 255 ? 255 : kNoReliability;
      continue;
    }
    std::int32_t s[4] = {sums[i * 4], sums[i * 4 + 1], sums[i * 4 + 2], sums[i * 4 + 3]};
    OrientationFromSums(s, radius, &code[i], &reliability[i]);
  }
}

void EstimateOrientationPair(const std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint8_t* fineCode,
                             std::uint8_t* coarseCode, std::uint8_t* fineRel, std::uint8_t* coarseRel,
                             const std::uint8_t* mask, std::int32_t hw, std::int32_t hh) {
  if (image == nullptr || fineCode == nullptr || coarseCode == nullptr || fineRel == nullptr || coarseRel == nullptr ||
      mask == nullptr || hw <= 0 || hh <= 0)
    return;
  std::vector<std::uint8_t> gradients(Area(hw, hh) * kGradientChannels);
  DirectionalGradients(image, width, height, gradients.data(), hw, hh, mask);
  // WindowedOrientation keeps top bits it finds, so leftovers in these buffers would show up as
  // flags.
  std::memset(fineCode, 0, Area(hw, hh));
  std::memset(coarseCode, 0, Area(hw, hh));
  // Radius 3 covers 7 x 7 cells and follows local bends; radius 15 covers 31 x 31 cells and is
  // steadier but blurs tight curves.
  WindowedOrientation(gradients.data(), fineRel, fineCode, mask, hw, hh, 3);
  WindowedOrientation(gradients.data(), coarseRel, coarseCode, mask, hw, hh, 15);
}

// Codes wrap at 120: 118 and 3 differ by 115, which folds to 5. Both arguments have to be plain
// codes of 0..119 for a result of 0..60.
std::int32_t FoldedDifference(std::int32_t a, std::int32_t b) {
  const std::int32_t d = std::abs(a - b);
  return d > 60 ? 120 - d : d;
}

void OrientationDifferenceMap(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::int32_t width,
                              std::int32_t height) {
  if (out == nullptr || a == nullptr || b == nullptr || width <= 0 || height <= 0) return;
  for (size_t i = 0; i < Area(width, height); ++i) {
    // Zero stands both for agreement within 6 codes (9 degrees) and for a flagged code on either
    // side. RepairAroundCore passes over such blocks.
    out[i] = 0;
    if (a[i] < 128 && b[i] < 128) {
      const std::int32_t d = FoldedDifference(a[i], b[i]);
      if (d > 6) out[i] = static_cast<std::uint8_t>(d);
    }
  }
}

void FlagLowReliabilityArea(std::uint8_t* code, const std::uint8_t* reliability, std::int32_t hw, std::int32_t hh,
                            std::int32_t radius) {
  if (code == nullptr || reliability == nullptr || hw <= 0 || hh <= 0 || radius < 0) return;
  const std::int32_t side = 2 * radius + 1;
  // Based on the full window, so cells at the edge are flagged more readily. Radius 7 needs 168
  // reliable cells, while a corner window holds only 64 and is flagged whatever its content.
  const std::int32_t needed = side * side * 75 / 100;
  std::vector<std::uint8_t> reliable(Area(hw, hh));
  for (size_t i = 0; i < reliable.size(); ++i) reliable[i] = reliability[i] < 220 ? 1 : 0;
  ForEachWindowSum(hw, hh, reliable.data(), radius, [&](int x, int y, std::int32_t sum, std::int32_t) {
    if (sum < needed) code[static_cast<size_t>(y) * hw + x] |= kUnreliableBit;
  });
}

void BlockOrientationFromPixels(std::int32_t hw, std::int32_t hh, std::int32_t bw, std::int32_t bh,
                                const std::uint8_t* halfCodes, std::uint8_t* blockCodes) {
  if (halfCodes == nullptr || blockCodes == nullptr || bw <= 0 || bh <= 0) return;
  // Blocks on the outer ring are not computed below and keep this marker.
  std::memset(blockCodes, kNoBlockData, Area(bw, bh));
  const ExtractionTables& tables = Tables();
  for (std::int32_t by = 1; by <= bh - 2; ++by)
    for (std::int32_t bx = 1; bx <= bw - 2; ++bx) {
      std::int64_t sumCos = 0, sumSin = 0;
      std::int32_t n = 0, flagged = 0;
      // The window reaches two cells beyond the block on each side: block 3 owns cells 12 to 15
      // and averages 10 to 17.
      for (std::int32_t y = std::max(0, kCellsPerBlock * by - 2); y <= std::min(hh - 1, kCellsPerBlock * by + 5); ++y)
        for (std::int32_t x = std::max(0, kCellsPerBlock * bx - 2); x <= std::min(hw - 1, kCellsPerBlock * bx + 5);
             ++x) {
          const std::uint8_t v = halfCodes[static_cast<size_t>(y) * hw + x];
          if (v >= 128) {
            ++flagged;
            continue;
          }
          ++n;
          // Odd codes (127 among them) carry no vector.
          if ((v & 1) == 0 && v < 120) {
            sumCos += tables.CosTable120[v];
            sumSin += tables.SinTable120[v];
          }
        }
      std::uint8_t& out = blockCodes[static_cast<size_t>(by) * bw + bx];
      if (n == 0) {
        out = kNoBlockData;
        continue;
      }
      // Dividing by 100 as well as n brings the mean down to a size that can index the arctangent
      // table.
      const std::int32_t mc = static_cast<std::int32_t>(sumCos / (100 * n));
      const std::int32_t ms = static_cast<std::int32_t>(sumSin / (100 * n));
      std::int32_t codeValue = 0;
      if (mc != 0 || ms != 0) {
        // The table covers one quarter turn and the signs select the others. A table value of 10
        // with both components negative becomes 109, then 130, and halves to code 65. Using 119
        // and 239 keeps the result below 240, so no wrap is needed.
        std::int32_t t = tables.OrientationAtanTable[std::abs(ms)][std::abs(mc)];
        if (mc < 0) t = 119 - t;
        if (ms < 0) t = 239 - t;
        codeValue = t >> 1;
      }
      // With 64 cells in the window, 22 flagged against 42 usable sets the flag, and 21 against 43
      // does not.
      if (flagged > n / 2) codeValue |= kUnreliableBit;
      out = static_cast<std::uint8_t>(codeValue);
    }
}

void OrientationCodesToVectors(std::int32_t* cosOut, std::int32_t* sinOut, const std::uint8_t* codes,
                               std::int32_t count) {
  if (cosOut == nullptr || sinOut == nullptr || codes == nullptr) return;
  const ExtractionTables& tables = Tables();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t c = codes[i];
    // Doubling the code spreads the half turn over a full circle, so 119 and 0 become neighbours.
    // Flagged codes are above 119 too and yield the zero vector, which SmoothOrientation treats as
    // absent.
    cosOut[i] = c >= 120 ? 0 : tables.CosTable240[2 * c];
    sinOut[i] = c >= 120 ? 0 : tables.SinTable240[2 * c];
  }
}

std::int32_t AngleFromVector(std::int32_t dx, std::int32_t dy) {
  // Widened before negating, so even the smallest 32-bit value has a positive counterpart.
  std::int64_t ax = dx < 0 ? -static_cast<std::int64_t>(dx) : dx;
  std::int64_t ay = dy < 0 ? -static_cast<std::int64_t>(dy) : dy;
  // Both components are halved together, which roughly keeps their ratio and so the angle.
  while (ax >= kOrientationAtanSize || ay >= kOrientationAtanSize) {
    ax >>= 1;
    ay >>= 1;
  }
  std::int32_t t = Tables().OrientationAtanTable[static_cast<size_t>(ay)][static_cast<size_t>(ax)];
  // Mirrors the quarter-turn value first across the column axis, then across the row axis: 30
  // becomes 90 for negative dx, and 150 when dy is negative too. A dy halved away to 0 can give
  // 240, which wraps to 0.
  if (dx < 0) t = 120 - t;
  if (dy < 0) t = 240 - t;
  return t == 240 ? 0 : t;
}

std::int32_t AngleBetweenPoints(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return AngleFromVector(x1 - x0, y1 - y0);
}

void SmoothOrientation(std::uint8_t* blockCodes, std::int32_t bw, std::int32_t bh, std::int32_t radius) {
  if (blockCodes == nullptr || bw <= 0 || bh <= 0 || radius < 0) return;
  const size_t blocks = Area(bw, bh);
  // All vectors are taken before the first code is rewritten, so results do not feed into later
  // averages.
  std::vector<std::int32_t> vcos(blocks), vsin(blocks);
  OrientationCodesToVectors(vcos.data(), vsin.data(), blockCodes, static_cast<std::int32_t>(blocks));
  for (std::int32_t by = 1; by <= bh - 2; ++by)
    for (std::int32_t bx = 1; bx <= bw - 2; ++bx) {
      std::uint8_t& code = blockCodes[static_cast<size_t>(by) * bw + bx];
      // The flag is ignored here: a flagged block with a usable value, such as 128 + 10, adds no
      // vector itself but takes the average of its neighbours and loses the flag.
      if ((code & 127) >= 120) continue;
      std::int64_t sc = 0, ss = 0;
      std::int32_t n = 0;
      for (std::int32_t y = std::max(0, by - radius); y <= std::min(bh - 1, by + radius); ++y)
        for (std::int32_t x = std::max(0, bx - radius); x <= std::min(bw - 1, bx + radius); ++x) {
          const size_t i = static_cast<size_t>(y) * bw + x;
          if (vcos[i] == 0 && vsin[i] == 0) continue;
          sc += vcos[i];
          ss += vsin[i];
          ++n;
        }
      // Orientations at right angles cancel as doubled vectors. If nothing is left, the block
      // keeps its value and gains the flag.
      const std::int32_t mc = n == 0 ? 0 : static_cast<std::int32_t>(sc / n);
      const std::int32_t ms = n == 0 ? 0 : static_cast<std::int32_t>(ss / n);
      if (mc == 0 && ms == 0)
        code |= kUnreliableBit;
      else
        code = static_cast<std::uint8_t>(AngleFromVector(mc, ms) >> 1);
    }
}

void QuantizeDirection8(std::int32_t bw, std::int32_t bh, std::uint8_t* blockCodes) {
  if (blockCodes == nullptr || bw <= 0 || bh <= 0) return;
  for (size_t i = 0; i < Area(bw, bh); ++i) blockCodes[i] = SectorOfOrientation(blockCodes[i]);
}

namespace {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  // A coordinate of 0 marks a missing point, so a point at x = 0 or y = 0 counts as absent.
  bool present() const { return x != 0 && y != 0; }
};

// A half-open range [lo, hi) of 31 cells around centre c, cut to 0..limit.
void WindowAround(std::int32_t c, std::int32_t limit, std::int32_t* lo, std::int32_t* hi) {
  *lo = std::max(0, c - 15);
  *hi = c > limit - 15 ? limit : c + 15;
  *hi = std::min(*hi, limit);
}

// Copies fineBlock (where below 120) into the coarse maps within the 31 x 31 cell window.
void CopyFineAround(Point p, const std::uint8_t* fineBlock, std::uint8_t* coarseCode, std::uint8_t* coarseBlock,
                    std::int32_t hw, std::int32_t hh, std::int32_t bw, std::int32_t bh) {
  // Points are in pixels, so halving gives cells. A point far outside the map yields an empty
  // range.
  std::int32_t x0, x1, y0, y1;
  WindowAround(p.x >> 1, hw, &x0, &x1);
  WindowAround(p.y >> 1, hh, &y0, &y1);
  for (std::int32_t y = y0; y < y1; ++y)
    for (std::int32_t x = x0; x < x1; ++x) {
      // Cells right of or below the last whole block belong to the last block.
      const std::int32_t bx = std::min(x / kCellsPerBlock, bw - 1), by = std::min(y / kCellsPerBlock, bh - 1);
      const std::uint8_t f = fineBlock[static_cast<size_t>(by) * bw + bx];
      if (f < 120) coarseCode[static_cast<size_t>(y) * hw + x] = f;
    }
  // The end is rounded down, so a block that is only partly covered there stays unchanged. Cells
  // 35 to 64 update blocks 8 to 15, though cell 64 lies in block 16.
  for (std::int32_t by = y0 / kCellsPerBlock; by < std::min(bh, y1 / kCellsPerBlock); ++by)
    for (std::int32_t bx = x0 / kCellsPerBlock; bx < std::min(bw, x1 / kCellsPerBlock); ++bx) {
      const size_t i = static_cast<size_t>(by) * bw + bx;
      if (fineBlock[i] < 120) coarseBlock[i] = fineBlock[i];
    }
}

// Around one core: blocks 28 to 70 pixels away and away from the reference direction
// get a model direction at right angles to the line to the core; where the fine block
// code fits that model better than the coarse one, the coarse maps take the fine code.
void RepairAroundCore(Point core, std::int32_t dir, const std::uint8_t* fineBlock, std::uint8_t* coarseCode,
                      std::uint8_t* coarseBlock, std::uint8_t* diffBlock, std::int32_t hw, std::int32_t bw,
                      std::int32_t bh) {
  constexpr std::uint8_t kNoModel = 255;
  // The model is built for the whole grid first, because the second loop counts modelled
  // neighbours.
  std::vector<std::uint8_t> model(Area(bw, bh), kNoModel);
  for (std::int32_t by = 0; by < bh; ++by)
    for (std::int32_t bx = 0; bx < bw; ++bx) {
      const size_t i = static_cast<size_t>(by) * bw + bx;
      if (diffBlock[i] == 0) continue;
      // Measured from the core to the block centre, in pixels.
      const std::int32_t dx = 8 * bx + 4 - core.x, dy = 8 * by + 4 - core.y;
      const std::int64_t r2 = static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy;
      // 784 is 28 squared and 4901 is one more than 70 squared, so both distances are included.
      if (r2 < 784 || r2 >= 4901) continue;
      const std::int32_t a = AngleFromVector(dx, dy);
      // Folded to 0..120, so e >= 60 keeps directions at least 90 degrees from dir. With dir 60
      // and a = 200, 140 folds to 100 and the model is (80 + 60) % 120 = 20.
      std::int32_t e = std::abs(a - dir);
      if (e > 120) e = 240 - e;
      if (e >= 60) model[i] = static_cast<std::uint8_t>(((a % 120) + 60) % 120);
    }
  for (std::int32_t by = 0; by < bh; ++by)
    for (std::int32_t bx = 0; bx < bw; ++bx) {
      const size_t i = static_cast<size_t>(by) * bw + bx;
      if (model[i] == kNoModel) continue;
      std::int32_t n = 0;
      // At the first row or column the window shifts inward instead of shrinking. n includes the
      // block itself, so at least two neighbours must have a model.
      const std::int32_t wy = std::max(by - 1, 0), wx = std::max(bx - 1, 0);
      for (std::int32_t y = wy; y < std::min(wy + 3, bh); ++y)
        for (std::int32_t x = wx; x < std::min(wx + 3, bw); ++x)
          n += model[static_cast<size_t>(y) * bw + x] != kNoModel;
      const std::int32_t d1 = FoldedDifference(fineBlock[i], model[i]);
      const std::int32_t d2 = FoldedDifference(coarseBlock[i], model[i]);
      // The fine code has to lie within 45 degrees of the model and beat the coarse one. For model
      // 20, fine 28 and coarse 70 the differences are 8 and 50, so the fine code is taken.
      if (n < 3 || d1 >= 30 || d2 <= d1) continue;
      for (std::int32_t y = kCellsPerBlock * by; y < kCellsPerBlock * by + kCellsPerBlock; ++y)
        for (std::int32_t x = kCellsPerBlock * bx; x < kCellsPerBlock * bx + kCellsPerBlock; ++x)
          coarseCode[static_cast<size_t>(y) * hw + x] = fineBlock[i];
      coarseBlock[i] = fineBlock[i];
      // Still non-zero, so a second run visits the block again, but equal codes then give d2 == d1
      // and leave it alone.
      diffBlock[i] = 255;
    }
}

}  // namespace

void CorrectSingularRegions(const std::uint8_t* fineCode, std::uint8_t* coarseCode, const std::uint8_t* fineBlock,
                            std::uint8_t* coarseBlock, std::uint8_t* diffBlock, std::int32_t hw, std::int32_t hh,
                            const std::int32_t points[9]) {
  (void)fineCode;  // the repair reads the block codes only
  if (coarseCode == nullptr || fineBlock == nullptr || coarseBlock == nullptr || diffBlock == nullptr ||
      points == nullptr)
    return;
  // Rounding down guarantees that all 4 x 4 cells of each block lie inside the coarse map, which
  // RepairAroundCore writes without a bounds check.
  const std::int32_t bw = hw / kCellsPerBlock, bh = hh / kCellsPerBlock;
  if (bw <= 0 || bh <= 0) return;
  // The coordinate pairs start at indices 0, 3, 5 and 7; points[2] is not read.
  const Point core{points[0], points[1]}, second{points[3], points[4]};
  const Point singular[4] = {core, second, {points[5], points[6]}, {points[7], points[8]}};
  // Copying comes first, so blocks that already took the fine code have equal differences and are
  // skipped by the repair.
  for (const Point& p : singular)
    if (p.present()) CopyFineAround(p, fineBlock, coarseCode, coarseBlock, hw, hh, bw, bh);
  if (core.present()) {
    // The repair acts on the side facing away from the other point. Without one, the direction is
    // taken as 60, toward higher rows; the second point alone uses 180, toward row 0.
    const std::int32_t dir = second.present() ? AngleBetweenPoints(core.x, core.y, second.x, second.y) : 60;
    RepairAroundCore(core, dir, fineBlock, coarseCode, coarseBlock, diffBlock, hw, bw, bh);
  }
  if (second.present()) {
    const std::int32_t dir = core.present() ? AngleBetweenPoints(second.x, second.y, core.x, core.y) : 180;
    RepairAroundCore(second, dir, fineBlock, coarseCode, coarseBlock, diffBlock, hw, bw, bh);
  }
}

}  // namespace vexa::algorithm
