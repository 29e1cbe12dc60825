#include "algorithm/quality/quality_ridges.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/extract/oriented_smoothing.h"
#include "algorithm/extract/ridge_period.h"
#include "algorithm/extract/ridge_period_tables.h"
#include "algorithm/quality/quality_orientation.h"
#include "algorithm/templates/minutiae_template.h"

namespace vexa::algorithm {

namespace {

inline size_t Area(std::int32_t w, std::int32_t h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }

constexpr std::int32_t kKernelReach = 6;  // taps reach at most this far: rows 6..H - 7 need no tests

std::uint8_t MeanOf3x3(const std::uint8_t* old, std::int32_t width, std::int32_t height, std::int32_t x,
                       std::int32_t y) {
  std::int32_t sum = 0, n = 0;
  for (std::int32_t yy = std::max(0, y - 1); yy <= std::min(height - 1, y + 1); ++yy)
    for (std::int32_t xx = std::max(0, x - 1); xx <= std::min(width - 1, x + 1); ++xx) {
      sum += old[static_cast<size_t>(yy) * width + xx];
      ++n;
    }
  return static_cast<std::uint8_t>(sum / n);
}

}  // namespace

void DirectionalRidgeFilter(std::int32_t width, std::int32_t height, std::uint8_t* image,
                            const std::uint8_t* halfCodes) {
  if (image == nullptr || halfCodes == nullptr || width < 2 || height < 2) return;
  const std::int32_t hw = width >> 1, hh = height >> 1;
  const std::vector<std::uint8_t> old(image, image + Area(width, height));
  const OrientedSmoothingKernels& kernels = SmoothingKernels();
  for (std::int32_t y = 0; y < height; ++y) {
    // An odd last row or column reads the last half-resolution cell.
    const std::uint8_t* codes = halfCodes + static_cast<size_t>(std::min(y >> 1, hh - 1)) * hw;
    const bool innerRow = y >= kKernelReach && y < height - kKernelReach;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t c = codes[std::min(x >> 1, hw - 1)] & 127;
      std::uint8_t& out = image[static_cast<size_t>(y) * width + x];
      // Codes 120..126 name no direction and are taken like 127.
      if (c >= kSmoothingCodes) {
        out = MeanOf3x3(old.data(), width, height, x, y);
        continue;
      }
      const std::uint8_t* p = old.data() + static_cast<size_t>(y) * width + x;
      std::int64_t s = static_cast<std::int64_t>(kernels.CentreWeight[c]) * p[0];
      std::int64_t t = kernels.CentreWeight[c];
      const bool inner = innerRow && x >= kKernelReach && x < width - kKernelReach;
      for (std::int32_t i = 0; i < kernels.TapCount[c]; ++i) {
        const std::int32_t dx = kernels.TapDx[c][i], dy = kernels.TapDy[c][i], w = kernels.TapWeight[c][i];
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(dy) * width + dx;
        if (inner) {
          s += static_cast<std::int64_t>(w) * (p[offset] + p[-offset]);
          t += 2 * w;
          continue;
        }
        if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height) {
          s += static_cast<std::int64_t>(w) * p[offset];
          t += w;
        }
        if (x - dx >= 0 && x - dx < width && y - dy >= 0 && y - dy < height) {
          s += static_cast<std::int64_t>(w) * p[-offset];
          t += w;
        }
      }
      out = static_cast<std::uint8_t>(s / t);
    }
  }
}

void QualityBlockProfiles(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                          const std::uint8_t* sectors, std::uint8_t* profiles) {
  if (image == nullptr || sectors == nullptr || profiles == nullptr || width <= 0 || height <= 0) return;
  const std::int32_t bw = width >> 3, bh = height >> 3;
  const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
  for (std::int32_t by = 1; by <= bh - 2; ++by)
    for (std::int32_t bx = 1; bx <= bw - 2; ++bx) {
      const size_t block = static_cast<size_t>(by) * bw + bx;
      const std::uint8_t s = sectors[block];
      if (s >= kUnusableSector) continue;
      std::int32_t p[kProfileSamples];
      for (int k = 0; k < kProfileSamples; ++k) {
        std::int32_t sum = 0, n = 0;
        for (int j = 0; j < kPointsPerSample; ++j) {
          const std::int64_t index = static_cast<std::int64_t>(8 * by + 4 + kRidgeSamplingGrid.dy[s][k][j]) * width +
                                     8 * bx + 4 + kRidgeSamplingGrid.dx[s][k][j];
          if (index < 0 || index >= pixels) continue;
          sum += image[index];
          ++n;
        }
        p[k] = n == 0 ? 255 : sum / n;
      }
      std::uint8_t* q = profiles + block * kProfileSamples;
      q[0] = static_cast<std::uint8_t>((p[0] + p[1]) / 2);
      for (int k = 1; k <= kProfileSamples - 2; ++k) q[k] = static_cast<std::uint8_t>((p[k - 1] + p[k] + p[k + 1]) / 3);
      q[kProfileSamples - 1] = static_cast<std::uint8_t>((p[kProfileSamples - 2] + p[kProfileSamples - 1]) / 2);
    }
}

void QualityRidgePeriodMap(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                           const std::uint8_t* sectors, std::uint8_t* periods) {
  if (image == nullptr || sectors == nullptr || periods == nullptr || width <= 0 || height <= 0) return;
  const size_t blocks = Area(width >> 3, height >> 3);
  std::vector<std::uint8_t> profiles(blocks * kProfileSamples, 0);
  std::vector<std::int32_t> values(blocks, 0);
  QualityBlockProfiles(width, height, image, sectors, profiles.data());
  PeriodFromProfiles(width, height, sectors, profiles.data(), values.data());
  FillPeriodMap(width, height, values.data());
  for (size_t i = 0; i < blocks; ++i) periods[i] = static_cast<std::uint8_t>(values[i] & 0xFF);
}

std::int32_t UnpackMinutiaPositions(const std::uint8_t* templ, size_t size, std::int32_t* xs, std::int32_t* ys) {
  if (xs == nullptr || ys == nullptr) return 0;
  std::fill(xs, xs + kMaxIsolationMinutiae, 0);
  std::fill(ys, ys + kMaxIsolationMinutiae, 0);
  if (templ == nullptr || size < kTemplateHeaderSize) return 0;
  // A count beyond the buffer or the position arrays is cut to what both hold.
  const size_t fits = (size - kTemplateHeaderSize) / kMinutiaSize;
  const std::int32_t n = static_cast<std::int32_t>(
      std::min({static_cast<size_t>(templ[kOffsetCount]), fits, static_cast<size_t>(kMaxIsolationMinutiae)}));
  const std::int32_t halfWidth = ReadU16(templ + kOffsetHalfWidth);
  const std::int32_t halfHeight = ReadU16(templ + kOffsetHalfHeight);
  for (std::int32_t i = 0; i < n; ++i) {
    const MinutiaCandidate m = DecodeMinutia(templ + kTemplateHeaderSize + kMinutiaSize * static_cast<size_t>(i));
    xs[i] = m.X + halfWidth;
    ys[i] = m.Y + halfHeight;
  }
  return n;
}

std::int32_t MinutiaeIsolationScore(const std::uint8_t* templ, size_t size, std::int32_t* xs, std::int32_t* ys,
                                    std::int32_t* count) {
  std::int32_t localX[kMaxIsolationMinutiae], localY[kMaxIsolationMinutiae];
  if (xs == nullptr) xs = localX;
  if (ys == nullptr) ys = localY;
  const std::int32_t n = UnpackMinutiaPositions(templ, size, xs, ys);
  if (count != nullptr) *count = n;
  if (n < 10) return 3 * n;

  constexpr int kBins = 6;       // neighbours closer than 5, 10, .., 30 pixels
  constexpr int kMaxCount = 10;  // counts are limited to 10
  const auto& hypot = Tables().HypotTable;
  std::int32_t histograms[kBins][kMaxCount + 1] = {};
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t bins[kBins] = {};
    for (std::int32_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const std::int32_t dx = std::abs(xs[i] - xs[j]), dy = std::abs(ys[i] - ys[j]);
      const std::int32_t k = std::max(dx / kAtanTableSize, dy / kAtanTableSize) + 1;
      const std::int32_t d = hypot[static_cast<size_t>(dx / k)][static_cast<size_t>(dy / k)] * k;
      if (d < 30) ++bins[d / 5];
    }
    for (int b = 1; b < kBins; ++b) bins[b] += bins[b - 1];
    for (int b = 0; b < kBins; ++b) ++histograms[b][std::min(bins[b], kMaxCount)];
  }
  const std::int32_t a = (histograms[3][0] + histograms[3][1]) * 100 / n;
  const std::int32_t b = (histograms[5][0] + histograms[5][1] + histograms[5][2] + histograms[5][3]) * 100 / n;
  return (a + b) / 2;
}

}  // namespace vexa::algorithm
