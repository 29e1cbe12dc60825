#include "algorithm/match/matcher_score.h"

#include <gtest/gtest.h>

#include "algorithm/match/matcher_tables.h"

namespace vexa::algorithm {
namespace {

TEST(MatchScore, FinalScoreWorkedExamples) {
  struct Case {
    std::int32_t n, m, s, score;
  };
  const Case cases[] = {
      {30, 20, 5000, 7113},                                               // V 7849, w 90634, V 7113, cover 10000
      {40, 10, 3000, 2211},                                               // V 6278, w 58703, V 3685, cover 6000
      {30, 20, 0, 0},                                                     // V clamps to 0
      {30, 0, 5000, 0},                                                   // w = -645
      {30, 29, 5000, 7849},                                               // w = 104374 leaves V unchanged
      {30, 30, 5000, 7849},                                               // no w for 30 matched minutiae
      {30, 20, 15000, 9999}, {8, 1, 20000, 9999}, {30, 30, 14999, 9999},  // V above 9999 is cut to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " m " << c.m << " S " << c.s);
    EXPECT_EQ(ScoreFromScaledSum(c.n, c.m, c.s), c.score);
  }
}

TEST(MatchScore, ScaledSumKeepsTheDoubleForm) {
  // The integer form 100 x sum / min(n, 30) would give 500 here.
  EXPECT_EQ(ScaledScoreSum(29, 145), 499);
  EXPECT_EQ(ScaledScoreSum(30, 150), 500);
  EXPECT_EQ(ScaledScoreSum(40, 150), 500);  // n counts at most 30
  EXPECT_EQ(ScaledScoreSum(0, 150), 0);
}

// A matched minutia's pair score is weighted by how many of its sector neighbours are
// matched, and lowered by the anchor penalty.
TEST(MatchScore, NeighbourWeightingAndPenalty) {
  ASSERT_EQ(InitMatcher(), 0);
  constexpr std::int32_t n = 10;
  MinutiaWorkRecord records[n];
  CandidateSet sets[n] = {};
  // Minutia 0 has neighbours 1..k in its first k sectors; everyone is matched.
  auto run = [&](std::int32_t neighbours, AnchorPenalty penalty) {
    for (MinutiaWorkRecord& r : records)
      for (NeighbourSlot& s : r.Slots) s = NeighbourSlot{};
    for (std::int32_t k = 0; k < neighbours; ++k) records[0].Slots[k].Index = static_cast<std::uint8_t>(k + 1);
    for (CandidateSet& s : sets) s.Count = 0;
    sets[0].Count = 1;
    sets[0].Pairs[0].PairScore = 60;
    for (std::int32_t k = 1; k <= neighbours; ++k) sets[k].Count = 1;  // PairScore 0, no neighbours
    return ComputeMatchScore(records, n, sets, penalty);
  };
  struct Case {
    std::int32_t neighbours;
    AnchorPenalty penalty;
    std::int32_t matched;
    std::int32_t score;
  };
  // n = 10: f = 10, so S = 10 x v; the score follows from S with m and n.
  const Case cases[] = {
      {1, {}, 2, ScoreFromScaledSum(10, 2, 0)},          // fewer than 2 matched neighbours: 0
      {3, {}, 4, ScoreFromScaledSum(10, 4, 600)},        // 3 of 3 valid: 60 x 3 / 3
      {5, {}, 6, ScoreFromScaledSum(10, 6, 600)},        // 4 or 5: unchanged
      {7, {}, 8, ScoreFromScaledSum(10, 8, 900)},        // 6 or more: x 1.5
      {5, {40, 10}, 6, ScoreFromScaledSum(10, 6, 450)},  // 60 - 60 x 10 / 40
      {5, {40, 80}, 6, ScoreFromScaledSum(10, 6, 0)},    // penalty beyond the score: 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.neighbours);
    const MatchScore r = run(c.neighbours, c.penalty);
    EXPECT_EQ(r.Matched, c.matched);
    EXPECT_EQ(r.Score, c.score);
  }
}

}  // namespace
}  // namespace vexa::algorithm
