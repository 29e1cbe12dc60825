#include "algorithm/templates/summary_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "algorithm/common/tables.h"
#include "algorithm/templates/minutiae_template.h"

namespace vexa::algorithm {
namespace {

constexpr std::size_t kMaxSummaryMinutiae = 130;  // templates carry at most 128
constexpr std::int32_t kGridMax = 80;             // cells per side
constexpr std::int32_t kCellSize = 10;            // pixels per cell
constexpr std::int8_t kEmptyCell = -1;
constexpr std::int32_t kWindowHalfX = 149, kWindowHalfY = 171;
constexpr std::int32_t kWideExtent = 250;  // from this half extent on, only minutiae near the reference count
constexpr std::int32_t kNearX = 125, kNearY = 147;
constexpr std::int32_t kMinPairDistance = 20, kMaxPairDistance = 275;

// ---- Projection matrix ------------------------------------------------------------
//
// 48 rows of 512 signed bytes, generated once by this rule:
//   * a xorshift32 generator (shifts 13, 17, 5) seeded with 0x9E3779B9 draws, row by
//     row and entry by entry, v = (next % 9) - 4 (values -4..4); row 0 instead begins
//     with the fixed values -2, 0, 1, 5, -1, -2, 0, 0;
//   * entry (37k + 101) mod 512 of row k is set to 35 and entry (53k + 300) mod 512 to
//     -26 (the two never coincide), so the values span -26..35;
//   * the row is brought to a sum of exactly 0 by stepping entries 8, 9, ... (cyclically,
//     the two fixed extremes left alone) by one towards the needed side while they stay
//     within -4..4.
// A zero row sum makes the projection blind to the shift that NormaliseHistogram adds
// to every bin, and the small row norm (below 100) keeps every projected value of a
// normalised histogram within -127..127 (checked by a test), so no value reaches the
// sign bit.
constexpr std::int8_t kRow0Start[8] = {-2, 0, 1, 5, -1, -2, 0, 0};
constexpr std::uint32_t kProjectionSeed = 0x9E3779B9u;
constexpr std::int32_t kSpread = 4;

std::size_t HighEntry(std::size_t k) { return (37 * k + 101) % kSummaryBins; }
std::size_t LowEntry(std::size_t k) { return (53 * k + 300) % kSummaryBins; }

SummaryProjectionMatrix GenerateProjection() {
  SummaryProjectionMatrix p{};
  std::uint32_t state = kProjectionSeed;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (std::size_t k = 0; k < kSummaryRows; ++k) {
    auto& row = p[k];
    for (std::size_t i = 0; i < kSummaryBins; ++i) {
      const std::int32_t drawn = static_cast<std::int32_t>(next() % (2 * kSpread + 1)) - kSpread;
      row[i] = static_cast<std::int8_t>(k == 0 && i < 8 ? kRow0Start[i] : drawn);
    }
    row[HighEntry(k)] = 35;
    row[LowEntry(k)] = -26;
    std::int32_t sum = 0;
    for (std::int8_t v : row) sum += v;
    for (std::size_t i = 8; sum != 0; i = i + 1 < kSummaryBins ? i + 1 : 8) {
      if (i == HighEntry(k) || i == LowEntry(k)) continue;
      if (sum > 0 && row[i] > -kSpread)
        --row[i], --sum;
      else if (sum < 0 && row[i] < kSpread)
        ++row[i], ++sum;
    }
  }
  return p;
}

// ---- Minutiae -----------------------------------------------------------------------

struct SummaryInput {
  SummaryMinutia List[kMaxSummaryMinutiae];
  std::size_t Count = 0;
  std::int32_t HalfWidth = 0;
  std::int32_t HalfHeight = 0;
};

// The count byte is bounded by the buffer and by the most any template carries.
bool UnpackSummaryMinutiae(const std::uint8_t* templ, std::size_t size, SummaryInput& in) {
  if (templ == nullptr || size < kTemplateHeaderSize) return false;
  const std::size_t n = templ[kOffsetCount];
  const std::uint8_t limit = templ[kOffsetLimit];
  if (n == 0 || n > kMaxTemplateMinutiae || MinutiaeEnd(n, limit) > size) return false;
  if (limit == kLimitLayout62 && n > kLimitLayout62) return false;
  in.Count = n;
  in.HalfWidth = ReadU16(templ + kOffsetHalfWidth);
  in.HalfHeight = ReadU16(templ + kOffsetHalfHeight);
  for (std::size_t i = 0; i < n; ++i) {
    const MinutiaCandidate m = DecodeMinutia(templ + MinutiaOffset(i, limit));
    in.List[i] = {m.X, m.Y, m.Direction};
  }
  return true;
}

// ---- Direction grid -----------------------------------------------------------------

// Directions modulo 64, cells stored column by column.
struct DirectionGrid {
  std::int32_t Columns = 0;
  std::int32_t Rows = 0;
  std::int8_t Cells[kGridMax * kGridMax];

  std::int8_t At(std::int32_t c, std::int32_t r) const { return Cells[c * Rows + r]; }
  std::int8_t& At(std::int32_t c, std::int32_t r) { return Cells[c * Rows + r]; }
  bool Inside(std::int32_t c, std::int32_t r) const { return c >= 0 && c < Columns && r >= 0 && r < Rows; }
};

std::int32_t CircularDifference64(std::int32_t p, std::int32_t q) {
  const std::int32_t d = std::abs(p - q);
  return d >= 32 ? 64 - d : d;
}

// Mean of two directions modulo 64 by the shorter way round.
std::int32_t CircularMean64(std::int32_t v, std::int32_t w) {
  if (std::abs(v - w) >= 32) w -= 64;
  v = (v + w) / 2;
  if (v < 0) v += 128;
  if (v >= 64) v -= 64;
  return v;
}

struct Window {
  std::int32_t X0, X1, Y0, Y1;  // inclusive
  bool Holds(std::int32_t x, std::int32_t y) const { return x >= X0 && x <= X1 && y >= Y0 && y <= Y1; }
};

// Fills an empty cell from up to two cells of growing search areas, the second one
// from another quadrant than the first.
std::int32_t FillEmptyCell(const DirectionGrid& grid, std::int32_t c, std::int32_t r, bool& filled) {
  constexpr std::int32_t kAreas[4][2] = {{1, 1}, {3, 2}, {5, 3}, {7, 4}};
  std::int32_t found = 0, v = 0, firstDc = 0, firstDr = 0;
  for (const auto& area : kAreas) {
    for (std::int32_t dc = -area[0]; dc <= area[0]; ++dc)
      for (std::int32_t dr = -area[1]; dr <= area[1]; ++dr) {
        if (!grid.Inside(c + dc, r + dr)) continue;
        const std::int32_t value = grid.At(c + dc, r + dr);
        if (value == kEmptyCell) continue;
        if (found == 0) {
          v = value, firstDc = dc, firstDr = dr, found = 1;
          continue;
        }
        if (dc * firstDc > 0 && dr * firstDr > 0) continue;
        filled = true;
        return CircularMean64(v, value);
      }
  }
  filled = found > 0;
  return v;
}

// The 21 pattern cells (column offset, row offset) and the direction each should have
// above a loop's top: the third cell of the first line is compared twice (with 60 and
// with 58), and (-1, -3) takes no part.
struct PatternCell {
  std::int8_t Dc, Dr, Value;
};
constexpr PatternCell kPattern[21] = {
    {-3, -3, 48}, {-2, -3, 54}, {-1, -2, 60}, {0, -3, 64}, {1, -3, 4}, {2, -3, 10}, {3, -3, 16},
    {-3, -2, 46}, {-2, -2, 52}, {-1, -2, 58}, {0, -2, 64}, {1, -2, 6}, {2, -2, 12}, {3, -2, 18},
    {-3, -1, 46}, {-2, -1, 52}, {-1, -1, 58}, {0, -1, 64}, {1, -1, 6}, {2, -1, 12}, {3, -1, 18},
};

SummaryPoint ScoreOrientationPattern(const DirectionGrid& grid) {
  SummaryPoint best{0, 0};
  std::int32_t bestScore = -2000000;
  for (std::int32_t c = 3; c <= grid.Columns - 4; ++c)
    for (std::int32_t r = 6; r <= grid.Rows - 7; ++r) {
      const std::int32_t centre = grid.At(c, r - 1);
      if (centre == kEmptyCell) continue;
      std::int32_t spread = 0;
      for (std::int32_t dc = -3; dc <= 3; ++dc)
        for (std::int32_t dr = -3; dr <= 3; ++dr) {
          if (!grid.Inside(c + dc, r + dr)) continue;
          const std::int32_t v = grid.At(c + dc, r + dr);
          if (v != kEmptyCell) spread += CircularDifference64(centre, v);
        }
      std::int32_t score = spread / 2;
      bool complete = true;
      for (const PatternCell& p : kPattern) {
        const std::int32_t v = grid.At(c + p.Dc, r + p.Dr);
        if (v == kEmptyCell) {
          complete = false;
          break;
        }
        score -= CircularDifference64(v, p.Value);
      }
      if (complete && score > bestScore) {
        bestScore = score;
        best = {kCellSize * c, kCellSize * r};
      }
    }
  return best;
}

// ---- Histogram ------------------------------------------------------------------------

std::int32_t Modulo128(std::int32_t v) { return ((v % 128) + 128) % 128; }

struct PairMeasure {
  std::int32_t Distance, AngleI, AngleJ;
};

PairMeasure MeasureMinutiaPair(const SummaryMinutia& i, const SummaryMinutia& j) {
  const std::int32_t dx = j.X - i.X, dy = j.Y - i.Y;
  const std::int32_t t = DirectionOfVector(dx, dy);
  return {ScaledDistance(std::abs(dx), std::abs(dy)), Modulo128(t - i.Direction),
          Modulo128(Modulo128(t + 64) - j.Direction)};
}

std::int32_t WrapToI32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

const SummaryProjectionMatrix& SummaryProjection() noexcept {
  static const SummaryProjectionMatrix matrix = GenerateProjection();
  return matrix;
}

SummaryPoint FindSummaryPatternPoint(const SummaryMinutia* list, std::size_t n, std::int32_t hw, std::int32_t hh,
                                     std::int32_t meanX, std::int32_t meanY) noexcept {
  DirectionGrid grid;
  grid.Columns = 2 * hw / kCellSize;
  grid.Rows = 2 * hh / kCellSize;
  if (grid.Columns > kGridMax || grid.Rows > kGridMax) return {0, 0};
  std::memset(grid.Cells, kEmptyCell, sizeof grid.Cells);
  const Window window{std::max(-hw, meanX - kWindowHalfX), std::min(hw, meanX + kWindowHalfX),
                      std::max(-hh, meanY - kWindowHalfY), std::min(hh, meanY + kWindowHalfY)};
  for (std::size_t i = 0; i < n; ++i) {
    if (!window.Holds(list[i].X, list[i].Y)) continue;
    const std::int32_t c = (list[i].X + hw) / kCellSize, r = (list[i].Y + hh) / kCellSize;
    if (grid.Inside(c, r)) grid.At(c, r) = static_cast<std::int8_t>(list[i].Direction % 64);
  }

  DirectionGrid filled = grid;  // reads see the grid as the minutiae left it
  for (std::int32_t c = 0; c < grid.Columns; ++c) {
    if (!window.Holds(kCellSize * c - hw, window.Y0)) continue;
    for (std::int32_t r = 0; r < grid.Rows; ++r) {
      if (!window.Holds(kCellSize * c - hw, kCellSize * r - hh) || grid.At(c, r) != kEmptyCell) continue;
      bool found = false;
      const std::int32_t v = FillEmptyCell(grid, c, r, found);
      if (found) filled.At(c, r) = static_cast<std::int8_t>(v);
    }
  }
  // Every filled value is below 64 already, so the reduced copy of the scorer equals
  // the grid itself.
  const SummaryPoint p = ScoreOrientationPattern(filled);
  return {p.X - hw, p.Y - hh};
}

void BuildPairHistogram(const SummaryMinutia* list, std::size_t n, std::int32_t hw, std::int32_t hh, std::int32_t refX,
                        std::int32_t refY, std::int32_t bins[kSummaryBins]) noexcept {
  std::fill(bins, bins + kSummaryBins, 0);
  const bool everyMinutia = hw < kWideExtent && hh < kWideExtent;
  std::int32_t radius[kMaxSummaryMinutiae];
  std::size_t index[kMaxSummaryMinutiae];
  std::size_t count = 0;
  for (std::size_t i = 0; i < n && i < kMaxSummaryMinutiae; ++i) {
    const std::int32_t dx = std::abs(list[i].X - refX), dy = std::abs(list[i].Y - refY);
    if (!everyMinutia && (dx >= kNearX || dy >= kNearY)) continue;
    radius[count] = ScaledDistance(dx, dy);
    index[count++] = i;
  }
  for (std::size_t p = 0; p < count; ++p)
    for (std::size_t q = p + 1; q < count; ++q) {
      const PairMeasure m = MeasureMinutiaPair(list[index[p]], list[index[q]]);
      if (m.Distance < kMinPairDistance || m.Distance > kMaxPairDistance) continue;
      const std::int32_t s = (m.Distance - kMinPairDistance) >> 5;
      const std::int32_t w = std::clamp((120 - (radius[p] + radius[q]) / 2) / 10, 1, 10);
      bins[(m.AngleJ >> 4) + 8 * (m.AngleI >> 4) + 64 * s] += w;
      bins[(m.AngleI >> 4) + 8 * (m.AngleJ >> 4) + 64 * s] += w;
    }
  for (std::size_t k = 0; k < kSummaryBins; ++k) bins[k] *= 32;
}

std::uint32_t IntegerSqrt(std::uint32_t v) noexcept {
  std::uint32_t r = 0;
  for (std::uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
  }
  return r;
}

int NormaliseHistogram(std::int32_t out[kSummaryBins], const std::int32_t in[kSummaryBins]) noexcept {
  // Both sums are taken modulo 2^32 and read as signed values, so that every input
  // gives one defined result.
  std::uint32_t sum = 0;
  for (std::size_t k = 0; k < kSummaryBins; ++k) sum += static_cast<std::uint32_t>(in[k]);
  const std::int32_t mean = static_cast<std::int32_t>(sum) / static_cast<std::int32_t>(kSummaryBins);
  std::uint32_t squares = 0;
  for (std::size_t k = 0; k < kSummaryBins; ++k) {
    const std::uint32_t d = static_cast<std::uint32_t>(in[k]) - static_cast<std::uint32_t>(mean);
    squares += d * d;
  }
  const std::int32_t variance = static_cast<std::int32_t>(squares) / static_cast<std::int32_t>(kSummaryBins);
  if (variance == 0) return -1;
  const auto sd = static_cast<std::int32_t>(IntegerSqrt(static_cast<std::uint32_t>(variance)));
  std::int32_t scaled[kSummaryBins];
  std::int32_t lowest = 0;
  for (std::size_t k = 0; k < kSummaryBins; ++k) {
    scaled[k] = WrapToI32((static_cast<std::int64_t>(in[k]) - mean) * 1024) / sd;
    lowest = std::min(lowest, scaled[k]);
  }
  for (std::size_t k = 0; k < kSummaryBins; ++k) out[k] = WrapToI32(static_cast<std::int64_t>(scaled[k]) - lowest);
  return 0;
}

void ProjectSummaryVector(const std::int32_t bins[kSummaryBins], std::uint8_t out[kSummaryRows]) noexcept {
  const SummaryProjectionMatrix& p = SummaryProjection();
  for (std::size_t k = 0; k < kSummaryRows; ++k) {
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < kSummaryBins; ++i)
      s += static_cast<std::uint32_t>(static_cast<std::int32_t>(p[k][i]) * bins[i]);
    const std::int32_t v = static_cast<std::int32_t>(s) >> 15;
    // The matrix keeps normalised histograms within -127..127; a magnitude beyond
    // that (only from sums that wrapped) is held at 127 instead of spilling into the
    // sign bit.
    const std::int32_t magnitude = std::min<std::int32_t>(v < 0 ? -v : v, 127);
    out[k] = static_cast<std::uint8_t>(v < 0 ? 0x80 | magnitude : magnitude);
  }
}

int ComputeSummaryBlock(const std::uint8_t* templ, std::size_t size, std::uint8_t out[kSummaryRows]) noexcept {
  if (out == nullptr) return -1;
  SummaryInput in;
  if (!UnpackSummaryMinutiae(templ, size, in)) return -1;
  std::int32_t sumX = 0, sumY = 0;
  for (std::size_t i = 0; i < in.Count; ++i) sumX += in.List[i].X, sumY += in.List[i].Y;
  const auto n = static_cast<std::int32_t>(in.Count);
  const std::int32_t meanX = sumX / n, meanY = sumY / n;
  const SummaryPoint pattern = FindSummaryPatternPoint(in.List, in.Count, in.HalfWidth, in.HalfHeight, meanX, meanY);
  const std::int32_t refX = (meanX + 2 * pattern.X) / 3, refY = (meanY + 2 * pattern.Y) / 3;
  std::int32_t bins[kSummaryBins];
  BuildPairHistogram(in.List, in.Count, in.HalfWidth, in.HalfHeight, refX, refY, bins);
  NormaliseHistogram(bins, bins);  // a flat histogram is projected as it stands
  ProjectSummaryVector(bins, out);
  return 0;
}

int AppendSummaryBlock(std::uint8_t* templ, std::size_t capacity) noexcept {
  if (templ == nullptr || capacity < kTemplateHeaderSize) return -1;
  if (templ[kOffsetLimit] == kLimitLayout62) return -1;  // no room behind the minutiae
  const std::size_t offset = kTemplateHeaderSize + kMinutiaSize * templ[kOffsetCount];
  if (offset + kSummaryBlockSize > capacity) return -1;
  std::uint8_t block[kSummaryRows];
  if (ComputeSummaryBlock(templ, capacity, block) != 0) return -1;
  std::memcpy(templ + offset, block, kSummaryBlockSize);
  templ[kOffsetFlags] = static_cast<std::uint8_t>(templ[kOffsetFlags] | kFlagSummaryBlock);
  return 0;
}

bool DecodeSummaryBlock(const std::uint8_t* templ, std::size_t size, std::int8_t out[kSummaryValues]) noexcept {
  for (std::size_t k = 0; k < kSummaryValues; ++k) out[k] = 0;
  if (templ == nullptr || size < kTemplateHeaderSize) return false;
  if ((templ[kOffsetFlags] & kFlagSummaryBlock) == 0) return false;
  const std::size_t offset = kTemplateHeaderSize + kMinutiaSize * templ[kOffsetCount];
  if (offset + kSummaryBlockSize > size) return false;
  for (std::size_t k = 0; k < kSummaryValues; ++k) {
    const std::uint8_t b = templ[offset + k];
    const std::int32_t magnitude = b & 0x7F;
    out[k] = static_cast<std::int8_t>((b & 0x80) ? -magnitude : magnitude);
  }
  return true;
}

std::uint32_t SummaryValuesDistance(const std::int8_t* a, const std::int8_t* b) noexcept {
  std::uint32_t sum = 0;
  for (std::size_t k = 0; k < kSummaryValues; ++k) {
    const std::int32_t d = static_cast<std::int32_t>(a[k]) - static_cast<std::int32_t>(b[k]);
    sum += static_cast<std::uint32_t>(d < 0 ? -d : d);
  }
  return sum;
}

std::uint32_t SummaryBlockDistance(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                   std::size_t bSize) noexcept {
  std::int8_t va[kSummaryValues];
  std::int8_t vb[kSummaryValues];
  DecodeSummaryBlock(a, aSize, va);
  DecodeSummaryBlock(b, bSize, vb);
  return SummaryValuesDistance(va, vb);
}

}  // namespace vexa::algorithm
