/*
 * Turns the first candidate pair of each minutia into one score of 0 to 9999. ComputeMatchScore
 * sums the weighted pair scores, ScaledScoreSum scales that sum by template size, and
 * ScoreFromScaledSum maps it through a curve, cutting it back when few minutiae matched.
 */
#include "algorithm/match/matcher_score.h"

#include <algorithm>
#include <cmath>

namespace vexa::algorithm {

std::int32_t ScaledScoreSum(std::int32_t n, std::int32_t sum) noexcept {
  const double f = n == 0 ? 0.0 : 10000.0 / (100 * std::min(n, 30));
  return static_cast<std::int32_t>(std::trunc(f * sum));
}

std::int32_t ScoreFromScaledSum(std::int32_t n, std::int32_t m, std::int32_t s) noexcept {
  // Returning here also skips the cuts for few matches and low cover.
  if (s >= 15000) return 9999;
  std::int32_t v = (s * 15000) / 100000 - 5000000 / ((s * 20000) / 100000 + 470) + 10500;
  v = std::clamp(v, 0, 15000);
  if (v < 15000 && m < 30) {
    // w counts in 1/100000: m = 10 gives 58703, about 59% of v; m = 0 gives -645, so v becomes 0.
    const std::int32_t w = (5722 - 86 * m) * m - 11800 / (m + 1) + 11155;
    if (w <= 100000) v = w < 0 ? 0 : (v * w) / 100000;
  }
  if (v >= 10000) v = 9999;
  // n is never 0 for a usable template; an empty one covers nothing.
  const std::int32_t cover = n > 0 ? std::min(10000, (m * 10000) / n + 3500) : 3500;
  return (cover * v) / 10000;
}

MatchScore ComputeMatchScore(const MinutiaWorkRecord* recordsA, std::int32_t nA, const CandidateSet* sets,
                             const AnchorPenalty& penalty) noexcept {
  const bool rescored = MatchParams().UseLocalRescoring != 0;
  std::int32_t sum = 0;
  std::int32_t m = 0;
  for (std::int32_t i = 0; i < nA; ++i) {
    if (sets[i].Count < 1) continue;
    const CandidatePair& c = sets[i].Pairs[0];
    std::int32_t v = rescored ? c.PairScore : c.Score;
    if (penalty.CheckedCount > 0 && penalty.ErrorSum > 0) {
      v -= (v * penalty.ErrorSum) / penalty.CheckedCount;
      if (v <= 0) v = 0;
    }
    std::int32_t valid = 0;
    std::int32_t matchedNeighbours = 0;
    for (const NeighbourSlot& slot : recordsA[i].Slots) {
      if (slot.Index >= nA) continue;
      valid += 1;
      if (sets[slot.Index].Count >= 1) matchedNeighbours += 1;
    }
    // Past this test valid is at least 2, so the division cannot be by zero; four or five matched
    // neighbours leave v unchanged.
    if (matchedNeighbours < 2)
      v = 0;
    else if (matchedNeighbours <= 3)
      v = (v * matchedNeighbours) / valid;
    else if (matchedNeighbours >= 6)
      v = (v * 15) / 10;
    sum += v;
    // A minutia whose v fell to 0 still counts as matched.
    m += 1;
  }
  return {ScoreFromScaledSum(nA, m, ScaledScoreSum(nA, sum)), m};
}

}  // namespace vexa::algorithm
