/*
 * Turns grey pixels into local statistics and block measures, and shapes the block mask that marks
 * the foreground. The mask is edited in place: BlockContrastMap writes each cell and has to come
 * before BlockDarknessMap, which can only clear cells, while CleanBlockMask, FillMaskRowGaps and
 * ErodeMask reshape the mask they are given. Callers own the buffers and must size them correctly,
 * since the functions see pointers and grid sizes but no buffer lengths. Steps that need unchanged
 * neighbours while writing work from a copy.
 */
#include "algorithm/quality/quality_mask.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "algorithm/extract/window_sum.h"

namespace vexa::algorithm {

namespace {

// Both sides are widened before the product is formed. Callers rule out negative sides first,
// because one would turn into a huge size here.
inline size_t Area(std::int32_t w, std::int32_t h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }

constexpr std::uint8_t kSet = 255;

}  // namespace

void Smooth3x3(std::int32_t width, std::int32_t height, std::uint8_t* image) {
  if (image == nullptr || width <= 0 || height <= 0) return;
  if (width < 3 || height < 3) {
    std::memset(image, kSet, Area(width, height));
    return;
  }
  // Rows are overwritten from the top, yet each one still needs the old row above it, so the input
  // is copied first.
  const std::vector<std::uint8_t> old(image, image + Area(width, height));
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = image + static_cast<size_t>(y) * width;
    if (y == 0 || y == height - 1) {
      std::memset(row, kSet, static_cast<size_t>(width));
      continue;
    }
    const std::uint8_t* o = old.data() + static_cast<size_t>(y) * width;
    row[0] = kSet;
    row[width - 1] = kSet;
    for (std::int32_t x = 1; x < width - 1; ++x) {
      // The weights add up to 6, so the quotient stays within 0..255. A pixel of 100 among four
      // neighbours of 40 becomes (160 + 200) / 6 = 60.
      const int sum = o[x - width] + o[x - 1] + 2 * o[x] + o[x + 1] + o[x + width];
      row[x] = static_cast<std::uint8_t>(std::min(255, sum / 6));
    }
  }
}

void LocalMeanDeviation(std::uint8_t* mean, std::uint8_t* deviation, const std::uint8_t* image, std::int32_t width,
                        std::int32_t height, std::int32_t radius) {
  if (mean == nullptr || deviation == nullptr || image == nullptr || width <= 0 || height <= 0 || radius < 0) return;
  // mean must not share memory with image, which is read again below to form the differences.
  ForEachWindowSum(width, height, image, radius, [&](int x, int y, std::int32_t sum, std::int32_t count) {
    mean[static_cast<size_t>(y) * width + x] = static_cast<std::uint8_t>(sum / count);
  });
  // The second pass averages each neighbour's distance from that neighbour's own local mean, so
  // the first pass has to be complete. A pixel of 90 with a local mean of 110 adds 20 to the
  // windows that contain it.
  std::vector<std::uint8_t> difference(Area(width, height));
  for (size_t i = 0; i < difference.size(); ++i)
    difference[i] = static_cast<std::uint8_t>(std::abs(static_cast<int>(image[i]) - static_cast<int>(mean[i])));
  ForEachWindowSum(width, height, difference.data(), radius, [&](int x, int y, std::int32_t sum, std::int32_t count) {
    deviation[static_cast<size_t>(y) * width + x] = static_cast<std::uint8_t>(sum / count);
  });
}

void PixelClassMap(std::uint8_t* classes, const std::uint8_t* deviation, std::int32_t width, std::int32_t height) {
  if (classes == nullptr || deviation == nullptr || width <= 0 || height <= 0) return;
  // Flat areas get the highest class: a deviation of 4 gives 2, 5 and 16 give 1, and 17 gives 0.
  for (size_t i = 0; i < Area(width, height); ++i) classes[i] = deviation[i] < 5 ? 2 : (deviation[i] < 17 ? 1 : 0);
}

// Walks the source, not the destination. Enlarging 2 columns to 4 writes columns 0 and 2 and
// leaves 1 and 3 at 0; shrinking 4 columns to 2 keeps source columns 1 and 3.
void ResampleNearest(const std::uint8_t* src, std::int32_t srcW, std::int32_t srcH, std::uint8_t* dst,
                     std::int32_t dstW, std::int32_t dstH) {
  if (src == nullptr || dst == nullptr || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
  std::memset(dst, 0, Area(dstW, dstH));
  const double rx = static_cast<double>(dstW) / static_cast<double>(srcW);
  const double ry = static_cast<double>(dstH) / static_cast<double>(srcH);
  for (std::int32_t y = 0; y < srcH; ++y) {
    // The limit keeps the index inside the map even if rounding in the ratio carried the last row
    // up to dstH.
    const std::int32_t ty = std::min(dstH - 1, static_cast<std::int32_t>(y * ry));
    for (std::int32_t x = 0; x < srcW; ++x) {
      const std::int32_t tx = std::min(dstW - 1, static_cast<std::int32_t>(x * rx));
      dst[static_cast<size_t>(ty) * dstW + tx] = src[static_cast<size_t>(y) * srcW + x];
    }
  }
}

void ExpandBlocks(const std::uint8_t* src, std::int32_t srcW, std::int32_t srcH, std::uint8_t* dst, std::int32_t dstW,
                  std::int32_t dstH) {
  if (src == nullptr || dst == nullptr || dstW <= 0 || dstH <= 0) return;
  std::memset(dst, 0, Area(dstW, dstH));
  if (srcW <= 0 || srcH <= 0) return;
  // Whole factors only: 12 blocks over 100 columns give 8, so 96 columns are filled. A destination
  // smaller than the source gives 0, and then the loops do not run and nothing is divided by it.
  const std::int32_t kx = dstW / srcW;
  const std::int32_t ky = dstH / srcH;
  for (std::int32_t y = 0; y < srcH * ky; ++y) {
    const std::uint8_t* s = src + static_cast<size_t>(y / ky) * srcW;
    std::uint8_t* d = dst + static_cast<size_t>(y) * dstW;
    for (std::int32_t x = 0; x < srcW * kx; ++x) d[x] = s[x / kx];
  }
}

void BlockContrastMap(const std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint8_t* contrast,
                      std::uint8_t* mask, std::int32_t bw, std::int32_t bh, std::int32_t blockSize) {
  if (image == nullptr || contrast == nullptr || mask == nullptr || bw <= 0 || bh <= 0 || blockSize <= 0) return;
  const std::int32_t divisor = blockSize * blockSize;
  // Pixels past the last whole block are folded into it: with width 100, blockSize 8 and bw 12,
  // columns 88 to 99 all belong to block column 11.
  auto blockOf = [&](std::int32_t x, std::int32_t y) {
    return static_cast<size_t>(std::min(y / blockSize, bh - 1)) * bw + std::min(x / blockSize, bw - 1);
  };
  std::vector<std::int32_t> sum(Area(bw, bh), 0);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) sum[blockOf(x, y)] += image[static_cast<size_t>(y) * width + x];
  std::vector<std::int32_t> blockMean(sum.size());
  for (size_t i = 0; i < sum.size(); ++i) blockMean[i] = sum[i] / divisor;
  // Block means have to be final before a deviation can be summed, hence the second walk over the
  // image.
  std::vector<std::int32_t> spread(sum.size(), 0);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const size_t b = blockOf(x, y);
      spread[b] += std::abs(blockMean[b] - image[static_cast<size_t>(y) * width + x]);
    }
  for (size_t i = 0; i < sum.size(); ++i) {
    // The cap of 50 maps to exactly 255, so the value fits the byte. A deviation of 6 gives
    // contrast 30 and a set cell, 5 gives 25 and a cleared one.
    const std::int32_t deviation = std::min(50, spread[i] / divisor);
    contrast[i] = static_cast<std::uint8_t>(deviation * 255 / 50);
    mask[i] = deviation > 5 ? kSet : 0;
  }
}

void BlockDarknessMap(const std::uint8_t* reliability, std::int32_t hw, std::int32_t hh, std::uint8_t* score,
                      std::uint8_t* mask, std::int32_t bw, std::int32_t bh, std::int32_t blockSize) {
  if (reliability == nullptr || score == nullptr || mask == nullptr || bw <= 0 || bh <= 0) return;
  // blockSize must be at least 2, because the block mean divides by the square of this value.
  const std::int32_t cells = blockSize / 2;  // half-resolution cells per block side
  for (std::int32_t by = 0; by < bh; ++by)
    for (std::int32_t bx = 0; bx < bw; ++bx) {
      // Cells outside the half-resolution map add nothing to the sum but still count in the
      // divisor.
      std::int32_t sum = 0;
      for (std::int32_t y = cells * by; y < cells * by + cells; ++y)
        for (std::int32_t x = cells * bx; x < cells * bx + cells; ++x)
          if (x < hw && y < hh) sum += reliability[static_cast<size_t>(y) * hw + x];
      const std::int32_t m = sum / (cells * cells);
      // A mean of 230 gives 25 * 100 / 220 = 11 and leaves the mask cell set, 231 gives 10 and
      // clears it; a mean of 35 or less reaches the limit.
      const std::int32_t d = std::min(100, (255 - m) * 100 / 220);
      const size_t i = static_cast<size_t>(by) * bw + bx;
      score[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(d * 2.55));
      if (mask[i] == kSet && d < 11) mask[i] = 0;
    }
}

namespace {

// Moves cell i to label `to` when that is a different non-zero label; true when moved.
bool MoveToLabel(std::vector<std::int32_t>& labels, std::vector<std::int32_t>& counts, size_t i, std::int32_t to) {
  // Both counts change together with the label, so counts stays equal to the number of cells per
  // label, which the size test in CleanBlockMask relies on.
  const std::int32_t from = labels[i];
  if (to == 0 || to == from) return false;
  --counts[static_cast<size_t>(from)];
  ++counts[static_cast<size_t>(to)];
  labels[i] = to;
  return true;
}

void FillMaskHoles(std::uint8_t* mask, std::int32_t bw, std::int32_t bh) {
  if (bw < 5 || bh < 5) return;
  // The two-cell margin keeps the 5 x 5 window inside the grid. Filling is in place, so a cell set
  // here counts for the cells after it. The centre is 0 when tested, so 17 of its 24 neighbours
  // must be set.
  for (std::int32_t y = 2; y <= bh - 3; ++y)
    for (std::int32_t x = 2; x <= bw - 3; ++x) {
      std::uint8_t& cell = mask[static_cast<size_t>(y) * bw + x];
      if (cell != 0) continue;
      int set = 0;
      for (std::int32_t dy = -2; dy <= 2; ++dy)
        for (std::int32_t dx = -2; dx <= 2; ++dx) set += mask[static_cast<size_t>(y + dy) * bw + x + dx] == kSet;
      if (set > 16) cell = kSet;
    }
}

}  // namespace

void CleanBlockMask(std::uint8_t* mask, std::int32_t bw, std::int32_t bh) {
  if (mask == nullptr || bw <= 0 || bh <= 0) return;
  std::vector<std::int32_t> labels(Area(bw, bh), 0);
  std::vector<std::int32_t> counts(1, 0);  // counts[label]; label 0 is the background
  auto at = [&](std::int32_t x, std::int32_t y) -> std::int32_t& { return labels[static_cast<size_t>(y) * bw + x]; };

  for (std::int32_t y = 0; y < bh; ++y)
    for (std::int32_t x = 0; x < bw; ++x) {
      if (mask[static_cast<size_t>(y) * bw + x] != kSet) continue;
      // The label above wins over the one to the left, so arms that meet further down start with
      // different labels. Rows 101 and 111 (1 for a set cell) get labels 1 0 2 and 1 1 2.
      std::int32_t label = (y > 0) ? at(x, y - 1) : 0;
      if (label == 0 && x > 0) label = at(x - 1, y);
      if (label == 0) {
        label = static_cast<std::int32_t>(counts.size());
        counts.push_back(0);
      }
      at(x, y) = label;
      ++counts[static_cast<size_t>(label)];
    }

  // Each pass tries two neighbours in order and moves a cell at most once.
  auto relabel = [&](std::int32_t x, std::int32_t y, std::int32_t n1x, std::int32_t n1y, std::int32_t n2x,
                     std::int32_t n2y) {
    const size_t i = static_cast<size_t>(y) * bw + x;
    if (labels[i] == 0) return;
    auto inside = [&](std::int32_t nx, std::int32_t ny) { return nx >= 0 && nx < bw && ny >= 0 && ny < bh; };
    if (inside(n1x, n1y) && MoveToLabel(labels, counts, i, at(n1x, n1y))) return;
    if (inside(n2x, n2y)) MoveToLabel(labels, counts, i, at(n2x, n2y));
  };
  // Each pass reads neighbours it has already visited, so a label can travel far in one pass. In
  // the example above, this pass turns the lower row into 2 2 2, and the next one carries 2 up
  // into the left arm.
  for (std::int32_t y = 0; y < bh; ++y)
    for (std::int32_t x = bw - 1; x >= 0; --x) relabel(x, y, x + 1, y, x, y - 1);
  for (std::int32_t y = bh - 1; y >= 0; --y)
    for (std::int32_t x = 0; x < bw; ++x) relabel(x, y, x - 1, y, x, y + 1);
  for (std::int32_t y = bh - 1; y >= 0; --y)
    for (std::int32_t x = bw - 1; x >= 0; --x) relabel(x, y, x + 1, y, x, y + 1);

  // On a 32 x 40 grid a label needs 80 cells to stay.
  const std::int32_t keep = 2 * std::max(bw, bh);
  for (size_t i = 0; i < labels.size(); ++i)
    mask[i] = (labels[i] != 0 && counts[static_cast<size_t>(labels[i])] >= keep) ? kSet : 0;
  // Holes are filled after small parts are gone, so removed specks cannot help to fill one.
  FillMaskHoles(mask, bw, bh);
}

void FillMaskRowGaps(std::uint8_t* mask, std::int32_t bw, std::int32_t bh) {
  if (mask == nullptr || bw <= 0 || bh <= 0) return;
  // A 40 x 50 grid gives k = 6, and columns 6 to 33 are scanned.
  const std::int32_t k = 3 * std::min(bw, bh) / 20;
  for (std::int32_t y = 0; y < bh; ++y) {
    std::uint8_t* row = mask + static_cast<size_t>(y) * bw;
    std::int32_t run = 0;
    std::int32_t lookRun = 0;
    bool filling = false;
    for (std::int32_t x = k; x <= bw - k - 1; ++x) {
      if (row[x] == kSet) {
        if (filling) {
          filling = false;
          run = 0;
          lookRun = 0;
        }
        // run counts steps from one set cell to the next, so run > 6 takes eight set cells in a
        // row.
        run = (x > 0 && row[x - 1] == kSet) ? run + 1 : 0;
      } else if (row[x] == 0) {
        if (filling) {
          row[x] = kSet;
        } else if (run > k) {
          // Looks for an equally long run to the right, passing over shorter ones, before anything
          // is filled. Filling then goes on cell by cell and stops at the first set cell, even if
          // that belongs to a short run.
          std::int32_t j = x + 2;
          for (; j < bw; ++j) {
            if (row[j] != kSet) continue;
            lookRun = (row[j - 1] != kSet) ? 0 : lookRun + 1;
            if (lookRun > k) break;
          }
          if (j >= bw) break;  // the look-ahead reached the row end: this row is done
          row[x] = kSet;
          filling = true;
        }
      }
    }
  }
}

void ErodeMask(std::uint8_t* mask, std::int32_t bw, std::int32_t bh) {
  if (mask == nullptr || bw < 3 || bh < 3) return;
  // Neighbours are read from the copy, so one call removes one layer. Reading the live mask would
  // let each cleared cell clear the next. Border cells are never changed, but a 0 there clears the
  // inner cell beside it.
  const std::vector<std::uint8_t> old(mask, mask + Area(bw, bh));
  for (std::int32_t y = 1; y <= bh - 2; ++y)
    for (std::int32_t x = 1; x <= bw - 2; ++x) {
      const size_t i = static_cast<size_t>(y) * bw + x;
      if (old[i] == 0) continue;
      if (old[i - 1] == 0 || old[i + 1] == 0 || old[i - bw] == 0 || old[i + bw] == 0) mask[i] = 0;
    }
}

}  // namespace vexa::algorithm
