/*
 * Measures the ridge spacing of each inner 8 x 8 block and spreads it to blocks where the
 * measurement failed. EstimateRidgePeriod runs the stages in order: ExtractBlockProfiles samples a
 * grey profile per block along a grid chosen by its sector, PeriodFromProfiles turns the profile's
 * extrema into a period, and FillPeriodMap fills and smooths the map. Between the stages a
 * positive value is a period in tenths of a sample, a negative one asks to be filled, and 0 marks
 * a block without a usable sector, which stays 0 to the end.
 */
#include "algorithm/extract/ridge_period.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "algorithm/extract/ridge_period_tables.h"

namespace vexa::algorithm {
namespace {

constexpr int kBlockSize = 8;
constexpr int kMaxExtrema = 10;
constexpr int kMinExtremumGap = 3;     // extrema of one kind closer than this are dropped
constexpr int kMaxMinimumValue = 230;  // brighter minima are not ridges
constexpr int kMinMaximumValue = 20;   // darker maxima are not valleys
constexpr int kNeighbourRadius = 2;    // 5x5 consistency neighbourhood
constexpr int kMaxNeighbourDeviation = 20;

enum class Kind : std::uint8_t { kMinimum = 1, kMaximum = 2 };

struct Extremum {
  int position;
  Kind kind;
};

struct ExtremumList {
  int count = 0;
  Extremum entries[kMaxExtrema];
};

bool IsUsableSector(std::uint8_t s) { return s < kUnusableSector; }

bool IsInnerBlockGrid(std::int32_t bw, std::int32_t bh) { return bw >= kMinPeriodBlocks && bh >= kMinPeriodBlocks; }

// Centre of the sampling grid along one axis: pulled in at the first and last inner
// block so that every grid point stays inside the frame.
int GridCentre(int b, int blocks) {
  // For 10 blocks the centres run 13, 20, 28 up to 60, 67, so only the first and last differ from
  // the usual 8 * b + 4, by one pixel inwards.
  if (b == 1) return 13;
  if (b == blocks - 2) return kBlockSize * b + 3;
  return kBlockSize * b + 4;
}

// True when an entry of `kind` lies among the last two recorded entries fewer than
// kMinExtremumGap samples before k.
bool RecentSameKind(const ExtremumList& list, Kind kind, int k) {
  // Two entries back are enough while kinds alternate. With a minimum at 4 and a maximum at 5, a
  // minimum at 6 is only 2 samples from the first and is dropped.
  for (int i = list.count - 1; i >= 0 && i >= list.count - 2; --i) {
    if (list.entries[i].kind == kind && k - list.entries[i].position < kMinExtremumGap) return true;
  }
  return false;
}

ExtremumList FindExtrema(const std::uint8_t* q) {
  ExtremumList list;
  // Both neighbours are needed, so the first and last samples are never extrema. The scan also
  // stops once the list is full, which keeps the writes inside entries.
  for (int k = 1; k <= kProfileSamples - 2 && list.count < kMaxExtrema; ++k) {
    const int a = q[k - 1];
    const int v = q[k];
    const int b = q[k + 1];
    // One side may be equal, so flat stretches count at their edges. In 50 40 40 50 both middle
    // samples qualify and the gap rule drops the second; a flat bottom of four samples is recorded
    // twice, 3 apart, and PeriodFromExtrema then refuses the two minima in a row.
    if (v <= a && v <= b && (v < a || v < b)) {
      if (!RecentSameKind(list, Kind::kMinimum, k) && v <= kMaxMinimumValue)
        list.entries[list.count++] = {k, Kind::kMinimum};
    } else if (v >= a && v >= b && (v > a || v > b)) {
      if (!RecentSameKind(list, Kind::kMaximum, k) && v >= kMinMaximumValue)
        list.entries[list.count++] = {k, Kind::kMaximum};
    }
  }
  return list;
}

// Mean spacing of the entries of one kind, in tenths of a sample; 0 when fewer than two.
std::int32_t MeanSpacing(const ExtremumList& list, Kind kind) {
  int first = -1;
  int last = -1;
  int n = 0;
  for (int i = 0; i < list.count; ++i) {
    if (list.entries[i].kind != kind) continue;
    if (first < 0) first = list.entries[i].position;
    last = list.entries[i].position;
    ++n;
  }
  if (n < 2) return 0;
  // Entries are in rising order, so only the first and last matter: minima at 4, 13 and 23 give 10
  // * 19 / 2 = 95.
  return 10 * (last - first) / (n - 1);
}

std::int32_t PeriodFromExtrema(const ExtremumList& list) {
  if (list.count < 2) return kPeriodNone;
  // Two neighbours of one kind mean that an extremum between them was missed or filtered out, so
  // the spacing cannot be relied on.
  for (int i = 1; i < list.count; ++i) {
    if (list.entries[i].kind == list.entries[i - 1].kind) return kPeriodNone;
  }
  std::int32_t period = MeanSpacing(list, Kind::kMinimum);
  if (period == 0) period = MeanSpacing(list, Kind::kMaximum);
  // Reached only with one minimum and one maximum, which lie half a period apart, hence 20 instead
  // of 10: positions 6 and 11 give 100.
  if (period == 0) period = 20 * std::abs(list.entries[1].position - list.entries[0].position);
  if (period < kMinRidgePeriod || period > kMaxRidgePeriod) return kPeriodNone;
  return period;
}

// Regularity of the spacings and contrast between neighbouring extrema.
std::int32_t CheckRegularity(const ExtremumList& list, const std::uint8_t* q, std::int32_t period) {
  // Longer periods may vary more between spacings but must show more contrast: tolerance 2 and
  // contrast 15 up to 90, 3 and 25 up to 110, 4 and 25 above.
  int tolerance = 2;
  int contrast = 15;
  if (period > 110) {
    tolerance = 4;
    contrast = 25;
  } else if (period > 90) {
    tolerance = 3;
    contrast = 25;
  }
  for (int i = 1; i < list.count; ++i) {
    const int d = list.entries[i].position - list.entries[i - 1].position;
    // The spacings run from one extremum to the next, about half a period each. Comparing two of
    // them takes three extrema, so a list of two is tested for contrast only.
    if (i >= 2) {
      const int previous = list.entries[i - 1].position - list.entries[i - 2].position;
      if (std::abs(d - previous) > tolerance) return kPeriodIrregular;
    }
    if (std::abs(q[list.entries[i].position] - q[list.entries[i - 1].position]) < contrast) return kPeriodLowContrast;
  }
  return period;
}

std::int32_t SampleSum(const std::uint8_t* centre, const std::ptrdiff_t* offsets) {
  std::int32_t sum = 0;
  for (int j = 0; j < kPointsPerSample; ++j) sum += centre[offsets[j]];
  return sum;
}

// Gaussian fill of one block: weighted mean of the positive values of its 7x7
// neighbourhood. A neighbourhood whose positive blocks all sit on zero weights has no
// value to give, like one without positive blocks.
std::int32_t GaussianFillValue(const std::int32_t* v, int bw, int bh, int bx, int by, std::int32_t own) {
  std::int64_t weighted = 0;
  std::int64_t weights = 0;
  for (int dy = -kGaussianFillRadius; dy <= kGaussianFillRadius; ++dy) {
    const int y = by + dy;
    if (y < 0 || y >= bh) continue;
    for (int dx = -kGaussianFillRadius; dx <= kGaussianFillRadius; ++dx) {
      const int x = bx + dx;
      if (x < 0 || x >= bw || (dx == 0 && dy == 0)) continue;
      const std::int32_t value = v[y * bw + x];
      // Blocks without a sector and failed blocks add neither value nor weight, so the result is a
      // mean over blocks with a period.
      if (value <= 0) continue;
      const std::int32_t w = kGaussianFillWeights[dy + kGaussianFillRadius][dx + kGaussianFillRadius];
      weighted += static_cast<std::int64_t>(w) * value;
      weights += w;
    }
  }
  if (weights == 0) return own;
  return static_cast<std::int32_t>(weighted / weights);
}

// Row fill along one line of blocks; `at(i)` addresses block i of the line (1..n-2 inner).
template <typename At>
void FillLine(int n, At at) {
  // Index of the last positive block before the current hole, or -1 while no positive block
  // precedes it.
  int gap = -1;
  for (int b = 1; b <= n - 2; ++b) {
    const std::int32_t value = at(b);
    if (value <= 0) continue;
    if (b > 1 && at(b - 1) <= 0) {
      if (gap >= 0) {
        // Straight line between the two sides of the hole, counted back from b. With 100 at block
        // 2 and 80 at block 6 the step is 20 / 4 = 5, and blocks 5, 4 and 3 become 85, 90 and 95.
        const std::int32_t step = (at(gap) - value) / (b - gap);
        for (int i = 1; i <= b - gap - 1; ++i) {
          // Only negative blocks are overwritten; a 0 inside the hole has no usable sector and
          // must stay 0.
          if (at(b - i) != 0) at(b - i) = value + i * step;
        }
      } else {
        // A hole at the start of the line has no left side to interpolate from, so it takes the
        // first positive value unchanged.
        for (int i = 1; i <= b - 1; ++i) {
          if (at(i) != 0) at(i) = value;
        }
      }
      gap = -1;
    }
    // Reads as far as block n - 1, the border, which is looked at but never written.
    if (at(b + 1) <= 0) gap = b;
  }
  // The line ended inside a hole, so the last positive value is carried on to the last inner
  // block.
  if (gap >= 0) {
    for (int b = gap + 1; b <= n - 2; ++b) {
      if (at(b) != 0) at(b) = at(gap);
    }
  }
}

// The block's own value takes part when positive. Neighbours outside the grid are skipped, and
// with no positive value around the block keeps its own.
std::int32_t MeanOfPositive3x3(const std::int32_t* v, int bw, int bh, int bx, int by, std::int32_t own) {
  std::int32_t sum = 0;
  std::int32_t count = 0;
  for (int y = by - 1; y <= by + 1; ++y) {
    if (y < 0 || y >= bh) continue;
    for (int x = bx - 1; x <= bx + 1; ++x) {
      if (x < 0 || x >= bw) continue;
      if (v[y * bw + x] > 0) {
        sum += v[y * bw + x];
        ++count;
      }
    }
  }
  return count > 0 ? sum / count : own;
}

}  // namespace

void ExtractBlockProfiles(std::int32_t paddedWidth, const std::uint8_t* frame, std::int32_t paddedHeight,
                          const std::uint8_t* sectors, std::uint8_t* profiles) noexcept {
  if (frame == nullptr || sectors == nullptr || profiles == nullptr) return;
  const int bw = paddedWidth / kBlockSize;
  const int bh = paddedHeight / kBlockSize;
  if (!IsInnerBlockGrid(bw, bh)) return;

  // Frame offsets of every grid point, per sector and sample.
  std::ptrdiff_t offsets[kRidgeSectors][kProfileSamples][kPointsPerSample];
  // Turning the grid into plain frame offsets once leaves a single addition per point in the block
  // loop.
  for (int s = 0; s < kRidgeSectors; ++s)
    for (int k = 0; k < kProfileSamples; ++k)
      for (int j = 0; j < kPointsPerSample; ++j)
        offsets[s][k][j] =
            static_cast<std::ptrdiff_t>(kRidgeSamplingGrid.dy[s][k][j]) * paddedWidth + kRidgeSamplingGrid.dx[s][k][j];

  for (int by = 1; by <= bh - 2; ++by) {
    const int cy = GridCentre(by, bh);
    for (int bx = 1; bx <= bw - 2; ++bx) {
      const std::uint8_t s = sectors[by * bw + bx];
      // Must come before s is used as an index into offsets. The profile of a skipped block is not
      // written, so the caller provides a cleared buffer.
      if (!IsUsableSector(s)) continue;
      const std::uint8_t* centre = frame + static_cast<std::ptrdiff_t>(cy) * paddedWidth + GridCentre(bx, bw);
      int p[kProfileSamples];
      for (int k = 0; k < kProfileSamples; ++k) p[k] = SampleSum(centre, offsets[s][k]) / kPointsPerSample;
      std::uint8_t* q = profiles + static_cast<std::ptrdiff_t>(by * bw + bx) * kProfileSamples;
      // Smooths over three samples, or two at the ends, reading only the raw p: 30, 60, 90 at the
      // start give q[0] = 45 and q[1] = 60.
      q[0] = static_cast<std::uint8_t>((p[0] + p[1]) / 2);
      for (int k = 1; k <= kProfileSamples - 2; ++k) q[k] = static_cast<std::uint8_t>((p[k - 1] + p[k] + p[k + 1]) / 3);
      q[kProfileSamples - 1] = static_cast<std::uint8_t>((p[kProfileSamples - 2] + p[kProfileSamples - 1]) / 2);
    }
  }
}

void PeriodFromProfiles(std::int32_t paddedWidth, std::int32_t paddedHeight, const std::uint8_t* sectors,
                        const std::uint8_t* profiles, std::int32_t* periods) noexcept {
  if (sectors == nullptr || profiles == nullptr || periods == nullptr) return;
  const int bw = paddedWidth / kBlockSize;
  const int bh = paddedHeight / kBlockSize;
  // The inner blocks run from 1 to bw - 2, so a side of fewer than 3 blocks has none.
  if (bw < 3 || bh < 3) return;

  // Extrema, period, regularity and contrast depend on the block's own profile only.
  for (int by = 1; by <= bh - 2; ++by) {
    for (int bx = 1; bx <= bw - 2; ++bx) {
      const int i = by * bw + bx;
      if (!IsUsableSector(sectors[i])) {
        // The passes of FillPeriodMap test for negative or non-zero values, so this 0 keeps the
        // block out of all of them.
        periods[i] = 0;
        continue;
      }
      const std::uint8_t* q = profiles + static_cast<std::ptrdiff_t>(i) * kProfileSamples;
      const ExtremumList list = FindExtrema(q);
      std::int32_t period = PeriodFromExtrema(list);
      if (period > 0) period = CheckRegularity(list, q, period);
      periods[i] = period;
    }
  }

  // Neighbour consistency, in place: a block marked here no longer counts for later ones.
  for (int by = 1; by <= bh - 2; ++by) {
    for (int bx = 1; bx <= bw - 2; ++bx) {
      const int i = by * bw + bx;
      if (!IsUsableSector(sectors[i]) || periods[i] < 0) continue;
      std::int32_t sum = 0;
      std::int32_t count = 0;
      for (int y = by - kNeighbourRadius; y <= by + kNeighbourRadius; ++y) {
        if (y < 0 || y >= bh) continue;
        for (int x = bx - kNeighbourRadius; x <= bx + kNeighbourRadius; ++x) {
          if (x < 0 || x >= bw || (x == bx && y == by)) continue;
          if (periods[y * bw + x] > 0) {
            sum += periods[y * bw + x];
            ++count;
          }
        }
      }
      // The block itself is left out of the mean. A period of 115 among neighbours averaging 90 is
      // 25 off and becomes an outlier, while a block without positive neighbours has nothing to be
      // compared with and stays.
      if (count > 0 && std::abs(sum / count - periods[i]) > kMaxNeighbourDeviation) periods[i] = kPeriodOutlier;
    }
  }
}

bool FillPeriodMap(std::int32_t paddedWidth, std::int32_t paddedHeight, std::int32_t* periods) noexcept {
  if (periods == nullptr) return true;
  const int bw = paddedWidth / kBlockSize;
  const int bh = paddedHeight / kBlockSize;
  if (bw < 3 || bh < 3) return true;
  const std::size_t blocks = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh);
  std::vector<std::int32_t> copy;
  // The copy is the only allocation and comes before any change, so on false the periods are as
  // they were. The exception must be caught here because the function is noexcept.
  try {
    copy.assign(periods, periods + blocks);
  } catch (const std::bad_alloc&) {
    return false;
  }

  // 1. Gaussian fill, reading the values as they were before the pass.
  for (int by = 1; by <= bh - 2; ++by)
    for (int bx = 1; bx <= bw - 2; ++bx) {
      const int i = by * bw + bx;
      if (periods[i] < 0) copy[i] = GaussianFillValue(periods, bw, bh, bx, by, periods[i]);
    }
  std::memcpy(periods, copy.data(), blocks * sizeof(std::int32_t));

  // 2. and 3. Row fill, then column fill. Each writes only behind its scan position, so
  // working in place reads exactly the values of the previous pass.
  for (int by = 1; by <= bh - 2; ++by) {
    std::int32_t* row = periods + by * bw;
    FillLine(bw, [row](int b) -> std::int32_t& { return row[b]; });
  }
  // A row without any positive value comes out of the row pass unchanged; the columns can now
  // bring it values from the rows above and below.
  for (int bx = 1; bx <= bw - 2; ++bx) {
    std::int32_t* column = periods + bx;
    FillLine(bh, [column, bw](int b) -> std::int32_t& { return column[b * bw]; });
  }

  // 4. 3x3 mean of the positive values, again from the previous pass.
  std::memcpy(copy.data(), periods, blocks * sizeof(std::int32_t));
  // Unlike the fill, this smooths measured blocks too. Only zeros are passed over, and the border
  // is left alone.
  for (int by = 1; by <= bh - 2; ++by)
    for (int bx = 1; bx <= bw - 2; ++bx) {
      const int i = by * bw + bx;
      if (periods[i] != 0) copy[i] = MeanOfPositive3x3(periods, bw, bh, bx, by, periods[i]);
    }
  std::memcpy(periods, copy.data(), blocks * sizeof(std::int32_t));
  return true;
}

bool EstimateRidgePeriod(std::int32_t paddedWidth, std::int32_t paddedHeight, const std::uint8_t* frame,
                         const std::uint8_t* sectors, std::uint8_t* ridgePeriodMap) noexcept {
  if (frame == nullptr || sectors == nullptr || ridgePeriodMap == nullptr) return true;
  if (paddedWidth <= 0 || paddedHeight <= 0) return true;
  const int bw = paddedWidth / kBlockSize;
  const int bh = paddedHeight / kBlockSize;
  const std::size_t blocks = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh);
  // Cleared before the size check and the allocations, so a small grid or a lack of memory leaves
  // a map of zeros. The buffer must hold one byte per block.
  std::memset(ridgePeriodMap, 0, blocks);
  if (!IsInnerBlockGrid(bw, bh)) return true;

  std::vector<std::uint8_t> profiles;
  std::vector<std::int32_t> periods;
  try {
    // The zeros are needed: the stages below write inner blocks only, and the fill passes read the
    // border as blocks without a value.
    profiles.assign(blocks * kProfileSamples, 0);
    periods.assign(blocks, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  ExtractBlockProfiles(paddedWidth, frame, paddedHeight, sectors, profiles.data());
  PeriodFromProfiles(paddedWidth, paddedHeight, sectors, profiles.data(), periods.data());
  if (!FillPeriodMap(paddedWidth, paddedHeight, periods.data())) return false;
  // Positive values come from accepted periods by averaging or interpolation, so they stay between
  // kMinRidgePeriod and kMaxRidgePeriod.
  for (std::size_t i = 0; i < blocks; ++i) ridgePeriodMap[i] = static_cast<std::uint8_t>(periods[i] & 0xFF);
  return true;
}

}  // namespace vexa::algorithm
