#include "algorithm/extract/preprocess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "algorithm/extract/window_sum.h"

namespace vexa::algorithm {
namespace {

using Buffer = std::vector<std::uint8_t>;

constexpr int kMaxGrey = 247;             // ceiling of the contrast stretch
constexpr int kStretchSpan = 32;          // headroom of the stretch scale
constexpr int kMeanRadius = 5;            // 11 x 11 means of segmentation and normalisation
constexpr int kCleanRadius = 12;          // 25 x 25 vote of the mask clean-up
constexpr int kCleanMinForeground = 313;  // more than half of 625
constexpr std::uint8_t kForeground = 0;
constexpr std::uint8_t kBackground = 1;
constexpr int kNormalisedLow = 8;
constexpr int kNormalisedHigh = 248;
constexpr int kNormalisedMid = 128;
constexpr int kNormalisedGain = 120;
constexpr int kFlatMargin = 10;

// Truncated mean of the clipped window around every pixel of `source`, into `out`.
template <typename Sum>
void WindowMeanIn(std::int32_t width, std::int32_t height, const std::uint8_t* source, std::int32_t radius,
                  std::uint8_t* out) {
  std::vector<std::int32_t> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) columns[x] = WindowColumns(x, width, radius);
  ForEachWindowRow<Sum>(width, height, source, radius, [&](int y, const Sum* sums, std::int32_t rows) {
    std::uint8_t* row = out + static_cast<size_t>(y) * width;
    const std::int32_t* c = columns.data();
    for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(FloatQuotient(sums[x], rows * c[x]));
  });
}

void WindowMean(std::int32_t width, std::int32_t height, const std::uint8_t* source, std::int32_t radius,
                std::uint8_t* out) {
  const std::int64_t side = 2 * std::int64_t{radius} + 1;
  if (side * side * 255 <= 0xFFFF)
    WindowMeanIn<std::uint16_t>(width, height, source, radius, out);  // the 3 x 3 and 11 x 11 means
  else
    WindowMeanIn<std::int32_t>(width, height, source, radius, out);
}

struct CellLimits {
  std::vector<std::uint8_t> lo, hi;  // per pixel-cell position (x / 2, y / 2), (cw + 1) x (ch + 1)
  int stride = 0;
};

// Smallest and largest cell mean over the existing cells of the 3 x 3 cell
// neighbourhood of every position x / 2, y / 2 a pixel can take (odd sizes reach
// one position past the last cell).
CellLimits NeighbourCellLimits(const std::vector<std::uint8_t>& means, int cw, int ch, int posW, int posH) {
  // Separable: the 3-wide minimum and maximum along each cell row, then down the columns.
  std::vector<std::uint8_t> rowLo(static_cast<size_t>(posW) * ch), rowHi(static_cast<size_t>(posW) * ch);
  for (int cy = 0; cy < ch; ++cy) {
    const std::uint8_t* m = means.data() + static_cast<size_t>(cy) * cw;
    for (int px = 0; px < posW; ++px) {
      const int x0 = std::max(0, px - 1), x1 = std::min(cw - 1, px + 1);
      std::uint8_t lo = 255, hi = 0;
      for (int cx = x0; cx <= x1; ++cx) lo = std::min(lo, m[cx]), hi = std::max(hi, m[cx]);
      rowLo[static_cast<size_t>(cy) * posW + px] = lo;
      rowHi[static_cast<size_t>(cy) * posW + px] = hi;
    }
  }
  CellLimits limits;
  limits.stride = posW;
  limits.lo.assign(static_cast<size_t>(posW) * posH, 255);
  limits.hi.assign(static_cast<size_t>(posW) * posH, 0);
  for (int py = 0; py < posH; ++py) {
    const int y0 = std::max(0, py - 1), y1 = std::min(ch - 1, py + 1);
    std::uint8_t* lo = limits.lo.data() + static_cast<size_t>(py) * posW;
    std::uint8_t* hi = limits.hi.data() + static_cast<size_t>(py) * posW;
    for (int cy = y0; cy <= y1; ++cy) {
      const std::uint8_t* rl = rowLo.data() + static_cast<size_t>(cy) * posW;
      const std::uint8_t* rh = rowHi.data() + static_cast<size_t>(cy) * posW;
      for (int px = 0; px < posW; ++px) lo[px] = std::min(lo[px], rl[px]), hi[px] = std::max(hi[px], rh[px]);
    }
  }
  return limits;
}

}  // namespace

std::int32_t StretchContrast(std::int32_t width, std::int32_t height, const std::uint8_t* source,
                             std::uint8_t* destination) {
  if (width < 2 || height < 2 || source == nullptr || destination == nullptr) return -1;
  try {
    const int cw = width / 2, ch = height / 2;
    std::vector<std::uint8_t> means(static_cast<size_t>(cw) * ch);
    std::int64_t total = 0;
    for (int cy = 0; cy < ch; ++cy)
      for (int cx = 0; cx < cw; ++cx) {
        const std::uint8_t* p = source + static_cast<size_t>(2 * cy) * width + 2 * cx;
        const int sum = p[0] + p[1] + p[width] + p[width + 1];
        total += sum;
        means[static_cast<size_t>(cy) * cw + cx] = static_cast<std::uint8_t>(sum / 4);
      }
    const int mean = static_cast<int>(total / (4 * static_cast<std::int64_t>(cw) * ch));

    std::int64_t darkSum = 0, darkCount = 0;
    for (std::uint8_t m : means)
      if (m <= (3 * mean) / 4) {
        darkSum += m;
        ++darkCount;
      }
    const int darkMean = darkCount > 0 ? static_cast<int>(darkSum / darkCount) : mean;
    const int contrast = std::clamp((128 - darkMean) / 10 + 16, 9, 32);

    const int posW = (width + 1) / 2, posH = (height + 1) / 2;
    const CellLimits limits = NeighbourCellLimits(means, cw, ch, posW, posH);
    // The limits of each pixel of a row, spread from its cell position (x / 2), so the
    // pixel loop runs over plain arrays.
    std::vector<std::int32_t> rowLo(static_cast<size_t>(width)), rowHi(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
      if (y % 2 == 0) {
        const std::uint8_t* lo = limits.lo.data() + static_cast<size_t>(y / 2) * limits.stride;
        const std::uint8_t* hi = limits.hi.data() + static_cast<size_t>(y / 2) * limits.stride;
        for (int x = 0; x < width; ++x) rowLo[x] = lo[x / 2], rowHi[x] = hi[x / 2];
      }
      const std::uint8_t* src = source + static_cast<size_t>(y) * width;
      std::uint8_t* dst = destination + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        const std::int32_t lo = rowLo[x], hi = rowHi[x];
        const std::int32_t k = std::max(0, lo - hi + kStretchSpan);
        const std::int32_t d = kMaxGrey - k;
        const std::int32_t s = src[x];
        const std::int32_t span = hi - lo;
        // Both tests and the quotient are taken for every pixel (no branch, so the loop
        // vectorises); the quotient is only used where span > contrast >= 9.
        const bool stretch = (d - lo > 9) & (span > contrast);
        const std::int32_t scaled = FloatQuotient((s - lo) * d, Choose(stretch, span, 1));
        const std::int32_t stretched = std::max(std::max(0, s - 128), std::min(s, scaled));
        const std::int32_t v = Choose(stretch, stretched, s);
        dst[x] = static_cast<std::uint8_t>(std::min(kMaxGrey, FloatQuotient(v * kMaxGrey, d)));
      }
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

void BoxMean(std::int32_t width, std::int32_t height, std::uint8_t* image, std::int32_t radius) {
  if (width <= 0 || height <= 0) return;
  const Buffer copy(image, image + MapArea(width, height));
  WindowMean(width, height, copy.data(), radius, image);
}

void CleanForegroundMask(std::int32_t width, std::int32_t height, std::uint8_t* mask) {
  if (width <= 0 || height <= 0) return;
  Buffer foreground(MapArea(width, height));
  for (size_t i = 0; i < foreground.size(); ++i) foreground[i] = mask[i] == kForeground ? 1 : 0;
  // At most 625 foreground pixels per window: the counts fit 16 bits.
  auto clean = [&](int y, const std::uint16_t* counts, std::int32_t) {
    std::uint8_t* row = mask + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) row[x] = counts[x] < kCleanMinForeground ? kBackground : row[x];
  };
  ForEachWindowRow<std::uint16_t>(width, height, foreground.data(), kCleanRadius, clean);
}

namespace {

// SegmentForeground, leaving the 11 x 11 mean of the image in `smoothed` (area bytes):
// the local contrast normalisation starts from the same mean.
void SegmentKeepingMean(const std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint8_t* mask,
                        std::uint8_t* smoothed) {
  const size_t area = MapArea(width, height);
  std::memcpy(mask, image, area);  // the unsmoothed grey, until the mask is written
  WindowMean(width, height, image, kMeanRadius, smoothed);
  Buffer gradient(area, 0);
  for (int y = 1; y + 1 < height; ++y)
    for (int x = 1; x + 1 < width; ++x) {
      const size_t at = static_cast<size_t>(y) * width + x;
      const int across = std::abs(image[at + 1] - image[at - 1]);
      const int down = std::abs(image[at + width] - image[at - width]);
      gradient[at] = static_cast<std::uint8_t>(std::max(across, down));
    }
  BoxMean(width, height, gradient.data(), kMeanRadius);

  // Statistics of everything but flat bright background.
  std::int64_t n = 0, greySum = 0, gradientSum = 0;
  for (size_t i = 0; i < area; ++i) {
    const bool counted = !((gradient[i] < 5) & (smoothed[i] > 150));
    n += counted;
    greySum += Choose(counted, mask[i], 0);
    gradientSum += Choose(counted, gradient[i], 0);
  }
  const int meanGrey = static_cast<int>(greySum / (n + 1));
  const int meanGradient = static_cast<int>(gradientSum / (n + 1));

  int k = 20, base = 120;
  if (meanGrey >= 200)
    k = 3, base = 230;
  else if (meanGrey >= 150)
    k = 5, base = 180;
  else if (meanGrey >= 100)
    k = 10, base = 140;

  const int g0 = std::clamp(meanGradient / 4, 2, 3);
  const int g1 = (g0 * k) / 3;
  const int greyLimit = (3 * base) / g0;
  for (size_t i = 0; i < area; ++i) {
    const int g = gradient[i];
    const bool background = (g < g0) | ((g <= g1) & (smoothed[i] > greyLimit));
    mask[i] = background ? kBackground : kForeground;
  }
  CleanForegroundMask(width, height, mask);
}

// NormaliseLocalContrast with `out` already holding the 11 x 11 mean of the image.
void NormaliseFromMean(std::int32_t width, std::uint8_t* out, const std::uint8_t* image, const std::uint8_t* mask,
                       std::int32_t height) {
  const size_t area = MapArea(width, height);
  Buffer deviation(area);
  for (size_t i = 0; i < area; ++i) deviation[i] = static_cast<std::uint8_t>(std::abs(image[i] - out[i]));
  BoxMean(width, height, deviation.data(), kMeanRadius);
  for (size_t i = 0; i < area; ++i) {
    const std::int32_t v = image[i], m = out[i], s = deviation[i];
    // Where s is 0 the quotient is not used; divide by 1 there.
    const std::int32_t t = FloatQuotient((v - m) * kNormalisedGain, Choose(s == 0, 1, s)) + kNormalisedMid;
    const std::int32_t flat = Choose(v > m + kFlatMargin, kNormalisedHigh, kNormalisedLow);
    const std::int32_t value = Choose(s == 0, flat, std::min(std::max(t, kNormalisedLow), kNormalisedHigh));
    out[i] = static_cast<std::uint8_t>(Choose(mask[i] != kForeground, kNormalisedHigh, value));
  }
}

}  // namespace

void SegmentForeground(const std::uint8_t* image, std::int32_t width, std::int32_t height, std::uint8_t* mask) {
  const size_t area = MapArea(width, height);
  if (area == 0) return;
  Buffer smoothed(area);
  SegmentKeepingMean(image, width, height, mask, smoothed.data());
}

void NormaliseLocalContrast(std::int32_t width, std::uint8_t* out, const std::uint8_t* image, const std::uint8_t* mask,
                            std::int32_t height) {
  if (MapArea(width, height) == 0) return;
  WindowMean(width, height, image, kMeanRadius, out);
  NormaliseFromMean(width, out, image, mask, height);
}

void PreprocessImage(const ExtractionGeometry& g, std::uint8_t* image, std::uint8_t* foregroundMask) {
  const std::int32_t w = g.Width, h = g.Height;
  const size_t area = MapArea(w, h);
  StretchContrast(w, h, image, image);  // on failure the image carries on as it was
  BoxMean(w, h, image, 1);
  if (area == 0) return;
  Buffer mask(area), out(area);
  SegmentKeepingMean(image, w, h, mask.data(), out.data());  // out holds the 11 x 11 mean

  const std::int32_t hw = g.HalfWidth();
  for (int y = 0; y < h; y += 2) {
    const std::uint8_t* from = mask.data() + static_cast<size_t>(y) * w;
    std::uint8_t* to = foregroundMask + static_cast<size_t>(g.PadY / 2 + y / 2) * hw + g.PadX / 2;
    for (int x = 0; x < w; x += 2) to[x / 2] = from[x];
  }

  NormaliseFromMean(w, out.data(), image, mask.data(), h);
  BoxMean(w, h, out.data(), 1);
  std::memcpy(image, out.data(), area);
}

}  // namespace vexa::algorithm
