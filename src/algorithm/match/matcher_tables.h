// The minutiae matcher's fixed parameters and lookup tables.
//
// Everything here is filled once per process by InitMatcher and read-only afterwards,
// so any number of matches may read it at the same time without a lock.
#pragma once

#include <array>
#include <cstdint>

namespace vexa::algorithm {

// The parameter block of the matcher (the values it reads; the block never changes).
struct MatcherParameters {
  std::int32_t UseAnchor = 1;
  std::int32_t UseLocalRescoring = 1;  // also makes the final score sum PairScore
  std::int32_t UsePropagation = 1;
  std::int32_t UseSorting = 1;
  std::int32_t UseConflictResolution = 1;
  std::int32_t MinCandidateScore = 10;
  std::int32_t MinFinalScore = 20;
  std::int32_t MinMatchingSectors = 2;
  std::int32_t MaxPairOffset = 150;
  std::int32_t MinPairScore = 20;
  std::int32_t MinCountScore = 20;
  std::int32_t SectorCount = 8;
};

// Directions run over 128 steps to a turn.
inline constexpr std::int32_t kDirections = 128;
inline constexpr std::int32_t kHalfTurn = 64;
inline constexpr std::int32_t kSectors = 8;
inline constexpr std::int32_t kSectorWidth = kDirections / kSectors;

// Side of the square distance and direction tables.
inline constexpr std::int32_t kPolarTableSide = 150;
// Distances at or beyond this index read the last real tolerance entry.
inline constexpr std::int32_t kMaxToleranceDistance = 724;

// A pair of minutiae agrees with a pair of the other template when, besides the
// tolerances, its direction and angle errors stay below kAgreementAngleBound (the length
// of the angle score table) and its distance error below kAgreementDistanceBound (the
// length of the distance score table).
inline constexpr std::int32_t kAgreementAngleBound = 14;
inline constexpr std::int32_t kAgreementDistanceBound = 30;
// A pair added by propagation is scored against its matched neighbours only when the
// nearest lies within kNewPairReach and the direction error to it is at most
// kNewPairDirectionBound (neighbours beyond that bound are passed over).
inline constexpr std::int32_t kNewPairReach = 50;
inline constexpr std::int32_t kNewPairDirectionBound = 11;

// Distance and first-quadrant direction of one vector, side by side so that the
// matcher's polar form reads one entry.
struct PolarEntry {
  std::uint8_t Distance;
  std::uint8_t Atan;
};

// The three tolerances of one neighbour distance, capped as the comparisons use them.
struct ToleranceEntry {
  std::uint8_t Distance;
  std::uint8_t Angle;
  std::uint8_t Direction;
};

struct MatcherTables {
  std::uint8_t Hypot[kPolarTableSide][kPolarTableSide];  // [|dx|][|dy|]
  std::uint8_t Atan[kPolarTableSide][kPolarTableSide];   // [|dx|][|dy|], 0..32
  PolarEntry Polar[kPolarTableSide][kPolarTableSide];    // the two above together
  std::int32_t MatchSin[kDirections];
  std::int32_t MatchCos[kDirections];
  std::int32_t DistanceTolerance[kMaxToleranceDistance + 2];  // entry 725 is 0
  std::int32_t AngleTolerance[kMaxToleranceDistance + 1];
  std::int32_t DirectionTolerance[15];
  std::int32_t AngleScore[kAgreementAngleBound];
  std::int32_t DistanceScore[kAgreementDistanceBound];
  std::int32_t SectorWrap[15];
  // TolerancesAt by distance, from the three tables above (distances from 724 on read
  // the last entry).
  ToleranceEntry CappedTolerances[kMaxToleranceDistance + 1];
};

// Runs the once-only set-up: 0, or 1 when the table self-test fails (the next call then
// tries again). Safe to call from many threads; after the first success it only reads
// an atomic flag.
std::int32_t InitMatcher() noexcept;
bool MatcherInitialised() noexcept;

namespace detail {
extern MatcherParameters g_matcher_parameters;
extern MatcherTables g_matcher_tables;
}  // namespace detail

// The parameter block and the tables. Valid only after InitMatcher returned 0.
inline const MatcherParameters& MatchParams() noexcept { return detail::g_matcher_parameters; }
inline const MatcherTables& MatchTables() noexcept { return detail::g_matcher_tables; }

// The tolerances of a comparison at neighbour distance d.
struct Tolerances {
  std::int32_t Distance;
  std::int32_t Angle;
  std::int32_t Direction;
};
// The distance tolerance is capped at 20, the angle tolerance kept within 3..9 and the
// direction tolerance read at distance / 10, at most 14.
inline Tolerances ComputeTolerancesAt(const MatcherTables& t, std::uint32_t distance) noexcept {
  const std::uint32_t d = distance < kMaxToleranceDistance ? distance : kMaxToleranceDistance;
  const std::int32_t dist = t.DistanceTolerance[d] < 20 ? t.DistanceTolerance[d] : 20;
  const std::int32_t angle = t.AngleTolerance[d] < 3 ? 3 : (t.AngleTolerance[d] > 9 ? 9 : t.AngleTolerance[d]);
  return {dist, angle, t.DirectionTolerance[distance / 10 < 14 ? distance / 10 : 14]};
}
inline Tolerances TolerancesAt(std::uint32_t distance) noexcept {
  const ToleranceEntry& e =
      MatchTables().CappedTolerances[distance < kMaxToleranceDistance ? distance : kMaxToleranceDistance];
  return {e.Distance, e.Angle, e.Direction};
}

// Table fillers, exposed for the table tests.
void SetMatcherDefaults(MatcherParameters& params) noexcept;
void InitMatchTrigTables(MatcherTables& tables) noexcept;
void InitToleranceTables(MatcherTables& tables) noexcept;
void InitSectorWrapTable(MatcherTables& tables) noexcept;
// The self-test: every diagonal entry of the direction table is 16 (an eighth of a turn).
bool AtanDiagonalIsEighthTurn(const MatcherTables& tables) noexcept;

}  // namespace vexa::algorithm
