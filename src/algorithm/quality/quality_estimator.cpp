/*
 * Rates a fingerprint image by reducing it to a few sums and ratios and turning those into one
 * number. The public entry points check the arguments and contain allocation failures, then
 * Estimate runs the steps: BuildForeground prepares orientations, masks and clarity, LocateCore
 * supplies the reference point, and QualityScoreFromStatistics combines the totals. Work moves
 * between three grids (pixels, half-resolution cells and blocks), and buffers are sized from
 * Grids. The order of steps matters, because the image, the orientation codes and the foreground
 * are reworked in place and later steps rely on the changed contents.
 */
#include "algorithm/quality/quality_estimator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "algorithm/quality/quality_core.h"
#include "algorithm/quality/quality_mask.h"
#include "algorithm/quality/quality_orientation.h"
#include "algorithm/quality/quality_ridges.h"

namespace vexa::algorithm {

namespace {

using Map = std::vector<std::uint8_t>;

inline size_t Area(std::int32_t w, std::int32_t h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }

constexpr std::uint8_t kForeground = 255;

struct Grids {
  std::int32_t w, h, hw, hh, bw, bh;
  size_t pixels() const { return Area(w, h); }
  size_t cells() const { return Area(hw, hh); }
  size_t blocks() const { return Area(bw, bh); }
};

// Distance from the core to the first foreground pixel met coming from the far end of
// its column or row, 0 when none is met.
struct EdgeDistances {
  std::int32_t down = 0, up = 0, right = 0, left = 0;
};

// Each scan starts at the image border and moves towards the core, so holes between the core and
// the outermost foreground pixel do not shorten the distance. With cy = 60 and the lowest
// foreground pixel of that column in row 89, down is 29. The core must lie inside the image, since
// its row and column are used as indices.
EdgeDistances DistancesToForegroundEdge(const Map& fg, std::int32_t w, std::int32_t h, std::int32_t cx,
                                        std::int32_t cy) {
  auto at = [&](std::int32_t x, std::int32_t y) { return fg[static_cast<size_t>(y) * w + x] == kForeground; };
  EdgeDistances e;
  for (std::int32_t r = h - 1; r >= cy + 1; --r)
    if (at(cx, r)) {
      e.down = r - cy;
      break;
    }
  for (std::int32_t r = 0; r <= cy - 1; ++r)
    if (at(cx, r)) {
      e.up = cy - r;
      break;
    }
  for (std::int32_t c = w - 1; c >= cx + 1; --c)
    if (at(c, cy)) {
      e.right = c - cx;
      break;
    }
  for (std::int32_t c = 0; c <= cx - 1; ++c)
    if (at(c, cy)) {
      e.left = cx - c;
      break;
    }
  return e;
}

// Ratio of the shorter to the longer distance, from 0 to 1: 30 and 40 give 0.75. A missing side
// gives 0, which also avoids dividing 0 by 0.
double Balance(std::int32_t p, std::int32_t q) {
  if (p == 0 || q == 0) return 0.0;
  return static_cast<double>(std::min(p, q)) / static_cast<double>(std::max(p, q));
}

// Steps 1 to 10: the smoothed image, the orientation pair and the final foreground.
struct ForegroundStage {
  Map image, fineCode, coarseCode, meanRel, pixelDiff, foreground, clarityBlocks;
};

// Expects at least g.pixels() bytes in source and copies them, so the caller's image is not
// altered by the smoothing here or the later ridge filter.
ForegroundStage BuildForeground(const Grids& g, const std::uint8_t* source) {
  ForegroundStage s;
  s.image.assign(source, source + g.pixels());
  Smooth3x3(g.w, g.h, s.image.data());

  Map mean(g.pixels()), deviation(g.pixels()), classes(g.pixels()), halfClasses(g.cells());
  LocalMeanDeviation(mean.data(), deviation.data(), s.image.data(), g.w, g.h, 8);
  PixelClassMap(classes.data(), deviation.data(), g.w, g.h);
  ResampleNearest(classes.data(), g.w, g.h, halfClasses.data(), g.hw, g.hh);

  s.fineCode.resize(g.cells());
  s.coarseCode.resize(g.cells());
  Map fineRel(g.cells()), coarseRel(g.cells());
  EstimateOrientationPair(s.image.data(), g.w, g.h, s.fineCode.data(), s.coarseCode.data(), fineRel.data(),
                          coarseRel.data(), halfClasses.data(), g.hw, g.hh);

  s.meanRel.resize(g.cells());
  // The sum is formed as int, so two values up to 255 cannot overflow before the halving.
  for (size_t i = 0; i < g.cells(); ++i) s.meanRel[i] = static_cast<std::uint8_t>((fineRel[i] + coarseRel[i]) / 2);
  s.pixelDiff.resize(g.cells());
  // Taken before FlagLowReliabilityArea receives the fine codes, so the differences rest on the
  // codes as estimated.
  OrientationDifferenceMap(s.pixelDiff.data(), s.fineCode.data(), s.coarseCode.data(), g.hw, g.hh);
  FlagLowReliabilityArea(s.fineCode.data(), s.meanRel.data(), g.hw, g.hh, 5);

  Map expandedFine(g.pixels());
  ExpandBlocks(s.fineCode.data(), g.hw, g.hh, expandedFine.data(), g.w, g.h);

  Map contrast(g.blocks()), blockMask(g.blocks()), relScore(g.blocks());
  BlockContrastMap(s.image.data(), g.w, g.h, contrast.data(), blockMask.data(), g.bw, g.bh, kQualityBlockSize);
  CleanBlockMask(blockMask.data(), g.bw, g.bh);
  // Receives the mask already cleaned after the contrast step, and the result is cleaned once more
  // before it is expanded to pixels.
  BlockDarknessMap(s.meanRel.data(), g.hw, g.hh, relScore.data(), blockMask.data(), g.bw, g.bh, kQualityBlockSize);
  CleanBlockMask(blockMask.data(), g.bw, g.bh);

  Map expandedMask(g.pixels());
  ExpandBlocks(blockMask.data(), g.bw, g.bh, expandedMask.data(), g.w, g.h);
  s.foreground.resize(g.pixels());
  for (size_t i = 0; i < g.pixels(); ++i)
    s.foreground[i] = (expandedFine[i] == 0 || expandedMask[i] == kForeground) ? kForeground : 0;

  // The pixel mask so far is an intermediate result. It is sampled down to blocks, cleaned, filled
  // and eroded there, then expanded over the same buffer, so later steps see a foreground with
  // block-shaped edges.
  Map blockForeground(g.blocks());
  ResampleNearest(s.foreground.data(), g.w, g.h, blockForeground.data(), g.bw, g.bh);
  CleanBlockMask(blockForeground.data(), g.bw, g.bh);
  FillMaskRowGaps(blockForeground.data(), g.bw, g.bh);
  ErodeMask(blockForeground.data(), g.bw, g.bh);
  ExpandBlocks(blockForeground.data(), g.bw, g.bh, s.foreground.data(), g.w, g.h);

  s.clarityBlocks.resize(g.blocks());
  for (size_t i = 0; i < g.blocks(); ++i)
    s.clarityBlocks[i] = static_cast<std::uint8_t>((contrast[i] + relScore[i]) >> 1);
  return s;
}

// Relies on EstimateFingerprintQualityDetailed for the size and null checks on the image. The
// result is gathered in a local and copied to out at the end, so an exception on the way leaves
// out untouched.
bool Estimate(std::int32_t w, std::int32_t h, const std::uint8_t* source, const std::uint8_t* templ,
              size_t templateSize, QualityStatistics* out) {
  const Grids g{w, h, w >> 1, h >> 1, w / kQualityBlockSize, h / kQualityBlockSize};
  ForegroundStage s = BuildForeground(g, source);
  QualityStatistics st;

  Map clarity(g.pixels());
  ExpandBlocks(s.clarityBlocks.data(), g.bw, g.bh, clarity.data(), g.w, g.h);
  for (size_t i = 0; i < g.pixels(); ++i)
    if (s.foreground[i] == kForeground) {
      ++st.foreground;
      st.clarity += clarity[i];
    }

  // Step 11: block orientations; the unreliable marks travel from fine to coarse and back.
  for (size_t i = 0; i < g.cells(); ++i) s.coarseCode[i] |= s.fineCode[i] & kUnreliableBit;
  Map fineBlock(g.blocks()), coarseBlock(g.blocks());
  BlockOrientationFromPixels(g.hw, g.hh, g.bw, g.bh, s.fineCode.data(), fineBlock.data());
  SmoothOrientation(fineBlock.data(), g.bw, g.bh, 1);
  BlockOrientationFromPixels(g.hw, g.hh, g.bw, g.bh, s.coarseCode.data(), coarseBlock.data());
  // Done after SmoothOrientation, so marks taken over from the coarse blocks do not enter the
  // smoothing of the fine ones.
  for (size_t i = 0; i < g.blocks(); ++i) fineBlock[i] |= coarseBlock[i] & kUnreliableBit;

  // Step 12: foreground pixels whose blocks agree but whose pixels do not.
  Map blockDiff(g.blocks()), expandedDiff(g.pixels());
  OrientationDifferenceMap(blockDiff.data(), fineBlock.data(), coarseBlock.data(), g.bw, g.bh);
  ExpandBlocks(blockDiff.data(), g.bw, g.bh, expandedDiff.data(), g.w, g.h);
  for (std::int32_t y = 0; y < g.h; ++y) {
    // An odd last row or column reads the last half-resolution cell.
    const std::uint8_t* diffRow = s.pixelDiff.data() + static_cast<size_t>(std::min(y >> 1, g.hh - 1)) * g.hw;
    for (std::int32_t x = 0; x < g.w; ++x) {
      const size_t i = static_cast<size_t>(y) * g.w + x;
      // At width 301 there are 150 cells per row; x = 300 would ask for cell 150, and the limit
      // turns that into 149.
      if (s.foreground[i] == kForeground && expandedDiff[i] <= 5 && diffRow[std::min(x >> 1, g.hw - 1)] > 3)
        ++st.disagreeing;
    }
  }

  // Steps 13 to 16: core, repaired coarse field, filtered image and ridge periods.
  Map coreMap(g.blocks());
  std::int32_t points[9] = {};
  // LocateCore derives its own block grid with width >> 3, so coreMap and the block maps match it
  // only while kQualityBlockSize is 8. It runs before CorrectSingularRegions, which needs the
  // points.
  LocateCore(g.w, g.h, fineBlock.data(), coarseBlock.data(), s.fineCode.data(), coreMap.data(), points);
  CorrectSingularRegions(s.fineCode.data(), s.coarseCode.data(), fineBlock.data(), coarseBlock.data(), blockDiff.data(),
                         g.hw, g.hh, points);
  DirectionalRidgeFilter(g.w, g.h, s.image.data(), s.coarseCode.data());
  // A copy, because QuantizeDirection8 works in place and coarseBlock should keep its codes.
  Map sectors(coarseBlock), periods(g.blocks());
  QuantizeDirection8(g.bw, g.bh, sectors.data());
  QualityRidgePeriodMap(g.w, g.h, s.image.data(), sectors.data(), periods.data());

  // Step 17: minutiae isolation and positions.
  std::int32_t xs[kMaxIsolationMinutiae], ys[kMaxIsolationMinutiae], n = 0;
  st.isolation = MinutiaeIsolationScore(templ, templateSize, xs, ys, &n);

  // The core; without one, the minutia on the block of largest direction change.
  std::int32_t cx = points[0], cy = points[1];
  // Zero marks an absent core. A real one cannot be 0, since candidates start at block 1, which is
  // cell 4 and pixel 8. If just the second core was found, these entries are still 0 and the
  // minutiae decide.
  if (cx == 0 || cy == 0) {
    std::int32_t best = -1;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int64_t block =
          static_cast<std::int64_t>(ys[i] / kQualityBlockSize) * g.bw + xs[i] / kQualityBlockSize;
      // Positions come from the template and need not fit this image, so the index is computed in
      // 64 bits and checked before use.
      if (block < 0 || block >= static_cast<std::int64_t>(g.blocks())) continue;
      // Starting from -1, a minutia on a block with value 0 can still be chosen; among equal
      // blocks the first minutia wins.
      if (coreMap[static_cast<size_t>(block)] > best) {
        best = coreMap[static_cast<size_t>(block)];
        cx = xs[i];
        cy = ys[i];
      }
    }
  }
  // A core outside the image (a minutia placed there by a foreign template) is absent.
  const bool corePresent = cx > 0 && cy > 0 && cx < g.w && cy < g.h;
  // A core on the background keeps both symmetry values at their defaults, though its position is
  // still reported below.
  if (corePresent && s.foreground[static_cast<size_t>(cy) * g.w + cx] == kForeground) {
    const EdgeDistances e = DistancesToForegroundEdge(s.foreground, g.w, g.h, cx, cy);
    st.symmetryA = Balance(e.down, e.up);
    st.symmetryB = Balance(e.right, e.left);
  }
  if (corePresent) {
    st.coreX = cx;
    st.coreY = cy;
  }

  // Ridge periods over the foreground; pixels right of or below the last whole block
  // (only on images narrower than 72 pixels) count with the last block.
  for (std::int32_t y = 0; y < g.h; ++y) {
    const size_t rowBlocks = static_cast<size_t>(std::min(y / kQualityBlockSize, g.bh - 1)) * g.bw;
    for (std::int32_t x = 0; x < g.w; ++x)
      if (s.foreground[static_cast<size_t>(y) * g.w + x] == kForeground)
        st.periodSum += periods[rowBlocks + static_cast<size_t>(std::min(x / kQualityBlockSize, g.bw - 1))];
  }

  st.score = QualityScoreFromStatistics(static_cast<std::int64_t>(g.pixels()), st.foreground, st.clarity,
                                        st.disagreeing, st.periodSum, st.isolation, st.symmetryA, st.symmetryB);
  *out = st;
  return true;
}

}  // namespace

// Combines the statistics as 0.1 isolation, 0.4 clarity, 0.1 agreement and 0.4 symmetry scaled by
// coverage. The truncations between the steps are part of the result, so merging expressions can
// shift scores. Example: 120000 pixels, 60000 foreground, clarity 9000000, 3000 disagreeing,
// average period value 80, isolation 50, a = 0.5 and b = 0.75 give 51, provided the cap is not
// lower.
std::int32_t QualityScoreFromStatistics(std::int64_t pixels, std::int64_t foreground, std::int64_t clarity,
                                        std::int64_t disagreeing, std::int64_t periodSum, std::int32_t isolation,
                                        double a, double b) {
  const double n = static_cast<double>(pixels);
  // An empty foreground is replaced by the whole image to keep the divisions defined.
  const double fg = static_cast<double>(foreground == 0 ? pixels : foreground);
  const double avg = static_cast<double>(periodSum) / fg;
  // The expected foreground area: 80 percent of the image, at most 85000, then adjusted by the
  // average period value. In the example 96000 is cut to 85000, and an average of 80 leaves it
  // there.
  double t = (0.8 * n >= 85000) ? 85000.0 : std::trunc(0.8 * n);
  if (avg > 90)
    t = std::trunc(t * 1.2);
  else if (avg <= 70)
    t = std::trunc(t * 0.8);
  // 60000 of 85000 gives a coverage of 70. The next line enlarges the area used as divisor when
  // coverage is short: 60000 * (1 + 30 / 130) becomes 73846, which lowers the clarity part.
  const double cov = std::min(100.0, std::trunc((fg / t) * 100));
  const double n2 = std::trunc(fg * (1 + (100 - cov) / 130));
  const double tq = std::trunc(((n2 - static_cast<double>(disagreeing)) / n2) * -100);
  // Maps the agreeing share so that 70 percent gives 0 and 100 percent gives 100; below 70 percent
  // the term turns negative. The example has tq = -95 and so q1 = 92.
  const double q1 = std::trunc(((-30 - tq) / 70) * 100);
  const double q2 = std::trunc((static_cast<double>(clarity) / n2) / 2.5);
  const std::int64_t r = static_cast<std::int64_t>(std::trunc(a * 40 + b * 60));
  // Integer division drops the fraction: r = 20 + 45 = 65 at coverage 70 gives 4550 / 100 = 45.
  const std::int64_t rr = (r * static_cast<std::int64_t>(cov)) / 100;
  const double score = std::trunc(((0.1 * isolation + 0.4 * q2) + 0.1 * q1) + 0.4 * static_cast<double>(rr));
  return static_cast<std::int32_t>(std::min<double>(score, kMaxQualityScore));
}

// Returns false for unusable arguments or when memory runs out, with *out at its defaults in both
// cases. A null out is allowed and the figures are then discarded.
bool EstimateFingerprintQualityDetailed(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                                        size_t imageSize, const std::uint8_t* templ, size_t templateSize,
                                        QualityStatistics* out) noexcept {
  QualityStatistics local;
  if (out == nullptr) out = &local;
  *out = QualityStatistics{};
  // The side limits are tested before Area is reached, so a negative side is not converted to a
  // huge unsigned size. A buffer longer than needed is accepted.
  if (image == nullptr || width < kMinQualityImageSide || height < kMinQualityImageSide ||
      width > kMaxQualityImageSide || height > kMaxQualityImageSide || imageSize < Area(width, height))
    return false;
  try {
    // The function is noexcept, so any exception other than the bad_alloc caught here would end
    // the program.
    return Estimate(width, height, image, templ, templateSize, out);
  } catch (const std::bad_alloc&) {
    *out = QualityStatistics{};
    return false;
  }
}

// Failure is reported as kQualityNotRated in place of a score, so callers must test for it before
// comparing results.
std::int32_t EstimateFingerprintQuality(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                                        size_t imageSize, const std::uint8_t* templ, size_t templateSize) noexcept {
  QualityStatistics st;
  return EstimateFingerprintQualityDetailed(width, height, image, imageSize, templ, templateSize, &st)
             ? st.score
             : kQualityNotRated;
}

std::int32_t ScoreImageQuality(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                               std::size_t imageSize, const std::uint8_t* templ, std::size_t size) noexcept {
  return EstimateFingerprintQuality(width, height, image, imageSize, templ, size);
}

// Passes through ScoreImageQuality and so returns the same scores and the same kQualityNotRated on
// failure.
std::int32_t EstimateImageQuality(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                                  std::size_t imageSize, const std::uint8_t* templ, std::size_t size) noexcept {
  return ScoreImageQuality(width, height, image, imageSize, templ, size);
}

}  // namespace vexa::algorithm
