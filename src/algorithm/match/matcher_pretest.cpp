#include "algorithm/match/matcher_pretest.h"

#include <algorithm>
#include <cstdlib>

#include "algorithm/match/matcher_setup.h"

namespace vexa::algorithm {
namespace {

constexpr std::int32_t kLaneBytes = 32;
constexpr std::int32_t kDistanceRows = 256;
// A window distance at or beyond this reads the last row, which admits every slot.
constexpr std::int32_t kSaturatedRow = 255;

// Marks `bit` of byte `index` in the rows low, low + 1, ..., low + width (modulo `rows`).
void MarkRange(PretestRows& table, std::int32_t base, std::int32_t rows, std::int32_t stride, std::int32_t low,
               std::int32_t width, std::int32_t index, std::uint8_t bit) {
  for (std::int32_t x = 0; x <= width && x < rows; ++x) {
    const std::int32_t row = base + (low + x) % rows;
    table[static_cast<std::size_t>(row) * stride + index] |= bit;
  }
}

void BuildWindowTables(const PreparedTemplate& t, PretestTables& out) {
  const std::int32_t n = t.Count();
  const std::int32_t stride = out.Stride;
  out.WindowsByDistance.assign(static_cast<std::size_t>(kDistanceRows) * stride, 0);
  out.WindowsByRelative.assign(static_cast<std::size_t>(kDirections) * stride, 0);
  out.WindowsByDirection.assign(static_cast<std::size_t>(kDirections) * stride, 0);
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t w = 0; w < t.Columns.WindowCount[i]; ++w) {
      const NeighbourWindow& win = t.Columns.Windows[i][w];
      const auto bit = static_cast<std::uint8_t>(1u << win.Sector);
      MarkRange(out.WindowsByDistance, 0, kDistanceRows, stride, win.DistanceLow, win.DistanceWidth, i, bit);
      MarkRange(out.WindowsByRelative, 0, kDirections, stride, win.RelativeLow, win.RelativeWidth, i, bit);
      MarkRange(out.WindowsByDirection, 0, kDirections, stride, win.DirectionLow, win.DirectionWidth, i, bit);
    }
  }
}

void BuildSlotTables(const PreparedTemplate& t, std::int32_t directionTolerances, PretestTables& out) {
  const std::int32_t n = t.Count();
  const std::int32_t stride = out.Stride;
  out.SlotsByDistance.assign(static_cast<std::size_t>(kDistanceRows) * stride, 0);
  out.SlotsByRelative.assign(static_cast<std::size_t>(kPretestMaxAngleTolerance + 1) * kDirections * stride, 0);
  out.SlotsByDirection.assign(static_cast<std::size_t>(directionTolerances + 1) * kDirections * stride, 0);
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t s = 0; s < kSectors; ++s) {
      const NeighbourSlot& slot = t.Records[j].Slots[s];
      if (slot.Index >= n || slot.Index == j) continue;  // an empty slot never agrees
      const auto bit = static_cast<std::uint8_t>(1u << s);
      // A window at distance v whose distance is pre-tested (v + its tolerance, at most
      // 20, below 255) has the high end v + tolerance, which grows with v; it admits the
      // slot when |v - d| is within the tolerance. The last row stands for every window
      // whose distance is not pre-tested and admits all.
      const std::int64_t d = slot.Distance;
      const std::int64_t first = std::max<std::int64_t>(0, d - 20);
      const std::int64_t last = std::min<std::int64_t>(kSaturatedRow - 1, d + 20);
      for (std::int64_t v = first; v <= last; ++v) {
        const std::int32_t tol = TolerancesAt(static_cast<std::uint32_t>(v)).Distance;
        if (v + tol < kSaturatedRow && std::llabs(v - d) <= tol)
          out.SlotsByDistance[static_cast<std::size_t>(v + tol) * stride + j] |= bit;
      }
      out.SlotsByDistance[static_cast<std::size_t>(kSaturatedRow) * stride + j] |= bit;
      // A window of tolerance a with the low end x admits directions x to x + 2a modulo
      // 128: the slot's direction r lies in the windows of low ends r - 2a to r.
      for (std::int32_t a = 0; a <= kPretestMaxAngleTolerance; ++a)
        MarkRange(out.SlotsByRelative, a * kDirections, kDirections, stride,
                  (slot.RelativeDirection - 2 * a) & (kDirections - 1), 2 * a, j, bit);
      for (std::int32_t a = 0; a <= directionTolerances; ++a)
        MarkRange(out.SlotsByDirection, a * kDirections, kDirections, stride,
                  (slot.DirectionDifference - 2 * a) & (kDirections - 1), 2 * a, j, bit);
    }
  }
}

}  // namespace

std::int32_t PretestDirectionTolerances() noexcept {
  std::int32_t most = 0;
  for (const ToleranceEntry& e : MatchTables().CappedTolerances) most = std::max<std::int32_t>(most, e.Direction);
  return most;
}

void BuildPretestTables(PreparedTemplate& t) {
  t.Pretest.Stride = 0;
  const std::int32_t n = t.Count();
  const std::int32_t directionTolerances = PretestDirectionTolerances();
  if (n <= 0 || n > kMaxMatchMinutiae || directionTolerances > kPretestMaxDirectionTolerance) return;
  PretestTables tables;
  tables.Stride = (n + kLaneBytes - 1) / kLaneBytes * kLaneBytes;
  BuildWindowTables(t, tables);
  BuildSlotTables(t, directionTolerances, tables);
  t.Pretest = std::move(tables);
}

}  // namespace vexa::algorithm
