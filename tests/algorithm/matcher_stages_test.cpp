// The matcher's stages on hand-made records: the rules at their edges.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/match/matcher_candidates.h"
#include "algorithm/match/matcher_consolidation.h"
#include "algorithm/match/matcher_pretest.h"
#include "algorithm/match/matcher_setup.h"
#include "algorithm/match/matcher_tables.h"
#include "algorithm/synthetic_minutiae.h"
#include "algorithm/template_files.h"

namespace vexa::algorithm {
namespace {

class MatcherStages : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitMatcher(), 0); }
};

NeighbourSlot Slot(std::uint8_t index, std::uint32_t distance, std::uint8_t relative, std::int32_t dirDiff) {
  NeighbourSlot s;
  s.Index = index;
  s.Distance = distance;
  s.RelativeDirection = relative;
  s.DirectionDifference = dirDiff;
  return s;
}

TEST_F(MatcherStages, NeighbourDistanceToleranceIsCappedAt20) {
  // At distance 145 the table allows 30; the comparison allows 20.
  ASSERT_EQ(MatchTables().DistanceTolerance[145], 30);
  struct Case {
    std::uint32_t distanceB;
    bool agrees;
  };
  const Case cases[] = {{145, true}, {165, true}, {166, false}, {174, false}, {125, true}, {124, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distanceB);
    MinutiaWorkRecord a[3], b[3];
    a[0].Slots[2] = Slot(1, 145, 40, 10);
    b[0].Slots[2] = Slot(2, c.distanceB, 40, 10);
    SectorMatch match;
    CompareNeighbourhoods(match, 0, 0, a, 3, b, 3);
    EXPECT_EQ(match.Entries[2][0].Score > 0, c.agrees);
    if (c.agrees) {
      EXPECT_EQ(match.Entries[2][0].Neighbour, 2);
    }
  }
}

TEST_F(MatcherStages, NeighboursCompareWithTheSectorsAround) {
  MinutiaWorkRecord a[4], b[4];
  a[0].Slots[0] = Slot(1, 50, 2, 0);    // sector 0 looks at B sectors 7, 0, 1
  b[0].Slots[7] = Slot(1, 50, 126, 0);  // relative 126 vs 2: an error of 4
  b[0].Slots[1] = Slot(2, 50, 3, 0);    // the better one: an error of 1
  b[0].Slots[2] = Slot(3, 50, 2, 0);    // sector 2 is not compared
  SectorMatch match;
  CompareNeighbourhoods(match, 0, 0, a, 4, b, 4);
  const auto& list = match.Entries[0];
  EXPECT_EQ(list[0].Neighbour, 2);
  EXPECT_EQ(list[0].AngleError, 1);
  EXPECT_EQ(list[1].Neighbour, 1);
  EXPECT_EQ(list[1].AngleError, 4);
  EXPECT_EQ(list[2].Score, 0);
  const MatcherTables& t = MatchTables();
  EXPECT_EQ(list[0].Score, t.AngleScore[0] + t.AngleScore[1] + t.DistanceScore[0]);
}

TEST_F(MatcherStages, DuplicateNeighboursKeepTheBetterOrTheEarlierSector) {
  auto entry = [](std::int32_t score, std::uint8_t neighbour) {
    SectorEntry e;
    e.Score = score;
    e.Neighbour = neighbour;
    return e;
  };
  struct Case {
    std::int32_t score1, score4;
    std::int32_t total, sectors;
  };
  // Sectors 1 and 4 both name B neighbour 7; sector 6 names another one.
  const Case cases[] = {
      {20, 20, 20 + 12, 2},  // equal: sector 1 keeps it
      {25, 20, 25 + 12, 2},
      {15, 20, 20 + 12 + 9, 3},  // sector 1 loses it and falls back to its second entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score1);
    SectorMatch match;
    match.Entries[1][0] = entry(c.score1, 7);
    match.Entries[1][1] = entry(9, 3);
    match.Entries[4][0] = entry(c.score4, 7);
    match.Entries[6][0] = entry(12, 5);
    std::int32_t total = 0, sectors = 0, passes = 0;
    while (passes < 20 && ResolveDuplicateNeighbours(total, match, sectors) != 0) ++passes;
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(sectors, c.sectors);
  }
}

TEST_F(MatcherStages, AFullCandidateSetTakesOnlyAStrictlyBetterPair) {
  auto sets = std::make_unique<CandidateSet[]>(2);
  SectorMatch match;
  for (std::int32_t j = 0; j < 4; ++j) AddCandidate(match, 0, 20 + j, 0, j, 0, 0, sets.get());
  ASSERT_EQ(sets[0].Count, 4);
  AddCandidate(match, 0, 20, 0, 9, 0, 0, sets.get());  // equal to the weakest
  for (std::int32_t p = 0; p < 4; ++p) EXPECT_NE(sets[0].Pairs[p].OtherIndex, 9);
  AddCandidate(match, 0, 21, 0, 9, 0, 0, sets.get());  // replaces the pair of score 20
  EXPECT_EQ(sets[0].Pairs[0].OtherIndex, 9);
  EXPECT_EQ(sets[0].Pairs[0].Score, 21);
  EXPECT_EQ(sets[0].Pairs[0].Support, 21);
}

TEST_F(MatcherStages, RescoringFormulas) {
  struct Case {
    std::int32_t support, pairScore;
  };
  for (const Case& c : {Case{24, 20}, Case{23, 19}, Case{0, 0}, Case{120, 100}, Case{200, 167}}) {
    EXPECT_EQ(PairScoreFromSupport(c.support), c.pairScore) << c.support;
  }
  EXPECT_EQ(CountScoreFromAgreeing(2), 50);
  EXPECT_EQ(CountScoreFromAgreeing(3), 75);
  EXPECT_EQ(CountScoreFromAgreeing(4), 100);
  EXPECT_EQ(CountScoreFromAgreeing(5), 125);  // capped at 100 where it is stored
}

// Four minutiae in A and their images in B shifted by (5, 5): each A minutia sees the
// other three in agreement.
struct Square {
  MinutiaWorkRecord a[4], b[4];
  CandidateSet sets[4] = {};
  Square() {
    const std::int32_t xs[4] = {40, 40, -40, -40};
    const std::int32_t ys[4] = {40, -40, 40, -40};
    for (int k = 0; k < 4; ++k) {
      a[k].X = xs[k];
      a[k].Y = ys[k];
      a[k].Direction = static_cast<std::uint8_t>(10 * k);
      b[k] = a[k];
      b[k].X += 5;
      b[k].Y += 5;
      sets[k].Count = 1;
      sets[k].Pairs[0].OtherIndex = static_cast<std::uint8_t>(k);
      sets[k].Pairs[0].Score = 30;
    }
  }
};

TEST_F(MatcherStages, AnchorNeedsSupportFromOtherMinutiae) {
  Square sq;
  AnchorPair anchor;
  ASSERT_TRUE(SelectAnchorPair(sq.a, 4, sq.b, sq.sets, &anchor));
  EXPECT_EQ(anchor.IndexA, 0);  // all equal: the first one
  EXPECT_EQ(sq.sets[0].Pairs[0].AgreeingPairs, 3);
  EXPECT_GT(sq.sets[0].Pairs[0].Support, 0);

  // Partners that break the geometry give no support at all: no anchor.
  Square broken;
  for (int k = 0; k < 4; ++k) broken.b[k].Direction = static_cast<std::uint8_t>(40 * k);
  AnchorPair none;
  EXPECT_FALSE(SelectAnchorPair(broken.a, 4, broken.b, broken.sets, &none));
  EXPECT_EQ(none.IndexA, -1);
}

TEST_F(MatcherStages, RescoringNeedsThreeAgreeingNeighbours) {
  Square sq;
  RescoreByLocalConsistency(sq.a, 4, sq.b, sq.sets);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(sq.sets[k].Count, 1);
    EXPECT_EQ(sq.sets[k].Pairs[0].AgreeingPairs, 3);
    EXPECT_EQ(sq.sets[k].Pairs[0].CountScore, 75);
  }
  // With one minutia gone each of the others has only two: all unmatched.
  Square three;
  three.sets[3].Count = 0;
  RescoreByLocalConsistency(three.a, 4, three.b, three.sets);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(three.sets[k].Count, 0) << k;
}

TEST_F(MatcherStages, SortingNeverCutsTheAnchorsSet) {
  auto sets = std::make_unique<CandidateSet[]>(3);
  for (int i = 0; i < 3; ++i) {
    sets[i].Count = 2;
    sets[i].Pairs[0].Score = 0;  // key 0
    sets[i].Pairs[1].Score = 40;
    sets[i].Pairs[1].Support = 10;  // key 140: sorted first
  }
  sets[2].Pairs[1].Score = 2;  // key 26: below 10 after / 10
  AnchorPair anchor;
  anchor.IndexA = 1;
  SortCandidates(3, sets.get(), 10, anchor);
  EXPECT_EQ(sets[0].Count, 1);
  EXPECT_EQ(sets[0].Pairs[0].Score, 40);
  EXPECT_EQ(sets[1].Count, 2);  // the anchor's set keeps even its key-0 pair
  EXPECT_EQ(sets[2].Count, 0);
}

// Sorting as its rule reads: each set with two or more candidates is put in order by
// selection (the first of the best keys 3 x score + 2 x support after each place, moved
// there only when strictly better), then every set but the anchor's is cut at the
// first key below ten times the least score. Random sets with many tied keys must come
// out as the rule leaves them, pair for pair.
TEST_F(MatcherStages, SortingEqualsItsRule) {
  auto plain = [](std::int32_t nA, CandidateSet* sets, std::int32_t minScore, std::int32_t anchorIndex) {
    auto key = [](const CandidatePair& c) { return 3 * c.Score + 2 * c.Support; };
    for (std::int32_t i = 0; i < nA; ++i) {
      CandidateSet& set = sets[i];
      for (std::int32_t p = 0; p < set.Count && set.Count > 1; ++p) {
        std::int32_t best = -1;
        for (std::int32_t q = p + 1; q < set.Count; ++q)
          if (best < 0 || key(set.Pairs[q]) > key(set.Pairs[best])) best = q;
        if (best >= 0 && key(set.Pairs[best]) > key(set.Pairs[p])) std::swap(set.Pairs[p], set.Pairs[best]);
      }
    }
    for (std::int32_t i = 0; i < nA; ++i) {
      if (sets[i].Count == 0 || i == anchorIndex) continue;
      std::int32_t kept = 0;
      while (kept < sets[i].Count && key(sets[i].Pairs[kept]) / 10 >= minScore) ++kept;
      sets[i].Count = static_cast<std::uint8_t>(kept);
    }
  };
  std::int32_t cut = 0, moved = 0;
  for (std::uint64_t trial = 0; trial < 300; ++trial) {
    test::SmallRandom rnd(trial + 901);
    const std::int32_t nA = rnd.Range(1, kMaxMatchMinutiae);
    std::vector<CandidateSet> fast(static_cast<std::size_t>(nA));
    for (CandidateSet& set : fast) {
      set.Count = static_cast<std::uint8_t>(rnd.Range(0, kMaxCandidates));
      for (std::int32_t c = 0; c < set.Count; ++c) {
        set.Pairs[c].OtherIndex = static_cast<std::uint8_t>(c);  // tells the pairs apart
        set.Pairs[c].Score = rnd.Range(0, 3) * 10;
        set.Pairs[c].Support = rnd.Range(0, 3) * 15;
      }
    }
    std::vector<CandidateSet> rule = fast;
    for (const CandidateSet& set : fast) cut += set.Count;
    AnchorPair anchor;
    anchor.IndexA = rnd.Range(-1, nA - 1);
    SortCandidates(nA, fast.data(), 10, anchor);
    plain(nA, rule.data(), 10, anchor.IndexA);
    for (std::int32_t i = 0; i < nA; ++i) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " minutia " << i);
      ASSERT_EQ(fast[i].Count, rule[i].Count);
      cut -= fast[i].Count;
      for (std::int32_t c = 0; c < kMaxCandidates; ++c) {
        ASSERT_EQ(fast[i].Pairs[c].OtherIndex, rule[i].Pairs[c].OtherIndex);
        moved += c != fast[i].Pairs[c].OtherIndex ? 1 : 0;
      }
    }
  }
  EXPECT_GT(moved, 1000);  // the cases sort and cut a lot
  EXPECT_GT(cut, 1000);
}

TEST_F(MatcherStages, OneToOneKeepsTheEarlierOfEqualScores) {
  struct Case {
    std::int32_t first, second;
    std::uint8_t firstCount, secondCount;
  };
  const Case cases[] = {{30, 30, 1, 0}, {40, 30, 1, 0}, {30, 40, 0, 1}, {19, 40, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " vs " << c.second);
    auto sets = std::make_unique<CandidateSet[]>(3);
    sets[0].Count = sets[2].Count = 1;
    sets[0].Pairs[0] = CandidatePair{};
    sets[0].Pairs[0].OtherIndex = 5;
    sets[0].Pairs[0].Score = c.first;
    sets[2].Pairs[0].OtherIndex = 5;
    sets[2].Pairs[0].Score = c.second;
    ResolveOneToOne(sets.get(), 20, 3);
    EXPECT_EQ(sets[0].Count, c.firstCount);
    EXPECT_EQ(sets[2].Count, c.secondCount);
  }
}

TEST_F(MatcherStages, AnchorFilterWithAZeroToleranceDoesNotDivide) {
  // Minutiae 720 pixels and more apart read the table's end entry 0 as their distance
  // tolerance; the penalty must still be computed.
  MinutiaWorkRecord a[2], b[2];
  a[0].X = 400;
  a[1].X = -400;  // 800 apart: the distance is clamped to 720
  b[0].X = 400;
  b[1].X = -320;  // 720 apart in B: no distance error
  a[0].Direction = b[0].Direction = 64;
  a[1].Direction = 0;
  b[1].Direction = 0;
  auto sets = std::make_unique<CandidateSet[]>(2);
  sets[0].Count = sets[1].Count = 1;
  sets[0].Pairs[0].OtherIndex = 0;
  sets[0].Pairs[0].Score = 50;
  sets[1].Pairs[0].OtherIndex = 1;
  sets[1].Pairs[0].Score = 50;
  AnchorPair anchor;
  anchor.IndexA = 0;
  anchor.Pair = sets[0].Pairs[0];
  AnchorPenalty penalty;
  FilterByAnchor(a, sets.get(), 2, b, anchor, &penalty);
  EXPECT_EQ(penalty.CheckedCount, 40);
  EXPECT_EQ(sets[1].Pairs[0].Score, 50);  // no error: it stays
}

// The candidate sets of the plain rule: every B minutia in A minutia i's search window
// (from B's x index) and y reach compared in full with i.
std::unique_ptr<CandidateSet[]> PlainCandidateSets(const PreparedTemplate& a, const PreparedTemplate& b) {
  const std::int32_t nA = a.Count(), nB = b.Count();
  auto plain = std::make_unique<CandidateSet[]>(kMaxMatchMinutiae);
  const std::int32_t hw = b.Header.HalfWidth, top = 2 * hw - 1;
  const std::int32_t rx = 4 * std::max(a.Header.HalfWidth, hw) / 3;
  const std::int32_t ry = 4 * std::max(a.Header.HalfHeight, b.Header.HalfHeight) / 3;
  const std::vector<XIndexEntry>& index = b.XIndex;
  SectorMatch match;
  for (std::int32_t i = 0; i < nA; ++i) {
    const std::int32_t p = a.Records[i].X + rx + hw;
    std::int32_t first = p < 0 ? index[0] : (p > top ? 0 : index[p]);
    for (std::int32_t u = p + 1; p >= 0 && p <= top && u <= top; ++u) {
      if (index[u] != index[p]) {
        first = index[u];
        break;
      }
    }
    const std::int32_t q = a.Records[i].X - rx + hw;
    const std::int32_t last = q < 0 ? nB - 1 : (q > top ? index[top] : index[q]);
    for (std::int32_t j = first; j <= last; ++j) {
      if (std::abs(b.Records[j].Y - a.Records[i].Y) > ry) continue;
      CompareNeighbourhoods(match, i, j, a.Records, nA, b.Records, nB);
      std::int32_t total = 0, sectors = 0;
      for (int pass = 0; pass < 20 && ResolveDuplicateNeighbours(total, match, sectors) != 0; ++pass) {
      }
      if (sectors < 2 || total < 10) continue;
      const MinutiaWorkRecord& ra = a.Records[i];
      const MinutiaWorkRecord& rb = b.Records[j];
      AddCandidate(match, ra.Y - rb.Y, total, i, j, WrapDirection(ra.Direction - rb.Direction), ra.X - rb.X,
                   plain.get());
    }
  }
  return plain;
}

// The candidate sets of A's n minutiae, field by field; returns the number of candidates.
std::int32_t ExpectSameCandidateSets(const CandidateSet* fast, const CandidateSet* plain, std::int32_t n,
                                     const char* label) {
  std::int32_t candidates = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(testing::Message() << "minutia " << i << " tables " << label);
    EXPECT_EQ(fast[i].Count, plain[i].Count);
    if (fast[i].Count != plain[i].Count) continue;
    candidates += fast[i].Count;
    for (std::int32_t c = 0; c < fast[i].Count; ++c) {
      const CandidatePair& x = fast[i].Pairs[c];
      const CandidatePair& y = plain[i].Pairs[c];
      EXPECT_EQ(x.OtherIndex, y.OtherIndex);
      EXPECT_EQ(x.Score, y.Score);
      EXPECT_EQ(x.DeltaX, y.DeltaX);
      EXPECT_EQ(x.DeltaY, y.DeltaY);
      EXPECT_EQ(x.DirectionDelta, y.DirectionDelta);
      for (std::int32_t k = 0; k < kSectors; ++k) {
        EXPECT_EQ(x.SectorScore[k], y.SectorScore[k]) << k;
        EXPECT_EQ(x.SectorIndex[k], y.SectorIndex[k]) << k;
      }
    }
  }
  return candidates;
}

// FindCandidatePairs with no tables, with A's and with B's against the plain rule, field
// by field, and with B's once more taking the pre-test its reverse order (B against A,
// itself checked) made; returns the number of candidates (of the plain rule, once per
// way).
std::int32_t ExpectCandidateStageEqualsPlain(PreparedTemplate& a, PreparedTemplate& b) {
  const auto plain = PlainCandidateSets(a, b);
  const auto plainReverse = PlainCandidateSets(b, a);
  auto fast = std::make_unique<CandidateSet[]>(kMaxMatchMinutiae);
  auto reverseSets = std::make_unique<CandidateSet[]>(kMaxMatchMinutiae);
  auto reverse = std::make_unique<ReversePretest>();
  std::int32_t candidates = 0;
  for (const char* tables : {"none", "A's", "B's", "B's, made in reverse"}) {
    a.Pretest.Stride = b.Pretest.Stride = 0;
    if (tables[0] == 'A') BuildPretestTables(a);
    if (tables[0] == 'B') BuildPretestTables(b);
    reverse->Reset();
    if (tables[3] == ',') {
      reverse->Requested = true;
      FindCandidatePairs(b, a, reverseSets.get(), reverse.get());
      EXPECT_EQ(reverse->MadeForA, &b);
      ExpectSameCandidateSets(reverseSets.get(), plainReverse.get(), b.Count(), "B's, making the reverse");
    }
    FindCandidatePairs(a, b, fast.get(), reverse.get());
    candidates += ExpectSameCandidateSets(fast.get(), plain.get(), a.Count(), tables);
  }
  a.Pretest.Stride = b.Pretest.Stride = 0;
  return candidates;
}

// The candidate stage with its pre-test (over the columns, or over the lookup tables of
// either template) gives the candidate sets of the plain rule: every B minutia compared
// in full with every A minutia of the window.
TEST_F(MatcherStages, PreTestedCandidateStageEqualsTheFullComparison) {
  for (std::uint64_t f = 1; f <= 6; ++f) {
    SCOPED_TRACE(testing::Message() << "finger " << f);
    const auto finger = test::RandomFinger(f + 300, 30 + 8 * static_cast<int>(f));
    const auto bytesA = test::TemplateOf(finger);
    const auto bytesB = test::TemplateOf(test::Impression(finger, {4.0 * f, 10, -5, 3, 3, 20, 8}, f));
    auto a = std::make_unique<PreparedTemplate>();
    auto b = std::make_unique<PreparedTemplate>();
    ASSERT_EQ(PrepareMatchTemplate(bytesA.data(), bytesA.size(), *a), 0);
    ASSERT_EQ(PrepareMatchTemplate(bytesB.data(), bytesB.size(), *b), 0);
    EXPECT_GT(ExpectCandidateStageEqualsPlain(*a, *b), 4 * (a->Count() / 2));  // the case is not vacuous
  }
}

// The same on real prints (third-party readings), both orders of every pair: their
// neighbours give sectors whose agreeing B neighbours tie on score, where the order the
// entries were found in decides which one a sector names.
TEST_F(MatcherStages, PreTestedCandidateStageEqualsTheFullComparisonOnRealPrints) {
  VEXA_REQUIRE_SHARED("reference/templates/db1_108_1_iso.read.tmpl");
  std::vector<std::unique_ptr<PreparedTemplate>> prepared;
  for (const char* name : {"db1_101_1", "db1_108_1", "db1_108_2", "db1_108_4", "db1_108_6"}) {
    const auto bytes = test::Padded(test::ReferenceTemplateFile(std::string(name) + "_iso.read.tmpl"), 400);
    prepared.push_back(std::make_unique<PreparedTemplate>());
    ASSERT_EQ(PrepareMatchTemplate(bytes.data(), bytes.size(), *prepared.back()), 0);
  }
  std::int32_t candidates = 0;
  for (std::size_t ia = 0; ia < prepared.size(); ++ia)
    for (std::size_t ib = 0; ib < prepared.size(); ++ib) {
      SCOPED_TRACE(testing::Message() << "templates " << ia << ", " << ib);
      candidates += ExpectCandidateStageEqualsPlain(*prepared[ia], *prepared[ib]);
    }
  EXPECT_GT(candidates, 1333);  // the cases are not vacuous (four ways)
}

// The squared-length bounds hold for every vector between template coordinates (both
// sides below 1024): a squared length below AtLeast[d] never has a distance of d or
// more, one above AtMost[d] never a distance of d or less.
TEST_F(MatcherStages, SquaredLengthBoundsHoldForEveryTemplateVector) {
  const SquaredLengthBounds& bounds = SquaredLengthBoundsOf();
  constexpr std::int32_t kLast = SquaredLengthBounds::kDistances - 1;
  for (std::int32_t d = 1; d <= kLast; ++d) {
    ASSERT_LE(bounds.AtLeast[d - 1], bounds.AtLeast[d]) << d;
    ASSERT_LE(bounds.AtMost[d - 1], bounds.AtMost[d]) << d;
  }
  for (std::int32_t x = 0; x < 1024; ++x)
    for (std::int32_t y = 0; y < 1024; ++y) {
      const std::int32_t d = ScaleVector(x, y).Distance;
      const std::int32_t length = x * x + y * y;
      // Both tables are monotone, so the entry at the vector's own distance decides.
      ASSERT_GE(length, bounds.AtLeast[std::min(d, kLast)]) << x << ", " << y;
      if (d <= kLast) {
        ASSERT_LE(length, bounds.AtMost[d]) << x << ", " << y;
      }
    }
  // Tight enough to rule out most of what the distance rules out.
  EXPECT_GE(bounds.AtLeast[100], 99 * 99);
  EXPECT_LE(bounds.AtMost[100], 102 * 102);
}

// The anchor search's rule written out: the support of candidate (i, j) sums, over the
// other minutiae m with candidates within the pair offset, the best score of (i, m)
// against (j, jm) for the usable candidates jm != j of m.
struct PlainAnchor {
  std::vector<std::int32_t> Support, Agreeing;  // by (minutia, place)
  bool Found = false;
  AnchorPair Anchor;
};
PlainAnchor PlainAnchorSearch(const PreparedTemplate& a, const PreparedTemplate& b, const CandidateSet* sets) {
  const MatcherParameters& params = MatchParams();
  PlainAnchor out;
  out.Support.assign(static_cast<std::size_t>(a.Count()) * kMaxCandidates, 0);
  out.Agreeing = out.Support;
  std::int32_t best = 0;
  for (std::int32_t i = 0; i < a.Count(); ++i)
    for (std::int32_t c = 0; c < sets[i].Count; ++c) {
      const CandidatePair& pair = sets[i].Pairs[c];
      if (pair.Score < params.MinCandidateScore) continue;
      std::int32_t count = 0, total = 0;
      for (std::int32_t m = 0; m < a.Count(); ++m) {
        if (m == i || sets[m].Count == 0) continue;
        if (std::abs(a.Records[i].X - a.Records[m].X) > params.MaxPairOffset ||
            std::abs(a.Records[i].Y - a.Records[m].Y) > params.MaxPairOffset)
          continue;
        std::int32_t bestM = 0;
        for (std::int32_t c2 = 0; c2 < sets[m].Count; ++c2) {
          const CandidatePair& other = sets[m].Pairs[c2];
          if (other.Score < params.MinCandidateScore || other.OtherIndex == pair.OtherIndex) continue;
          bestM =
              std::max(bestM, ComparePairGeometry(a.Records, i, m, b.Records, pair.OtherIndex, other.OtherIndex).Score);
        }
        count += bestM > 0 ? 1 : 0;
        total += bestM;
      }
      out.Support[static_cast<std::size_t>(i * kMaxCandidates + c)] = total;
      out.Agreeing[static_cast<std::size_t>(i * kMaxCandidates + c)] = count;
      if (total > best) {
        best = total;
        out.Found = true;
        out.Anchor.Pair = pair;
        out.Anchor.Pair.Support = total;
        out.Anchor.IndexA = i;
        out.Anchor.Place = c;
      }
    }
  return out;
}

// Real prints (ISO and ANSI readings of the reference records) and synthetic fingers
// with an impression each, prepared with the views of all their pairs; empty when one
// does not prepare.
std::vector<std::unique_ptr<PreparedTemplate>> StageTemplates() {
  std::vector<std::vector<std::uint8_t>> templates;
  for (const char* name : {"db1_101_1", "db1_108_1", "db1_108_2", "db1_108_4", "db1_108_6"})
    for (const char* form : {"_iso.read.tmpl", "_ansi.read.tmpl"})
      templates.push_back(test::Padded(test::ReferenceTemplateFile(std::string(name) + form), 400));
  for (std::uint64_t f = 1; f <= 3; ++f) {
    const auto finger = test::RandomFinger(f + 500, 30 + 10 * static_cast<int>(f));
    templates.push_back(test::TemplateOf(finger));
    templates.push_back(test::TemplateOf(test::Impression(finger, {3.0 * f, 8, -6, 3, 3, 15, 6}, f)));
  }
  std::vector<std::unique_ptr<PreparedTemplate>> prepared;
  for (const auto& t : templates) {
    prepared.push_back(std::make_unique<PreparedTemplate>());
    if (PrepareMatchTemplate(t.data(), t.size(), *prepared.back()) != 0) return {};
    BuildPairViews(*prepared.back());
  }
  return prepared;
}

// The anchor search (its pairings screened by direction and squared length before a
// view is read, each pair of minutiae taken once for both orders) gives the supports
// and the anchor of the plain rule, whichever way the views are read: computed, or
// precomputed for A, for B or for both.
TEST_F(MatcherStages, AnchorSearchEqualsThePlainRule) {
  VEXA_REQUIRE_SHARED("reference/templates/db1_108_1_iso.read.tmpl");
  const auto prepared = StageTemplates();
  ASSERT_FALSE(prepared.empty());
  auto sets = std::make_unique<CandidateSet[]>(kMaxMatchMinutiae);
  auto found = std::make_unique<CandidateSet[]>(kMaxMatchMinutiae);
  std::int32_t anchors = 0, supported = 0;
  for (std::size_t ia = 0; ia < prepared.size(); ++ia)
    for (std::size_t ib = 0; ib < prepared.size(); ++ib) {
      const PreparedTemplate& a = *prepared[ia];
      const PreparedTemplate& b = *prepared[ib];
      for (std::int32_t i = 0; i < a.Count(); ++i) found[i] = CandidateSet{};
      FindCandidatePairs(a, b, found.get());
      const PlainAnchor plain = PlainAnchorSearch(a, b, found.get());
      anchors += plain.Found ? 1 : 0;
      // Bit 0: A's views precomputed; bit 1: B's.
      for (int way = 0; way < 4; ++way) {
        SCOPED_TRACE(testing::Message() << "templates " << ia << ", " << ib << ", way " << way);
        PairViewSource viewsA{a.Records, a.Count()};
        PairViewSource viewsB{b.Records, b.Count()};
        if ((way & 1) != 0) viewsA.Matrix = a.PairViews.data();
        if ((way & 2) != 0) viewsB.Matrix = b.PairViews.data();
        std::copy(found.get(), found.get() + a.Count(), sets.get());
        AnchorPair anchor;
        ASSERT_EQ(SelectAnchorPair(viewsA, viewsB, sets.get(), &anchor), plain.Found);
        if (plain.Found) {
          EXPECT_EQ(anchor.IndexA, plain.Anchor.IndexA);
          EXPECT_EQ(anchor.Place, plain.Anchor.Place);
          EXPECT_EQ(anchor.Pair.OtherIndex, plain.Anchor.Pair.OtherIndex);
          EXPECT_EQ(anchor.Pair.Support, plain.Anchor.Pair.Support);
        }
        for (std::int32_t i = 0; i < a.Count(); ++i)
          for (std::int32_t c = 0; c < sets[i].Count; ++c) {
            if (sets[i].Pairs[c].Score < MatchParams().MinCandidateScore) continue;
            const auto k = static_cast<std::size_t>(i * kMaxCandidates + c);
            ASSERT_EQ(sets[i].Pairs[c].Support, plain.Support[k]) << "minutia " << i << " place " << c;
            ASSERT_EQ(sets[i].Pairs[c].AgreeingPairs, plain.Agreeing[k]) << "minutia " << i << " place " << c;
            supported += way == 0 && plain.Support[k] > 0 ? 1 : 0;
          }
      }
    }
  EXPECT_GT(anchors, 100);  // the cases are not vacuous
  EXPECT_GT(supported, 1000);
}

// The steps after the anchor search taken in one walk (SettleCandidates) leave the sets,
// the penalty and the count of minutiae with candidates exactly as the stages called in
// turn, for every choice of steps and with views computed or read, on real and
// synthetic template pairs.
TEST_F(MatcherStages, SettlingInOneWalkEqualsTheStagesInTurn) {
  VEXA_REQUIRE_SHARED("reference/templates/db1_108_1_iso.read.tmpl");
  const auto prepared = StageTemplates();
  ASSERT_FALSE(prepared.empty());
  struct Steps {
    bool anchor, penalty, sort, resolve;
    int views;  // bit 0: A's views read, bit 1: B's
  };
  const Steps table[] = {{true, true, true, true, 0},    {true, true, true, true, 1},   {true, true, true, true, 2},
                         {true, true, true, true, 3},    {true, false, true, true, 0},  {true, true, false, true, 3},
                         {true, true, true, false, 0},   {false, false, true, true, 0}, {false, false, false, true, 0},
                         {false, false, false, false, 0}};
  auto separate = std::make_unique<CandidateSet[]>(kMaxMatchMinutiae);
  auto walked = std::make_unique<CandidateSet[]>(kMaxMatchMinutiae);
  std::int32_t anchored = 0, kept = 0;
  for (std::size_t ia = 0; ia < prepared.size(); ++ia)
    for (std::size_t ib = 0; ib < prepared.size(); ++ib) {
      const PreparedTemplate& a = *prepared[ia];
      const PreparedTemplate& b = *prepared[ib];
      const std::int32_t nA = a.Count();
      for (std::int32_t i = 0; i < nA; ++i) separate[i] = CandidateSet{};
      FindCandidatePairs(a, b, separate.get());
      AnchorPair anchor;
      const bool found = SelectAnchorPair(a.Records, nA, b.Records, separate.get(), &anchor);
      anchored += found ? 1 : 0;
      const CandidateSet* searched = separate.get();
      std::vector<CandidateSet> start(searched, searched + nA);
      for (const Steps& st : table) {
        if (st.anchor && !found) continue;
        SCOPED_TRACE(testing::Message() << "templates " << ia << ", " << ib << ", steps " << st.anchor << st.penalty
                                        << st.sort << st.resolve << st.views);
        std::copy(start.begin(), start.end(), separate.get());
        std::copy(start.begin(), start.end(), walked.get());
        const AnchorPair none;
        AnchorPenalty penaltySeparate{-1, -1}, penaltyWalked{-1, -1};
        if (st.anchor) {
          SwapScoreFields(nA, separate.get());
          FilterByAnchor(a.Records, separate.get(), nA, b.Records, anchor, st.penalty ? &penaltySeparate : nullptr);
        }
        if (st.sort) SortCandidates(nA, separate.get(), MatchParams().MinCandidateScore, st.anchor ? anchor : none);
        if (st.resolve) ResolveConflicts(nA, separate.get());
        std::int32_t left = 0;
        for (std::int32_t i = 0; i < nA; ++i) left += separate[i].Count > 0 ? 1 : 0;

        SettleSteps steps;
        if (st.anchor) steps.Anchor = &anchor;
        if (st.penalty) steps.Penalty = &penaltyWalked;
        steps.Sort = st.sort;
        steps.MinScore = MatchParams().MinCandidateScore;
        steps.ResolveConflicts = st.resolve;
        if (st.views & 1) steps.ViewsA = a.PairViews.data();
        if (st.views & 2) steps.ViewsB = b.PairViews.data();
        steps.CountB = b.Count();
        ASSERT_EQ(SettleCandidates(a.Records, walked.get(), nA, b.Records, steps), left);
        EXPECT_EQ(penaltyWalked.CheckedCount, penaltySeparate.CheckedCount);
        EXPECT_EQ(penaltyWalked.ErrorSum, penaltySeparate.ErrorSum);
        kept += left;
        for (std::int32_t i = 0; i < nA; ++i) {
          ASSERT_EQ(walked[i].Count, separate[i].Count) << "minutia " << i;
          for (std::int32_t c = 0; c < walked[i].Count; ++c) {
            const CandidatePair& w = walked[i].Pairs[c];
            const CandidatePair& p = separate[i].Pairs[c];
            ASSERT_EQ(w.OtherIndex, p.OtherIndex) << "minutia " << i << " place " << c;
            ASSERT_EQ(w.Score, p.Score) << "minutia " << i << " place " << c;
            ASSERT_EQ(w.Support, p.Support) << "minutia " << i << " place " << c;
            ASSERT_EQ(w.AgreeingPairs, p.AgreeingPairs) << "minutia " << i << " place " << c;
          }
        }
      }
    }
  EXPECT_GT(anchored, 40);  // the cases are not vacuous
  EXPECT_GT(kept, 500);
}

// Conflict resolution as its rule reads: while some pass finds two minutiae whose first
// candidates share a partner, the one with the lower score (the later one on a tie)
// loses its first candidate. Random sets with few partners to choose from and tied
// scores give long chains of conflicts; the result must be the rule's, set for set.
TEST_F(MatcherStages, ConflictResolutionEqualsItsRule) {
  auto plain = [](std::int32_t nA, CandidateSet* sets) {
    auto remove = [](CandidateSet& set) {
      for (std::int32_t p = 0; p + 1 < set.Count; ++p) set.Pairs[p] = set.Pairs[p + 1];
      set.Count -= 1;
    };
    for (std::int32_t round = 0; round < 10; ++round) {
      bool conflict = false;
      for (std::int32_t i = 0; i < nA; ++i)
        for (std::int32_t m = 0; m < nA && sets[i].Count >= 1; ++m) {
          if (m == i || sets[m].Count < 1 || sets[i].Pairs[0].OtherIndex != sets[m].Pairs[0].OtherIndex) continue;
          conflict = true;
          if (sets[i].Pairs[0].Score < sets[m].Pairs[0].Score) {
            remove(sets[i]);
            break;
          }
          remove(sets[m]);
        }
      if (!conflict) break;
    }
  };
  std::int32_t removed = 0;
  for (std::uint64_t trial = 0; trial < 300; ++trial) {
    test::SmallRandom rnd(trial + 77);
    const std::int32_t nA = rnd.Range(1, kMaxMatchMinutiae);
    const std::int32_t partners = rnd.Range(1, 12);
    std::vector<CandidateSet> fast(static_cast<std::size_t>(nA));
    for (CandidateSet& set : fast) {
      set.Count = static_cast<std::uint8_t>(rnd.Range(0, kMaxCandidates));
      for (std::int32_t c = 0; c < set.Count; ++c) {
        set.Pairs[c].OtherIndex = static_cast<std::uint8_t>(rnd.Range(0, partners - 1));
        set.Pairs[c].Score = rnd.Range(10, 14);
        set.Pairs[c].Support = rnd.Range(0, 1000);  // tells the pairs apart
      }
    }
    std::vector<CandidateSet> rule = fast;
    for (const CandidateSet& set : fast) removed += set.Count;
    ResolveConflicts(nA, fast.data());
    plain(nA, rule.data());
    for (std::int32_t i = 0; i < nA; ++i) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " minutia " << i);
      ASSERT_EQ(fast[i].Count, rule[i].Count);
      for (std::int32_t c = 0; c < fast[i].Count; ++c) ASSERT_EQ(fast[i].Pairs[c].Support, rule[i].Pairs[c].Support);
      removed -= fast[i].Count;
    }
  }
  EXPECT_GT(removed, 5000);  // the conflicts are many
}

}  // namespace
}  // namespace vexa::algorithm
