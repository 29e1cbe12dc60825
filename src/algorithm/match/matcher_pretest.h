// Lookup tables for the candidate stage's pre-test of a template that meets many others
// (an identification probe), in either role.
//
// The pre-test asks, for a neighbour window of an A minutia and a slot of a B minutia in
// one of the three sectors around it, whether the slot's distance, relative direction
// and direction difference fall within the window's tolerances. Comparing each window
// with every slot costs the same for every pair of templates; with one of the two
// templates fixed, each of the three tests becomes one table row per value (a byte per
// minutia, a bit per sector) and a pair of a window and all slots, or a slot and all
// windows, is three row reads and an AND. The tables admit every slot the exact
// comparison admits (and a few more), so the candidates found are the same.
#pragma once

#include "algorithm/match/matcher_records.h"

namespace vexa::algorithm {

// Rows of the second-role tables per tolerance value: every relative direction, or every
// direction difference modulo 128.
inline constexpr std::int32_t kPretestDirectionRows = kDirections;
// The angle tolerance never exceeds this (the tolerance tables clamp it).
inline constexpr std::int32_t kPretestMaxAngleTolerance = 9;
// Direction tolerances up to this are covered; a template is left without tables when
// the tolerance table holds a larger one.
inline constexpr std::int32_t kPretestMaxDirectionTolerance = 63;

// The rows of the second-role tables a window selects, read from its own bytes: by
// distance, its low end plus its width modulo 256 (its distance plus tolerance, below
// 255, when the distance is pre-tested; 255, the row admitting every slot, when not);
// by relative direction and by direction difference, width x 64 + low end (the
// tolerance x 128 + the low end).
struct PretestRowKeys {
  std::uint32_t Distance;
  std::uint32_t Relative;
  std::uint32_t Direction;
};
inline PretestRowKeys RowKeysOf(const NeighbourWindow& w) noexcept {
  return {static_cast<std::uint8_t>(w.DistanceLow + w.DistanceWidth),
          static_cast<std::uint32_t>(w.RelativeWidth) * 64 + w.RelativeLow,
          static_cast<std::uint32_t>(w.DirectionWidth) * 64 + w.DirectionLow};
}

// The largest direction tolerance of the tolerance table (0 before the matcher's set-up).
std::int32_t PretestDirectionTolerances() noexcept;

// Fills t.Pretest from t's windows and slots (t must be prepared). Leaves it unbuilt
// (Stride 0) when a tolerance lies beyond the tables' reach.
void BuildPretestTables(PreparedTemplate& t);

}  // namespace vexa::algorithm
