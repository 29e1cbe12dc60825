// The second matching stage: from the candidate sets of A's minutiae to a one-to-one
// correspondence (anchor, anchor filter, sorting, conflicts, local rescoring,
// propagation, final one-to-one pass).
//
// A is the template whose minutiae own the candidate sets; a minutia is matched when
// its set has Count >= 1, and its candidate is the first pair of the set.
#pragma once

#include <climits>
#include <cstdint>

#include "algorithm/match/matcher_records.h"
#include "algorithm/match/matcher_setup.h"

namespace vexa::algorithm {

// How the pair (p, q) of A minutiae relates to the pair (p', q') of B minutiae.
struct PairGeometry {
  std::int32_t DirectionError;  // eT
  std::int32_t AngleError;      // eR
  std::int32_t DistanceError;   // eD
  bool WithinTolerances;        // at the A distance, distance tolerance capped at 20
  bool Agrees;                  // within the tolerances and the caps 14, 14, 30
  std::int32_t Score;           // 0..30 when it agrees, else 0
};
PairGeometry ComparePairGeometry(const MinutiaWorkRecord* recordsA, std::int32_t p, std::int32_t q,
                                 const MinutiaWorkRecord* recordsB, std::int32_t pB, std::int32_t qB) noexcept;

// The rescoring's pair score from a local support sum (before the cap at 100):
// trunc(S x 3.33 x 0.25 + 0.5) in double precision.
std::int32_t PairScoreFromSupport(std::int32_t support) noexcept;
// The count score of N agreeing neighbours (before the cap at 100): 25 per neighbour,
// rounded.
std::int32_t CountScoreFromAgreeing(std::int32_t n) noexcept;

// Bounds on the squared length x^2 + y^2 of a vector that settle how its matcher
// distance (ScaleVector) compares with a distance d, exactly as the distance itself
// would: a squared length below AtLeast[d] means a distance below d, one above
// AtMost[d] a distance above d. Distances from kDistances on are never ruled out.
struct SquaredLengthBounds {
  static constexpr std::int32_t kDistances = 256;
  std::int32_t AtLeast[kDistances];  // the least squared length of a distance >= d
  std::int32_t AtMost[kDistances];   // the greatest squared length of a distance <= d
  // The squared length under which a distance is surely below d (0 for d <= 0).
  std::int32_t Below(std::int32_t d) const noexcept {
    return d <= 0 ? 0 : AtLeast[d < kDistances ? d : kDistances - 1];
  }
  // The squared length over which a distance is surely above d.
  std::int32_t Above(std::int32_t d) const noexcept { return d < kDistances ? AtMost[d] : INT32_MAX; }
};
// Made on first use from the matcher's tables (InitMatcher must have succeeded).
const SquaredLengthBounds& SquaredLengthBoundsOf() noexcept;

// Support of every candidate; returns false (anchor unchanged) when no candidate has
// positive support. The second form reads the pair views from where they are kept.
bool SelectAnchorPair(const MinutiaWorkRecord* recordsA, std::int32_t nA, const MinutiaWorkRecord* recordsB,
                      CandidateSet* sets, AnchorPair* anchor) noexcept;
bool SelectAnchorPair(const PairViewSource& viewsA, const PairViewSource& viewsB, CandidateSet* sets,
                      AnchorPair* anchor) noexcept;
void SwapScoreFields(std::int32_t nA, CandidateSet* sets) noexcept;
void FilterByAnchor(const MinutiaWorkRecord* recordsA, CandidateSet* sets, std::int32_t nA,
                    const MinutiaWorkRecord* recordsB, const AnchorPair& anchor, AnchorPenalty* penalty) noexcept;
void SortCandidates(std::int32_t nA, CandidateSet* sets, std::int32_t minScore, const AnchorPair& anchor) noexcept;
void ResolveConflicts(std::int32_t nA, CandidateSet* sets) noexcept;

// The steps between the anchor search and the local rescoring, in one walk over the
// minutiae with candidates.
struct SettleSteps {
  const AnchorPair* Anchor = nullptr;  // the anchor found: swap the score fields and filter by it
  AnchorPenalty* Penalty = nullptr;    // with Anchor: FilterByAnchor's penalty, or none
  bool Sort = false;                   // SortCandidates, cutting below MinScore (the anchor's set never)
  std::int32_t MinScore = 0;
  bool ResolveConflicts = false;
  // With Anchor: the views of all pairs of A (nA x nA) and of B (CountB x CountB), as
  // BuildPairViews makes them, read in place of computing them; none: computed.
  const PackedPairView* ViewsA = nullptr;
  const PackedPairView* ViewsB = nullptr;
  std::int32_t CountB = 0;
};
// The same as, in turn, SwapScoreFields and FilterByAnchor (with an anchor),
// SortCandidates (against the anchor given, or none) and ResolveConflicts, as the steps
// ask. Returns the number of minutiae left with candidates.
std::int32_t SettleCandidates(const MinutiaWorkRecord* recordsA, CandidateSet* sets, std::int32_t nA,
                              const MinutiaWorkRecord* recordsB, const SettleSteps& steps) noexcept;
void KeepBestCandidates(std::int32_t nA, CandidateSet* sets, const MinutiaWorkRecord* recordsA,
                        const MinutiaWorkRecord* recordsB) noexcept;
void RescoreByLocalConsistency(const MinutiaWorkRecord* recordsA, std::int32_t nA, const MinutiaWorkRecord* recordsB,
                               CandidateSet* sets) noexcept;
void PropagateMatches(const MinutiaWorkRecord* recordsA, CandidateSet* sets, const MinutiaWorkRecord* recordsB,
                      std::int32_t nA, std::int32_t nB) noexcept;
std::int32_t ScoreNewPair(const MinutiaWorkRecord* recordsA, std::int32_t nA, const MinutiaWorkRecord* recordsB,
                          std::int32_t m, std::int32_t jm, CandidateSet* sets) noexcept;
void ResolveOneToOne(CandidateSet* sets, std::int32_t minScore, std::int32_t nA) noexcept;

}  // namespace vexa::algorithm
