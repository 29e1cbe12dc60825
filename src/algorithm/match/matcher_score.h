// The final score of a match: from the rescored candidate sets to 0..9999 and the
// number of matched minutiae. The arithmetic is pure so that it can be checked value by
// value; it runs in double only where the score's scale factor needs it.
#pragma once

#include <cstdint>

#include "algorithm/match/matcher_records.h"

namespace vexa::algorithm {

// trunc(10000.0 / (100 x min(n, 30)) x sum) in double precision (0 when n is 0).
std::int32_t ScaledScoreSum(std::int32_t n, std::int32_t sum) noexcept;

// The score 0..9999 from the scaled sum S, the matched count m and A's count n.
std::int32_t ScoreFromScaledSum(std::int32_t n, std::int32_t m, std::int32_t scaledSum) noexcept;

struct MatchScore {
  std::int32_t Score = 0;
  std::int32_t Matched = 0;
};

// Sums the matched minutiae's pair scores, lowered by the anchor penalty and weighted by
// how many of their sector neighbours are matched too, and turns the sum into the score.
MatchScore ComputeMatchScore(const MinutiaWorkRecord* recordsA, std::int32_t nA, const CandidateSet* sets,
                             const AnchorPenalty& penalty) noexcept;

}  // namespace vexa::algorithm
