/*
 * Reduces the candidate lists of the A minutiae to single, mutually consistent partners and adds
 * pairs that the first search did not keep. All steps edit one array of candidate sets in place,
 * indexed by A minutia, where Count 0 means unmatched and the first pair is the current choice.
 * Evidence is geometric throughout: two pairs support each other when distance, relative direction
 * and direction difference between their minutiae agree in both templates. Score and Support
 * change roles through SwapScoreFields, so a step's result depends on whether the swap has run
 * before it. The matcher tables and parameters must be initialised first.
 */
#include "algorithm/matcher_consolidation.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include <emmintrin.h>

#include "algorithm/matcher_setup.h"

namespace vexa::algorithm {
namespace {

constexpr std::int32_t kMaxConflictRounds = 10;
constexpr std::int32_t kMaxPropagationRounds = 5;
constexpr std::int32_t kMaxOneToOneRounds = 10;
constexpr std::int32_t kLocalNeighbours = 4;
constexpr std::int32_t kLocalReach = 150;
// FilterByAnchor reads the distance tolerance five entries further on, so 720 is the largest
// distance that stays inside the table (720 + 5 = 725, its last entry).
constexpr std::int32_t kAnchorDistanceLimit = 720;

bool Matched(const CandidateSet& set) noexcept { return set.Count >= 1; }
// Also used on sets with Count 0: the storage of the first pair stays accessible, and the
// rescoring and propagation write to it before the set counts as matched.
CandidatePair& First(CandidateSet& set) noexcept { return set.Pairs[0]; }
const CandidatePair& First(const CandidateSet& set) noexcept { return set.Pairs[0]; }

// Closes the gap and keeps the order of the rest, so the next candidate becomes the first one when
// place is 0. The set must hold at least one pair, since Count is lowered without a check.
void RemovePair(CandidateSet& set, std::int32_t place) noexcept {
  for (std::int32_t p = place; p + 1 < set.Count; ++p) set.Pairs[p] = set.Pairs[p + 1];
  set.Count -= 1;
}

// True when the matcher's distance of (p, q) is certainly above `limit`, decided without
// computing it: the scaled distance of a vector is never below its longer side M less
// M / 150 (the rounding of the reduced table index).
bool SurelyFarther(const MinutiaWorkRecord& p, const MinutiaWorkRecord& q, std::int32_t limit) noexcept {
  const std::int32_t dx = std::abs(p.X - q.X);
  const std::int32_t dy = std::abs(p.Y - q.Y);
  const std::int32_t longer = std::max(dx, dy);
  // For example, dx = 310 and dy = 20 give 310 - 2 = 308, so a limit of 300 is certainly exceeded,
  // while a limit of 308 still needs the real distance.
  return longer - longer / kPolarTableSide > limit;
}

PairGeometry CompareViews(const PairView& a, const PairView& b, const Tolerances& tol) noexcept {
  const MatcherTables& t = MatchTables();
  PairGeometry g;
  g.DirectionError = std::abs(WrapDirection(a.DirDiff - b.DirDiff));
  g.AngleError = std::abs(WrapDirection(a.Relative - b.Relative));
  g.DistanceError = std::abs(a.Distance - b.Distance);
  g.WithinTolerances =
      g.DirectionError <= tol.Direction && g.AngleError <= tol.Angle && g.DistanceError <= tol.Distance;
  // The fixed bounds keep the score table indices in range whatever tolerances the caller passes.
  // Errors of 0 in direction, 2 in angle and 5 in distance score 10 + 7 + 9 = 26; the best
  // possible is 30.
  g.Agrees = g.WithinTolerances && g.DirectionError < 14 && g.AngleError < 14 && g.DistanceError < 30;
  g.Score = g.Agrees ? t.AngleScore[g.DirectionError] + t.AngleScore[g.AngleError] + t.DistanceScore[g.DistanceError]
                     : 0;
  return g;
}

// An error measured against a tolerance, in tenths, at most 10. A zero tolerance (the
// table's end entry) admits no error: any error counts in full.
std::int32_t ErrorTenths(std::int32_t error, std::int32_t tolerance) noexcept {
  if (tolerance <= 0) return error > 0 ? 10 : 0;
  // An error of 3 against a tolerance of 7 gives 30 / 7 = 4 tenths.
  return std::min(10, error * 10 / tolerance);
}

// The nearest matched minutiae around a minutia, as the rescoring and the propagation
// use them: up to four, the nearest in the first place.
struct LocalNeighbour {
  std::uint8_t IndexA;
  std::uint8_t IndexB;
  std::int32_t Distance;
};
struct LocalNeighbours {
  LocalNeighbour Items[kLocalNeighbours];
  std::int32_t Count = 0;
};

// Scans all matched minutiae of A and keeps the nearest few, judged by distances in A alone. It
// reads Score but not Support, so callers may write Support while they walk the sets. The minutia
// itself need not be matched, which lets ScoreNewPair use this for a pair that is only proposed.
LocalNeighbours CollectLocalNeighbours(const MinutiaWorkRecord* recordsA, std::int32_t nA, const CandidateSet* sets,
                                       std::int32_t self, std::int32_t partner) noexcept {
  const MatcherTables& t = MatchTables();
  const MinutiaWorkRecord& r = recordsA[self];
  LocalNeighbours list;
  for (std::int32_t m = 0; m < nA; ++m) {
    if (m == self || !Matched(sets[m])) continue;
    const CandidatePair& c = First(sets[m]);
    // A set that claims the same B minutia is a rival and not a witness: its B side would be the
    // partner itself.
    if (c.Score < MatchParams().MinCandidateScore || c.OtherIndex == partner) continue;
    const std::int32_t dx = std::abs(r.X - recordsA[m].X);
    const std::int32_t dy = std::abs(r.Y - recordsA[m].Y);
    // Must precede the lookup, because the distance table has only 150 entries a side.
    if (dx >= kLocalReach || dy >= kLocalReach) continue;
    const std::int32_t d = t.Hypot[dx][dy];
    if (d >= kLocalReach) continue;
    const LocalNeighbour item{static_cast<std::uint8_t>(m), c.OtherIndex, d};
    if (list.Count < kLocalNeighbours) {
      list.Items[list.Count++] = item;
      continue;
    }
    // The list is full, so the new item may only replace the farthest one. On equal distance the
    // earlier item stays.
    std::int32_t farthest = 0;
    for (std::int32_t k = 1; k < kLocalNeighbours; ++k)
      if (list.Items[k].Distance > list.Items[farthest].Distance) farthest = k;
    if (list.Items[farthest].Distance > d) list.Items[farthest] = item;
  }
  std::int32_t nearest = 0;
  for (std::int32_t k = 1; k < list.Count; ++k)
    if (list.Items[k].Distance < list.Items[nearest].Distance) nearest = k;
  // Only the first place is ordered; the other items stay in no particular distance order.
  if (list.Count > 0) std::swap(list.Items[0], list.Items[nearest]);
  return list;
}

}  // namespace

// Scales a sum over four neighbours to about 100: four full scores of 30 give 120, which becomes
// 100. A support of 24 gives 20 and one of 23 gives 19, which matters where the result is tested
// against 20.
std::int32_t PairScoreFromSupport(std::int32_t support) noexcept {
  return static_cast<std::int32_t>(static_cast<double>(support) * 3.33 * 0.25 + 0.5);
}

// A rounded percentage of four neighbours: 3 gives 75 and 4 gives 100. More than four gives over
// 100, so callers cap it.
std::int32_t CountScoreFromAgreeing(std::int32_t n) noexcept { return ((n * 10000) / 4 + 50) / 100; }

PairGeometry ComparePairGeometry(const MinutiaWorkRecord* recordsA, std::int32_t p, std::int32_t q,
                                 const MinutiaWorkRecord* recordsB, std::int32_t pB, std::int32_t qB) noexcept {
  const PairView a = ViewPair(recordsA, p, q);
  const PairView b = ViewPair(recordsB, pB, qB);
  // The tolerances follow the distance on the A side only, so exchanging the two templates can
  // change the outcome.
  return CompareViews(a, b, TolerancesAt(static_cast<std::uint32_t>(a.Distance)));
}

bool SelectAnchorPair(const MinutiaWorkRecord* recordsA, std::int32_t nA, const MinutiaWorkRecord* recordsB,
                      CandidateSet* sets, AnchorPair* anchor) noexcept {
  return SelectAnchorPair(PairViewSource{recordsA, nA}, PairViewSource{recordsB, 0}, sets, anchor);
}

namespace {

constexpr std::int32_t kNearLanes = 16;
// Far enough from any template coordinate (below 1024 in size) to be beyond every offset.
constexpr std::int16_t kFarCoordinate = 0x4000;

// Sets bit k of near[k / 16] for every point k among `blocks` x 16 with |x - x0| and
// |y - y0| both at most `offset`, eight points at a time in 16-bit lanes.
void MarkNearPoints(const std::int16_t* xs, const std::int16_t* ys, std::int32_t blocks, std::int32_t x0,
                    std::int32_t y0, std::int32_t offset, std::uint16_t* near) noexcept {
  const __m128i cx = _mm_set1_epi16(static_cast<std::int16_t>(x0));
  const __m128i cy = _mm_set1_epi16(static_cast<std::int16_t>(y0));
  // There is only a greater-than comparison here, so the inclusive bound becomes offset + 1 > |d|.
  const __m128i limit = _mm_set1_epi16(static_cast<std::int16_t>(offset + 1));
  const __m128i zero = _mm_setzero_si128();
  auto within = [&](const std::int16_t* v, __m128i c) {
    // An aligned load: the arrays must start on a 16-byte boundary, and steps of eight 16-bit
    // values keep it so.
    const __m128i d = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(v)), c);
    return _mm_cmpgt_epi16(limit, _mm_max_epi16(d, _mm_sub_epi16(zero, d)));  // |d| <= offset
  };
  for (std::int32_t block = 0; block < blocks; ++block) {
    const std::int32_t k = block * kNearLanes;
    const __m128i low = _mm_and_si128(within(xs + k, cx), within(ys + k, cy));
    const __m128i high = _mm_and_si128(within(xs + k + 8, cx), within(ys + k + 8, cy));
    // Packing with saturation turns each all-ones word into an all-ones byte, so the mask has one
    // bit per point, with the low eight points in the low bits.
    near[block] = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
  }
}

// The anchor search, with the way B's pair views are read fixed at compile time: it
// asks for them in its innermost loop.
template <bool kMatrixB>
bool SearchAnchor(const PairViewSource& viewsA, const PairViewSource& viewsB, CandidateSet* sets,
                  AnchorPair* anchor) noexcept {
  const MatcherParameters& params = MatchParams();
  const MinutiaWorkRecord* recordsA = viewsA.Records;
  const MinutiaWorkRecord* recordsB = viewsB.Records;
  const std::int32_t nA = viewsA.Count;
  // Every candidate starts from zero, because Support still holds an earlier value. Those below
  // the minimum score are skipped later and keep these zeros.
  for (std::int32_t i = 0; i < nA; ++i)
    for (std::int32_t c = 0; c < sets[i].Count; ++c) {
      sets[i].Pairs[c].Support = 0;
      sets[i].Pairs[c].AgreeingPairs = 0;
    }

  // The minutiae with usable candidates, in order (usually a small part of the
  // template), each with the partners of its candidates (255 for an unusable one).
  struct Active {
    std::int32_t X, Y;
    std::uint8_t Index;
    std::uint8_t Count;
    std::uint8_t Partner[kMaxCandidates];
  };
  Active active[kMaxMatchMinutiae];
  // Their coordinates side by side, padded with points far from every minutia.
  alignas(16) std::int16_t xs[kMaxMatchMinutiae + kNearLanes] = {};
  alignas(16) std::int16_t ys[kMaxMatchMinutiae + kNearLanes] = {};
  std::int32_t nActive = 0;
  for (std::int32_t i = 0; i < nA; ++i) {
    if (sets[i].Count == 0) continue;
    xs[nActive] = static_cast<std::int16_t>(recordsA[i].X);
    ys[nActive] = static_cast<std::int16_t>(recordsA[i].Y);
    Active& a = active[nActive++];
    a.X = recordsA[i].X;
    a.Y = recordsA[i].Y;
    a.Index = static_cast<std::uint8_t>(i);
    a.Count = sets[i].Count;
    // Unusable candidates are marked and not dropped, so that place c here is still place c in the
    // set when the totals are written back.
    for (std::int32_t c = 0; c < a.Count; ++c)
      a.Partner[c] = sets[i].Pairs[c].Score >= params.MinCandidateScore ? sets[i].Pairs[c].OtherIndex : kNoNeighbour;
  }
  // The last block can reach past the active points. Without the padding its spare lanes would
  // hold (0, 0), could pass as near, and would lead to entries of active that were never filled.
  for (std::int32_t k = nActive; k < nActive + kNearLanes; ++k) xs[k] = ys[k] = kFarCoordinate;

  std::int32_t best = 0;
  bool found = false;
  for (std::int32_t ai = 0; ai < nActive; ++ai) {
    const Active& ca = active[ai];
    const std::int32_t i = ca.Index;
    CandidateSet& set = sets[i];
    std::int32_t count[kMaxCandidates] = {};
    std::int32_t total[kMaxCandidates] = {};
    // The other active minutiae within the pair offset in x and y, in order.
    std::uint16_t near[kMaxMatchMinutiae / kNearLanes + 1];
    const std::int32_t blocks = (nActive + kNearLanes - 1) / kNearLanes;
    MarkNearPoints(xs, ys, blocks, ca.X, ca.Y, params.MaxPairOffset, near);
    // A minutia is always within reach of itself, so its own bit has to be cleared or it would
    // support its own candidates.
    near[ai / kNearLanes] &= static_cast<std::uint16_t>(~(1u << (ai % kNearLanes)));
    for (std::int32_t block = 0; block < blocks; ++block) {
      for (std::uint32_t bits = near[block]; bits != 0; bits &= bits - 1) {
        const Active& cm = active[block * kNearLanes + std::countr_zero(bits)];
        const std::int32_t m = cm.Index;
        // The A side of (i, m) is the same for every candidate pairing.
        const PairView viewA = viewsA.Get(i, m);
        const Tolerances tol = TolerancesAt(static_cast<std::uint32_t>(viewA.Distance));
        // A B pair longer than this fails the distance test below, so it can be skipped before its
        // view is worked out.
        const std::int32_t reach = viewA.Distance + tol.Distance;
        for (std::int32_t c = 0; c < ca.Count; ++c) {
          const std::int32_t j = ca.Partner[c];
          if (j == kNoNeighbour) continue;
          // Each neighbour counts once per candidate, with its best fitting partner: if its
          // candidates score 12 and 26, the count grows by 1 and the total by 26.
          std::int32_t bestM = 0;
          for (std::int32_t c2 = 0; c2 < cm.Count; ++c2) {
            const std::int32_t jm = cm.Partner[c2];
            if (jm == kNoNeighbour || jm == j) continue;
            PairView viewB;
            if constexpr (kMatrixB) {
              const PackedPairView v = viewsB.Matrix[j * viewsB.Count + jm];
              viewB = {v.Distance, v.Relative, v.DirDiff};
            } else {
              if (SurelyFarther(recordsB[j], recordsB[jm], reach)) continue;
              viewB = viewsB.Get(j, jm);
            }
            if (std::abs(viewA.Distance - viewB.Distance) > tol.Distance) continue;  // the cheap test first
            bestM = std::max(bestM, CompareViews(viewA, viewB, tol).Score);
          }
          if (bestM > 0) {
            count[c] += 1;
            total[c] += bestM;
          }
        }
      }
    }
    for (std::int32_t c = 0; c < set.Count; ++c) {
      CandidatePair& pair = set.Pairs[c];
      if (pair.Score < params.MinCandidateScore) continue;
      pair.AgreeingPairs = static_cast<std::uint8_t>(count[c]);
      pair.Support = total[c];
      // The strict comparison lets the earliest candidate win a tie and keeps a total of 0 from
      // becoming the anchor. The pair is copied after its support is stored, so the copy carries
      // it. Without a winner the anchor is left untouched.
      if (total[c] > best) {
        best = total[c];
        anchor->Pair = pair;
        anchor->IndexA = i;
        anchor->Place = c;
        found = true;
      }
    }
  }
  return found;
}

}  // namespace

bool SelectAnchorPair(const PairViewSource& viewsA, const PairViewSource& viewsB, CandidateSet* sets,
                      AnchorPair* anchor) noexcept {
  return viewsB.Matrix != nullptr ? SearchAnchor<true>(viewsA, viewsB, sets, anchor)
                                  : SearchAnchor<false>(viewsA, viewsB, sets, anchor);
}

// Exchanges the two fields of the candidates within Count. A second call undoes the first, so the
// number of calls matters to every later step that reads Score.
void SwapScoreFields(std::int32_t nA, CandidateSet* sets) noexcept {
  for (std::int32_t i = 0; i < nA; ++i)
    for (std::int32_t c = 0; c < sets[i].Count; ++c) std::swap(sets[i].Pairs[c].Score, sets[i].Pairs[c].Support);
}

// Tests every candidate against the anchor alone. A rejected one keeps its place with Score 0, so
// counts and positions do not change here, and the anchor's own set is left as it is.
void FilterByAnchor(const MinutiaWorkRecord* recordsA, CandidateSet* sets, std::int32_t nA,
                    const MinutiaWorkRecord* recordsB, const AnchorPair& anchor, AnchorPenalty* penalty) noexcept {
  const MatcherTables& t = MatchTables();
  const MatcherParameters& params = MatchParams();
  const std::int32_t i0 = anchor.IndexA;
  const std::int32_t j0 = anchor.Pair.OtherIndex;
  if (penalty != nullptr) *penalty = AnchorPenalty{};
  for (std::int32_t m = 0; m < nA; ++m) {
    if (m == i0 || sets[m].Count == 0) continue;
    PairView viewA = ViewPair(recordsA, i0, m);
    const std::int32_t dA = std::min(viewA.Distance, kAnchorDistanceLimit);
    Tolerances tol = TolerancesAt(static_cast<std::uint32_t>(dA));
    // Looser than the usual distance tolerance: at distance 100 TolerancesAt caps it at 20,
    // whereas entry 105 gives 22 here, under a cap of 25.
    tol.Distance = std::min(t.DistanceTolerance[dA + 5], 25);
    for (std::int32_t c = 0; c < sets[m].Count; ++c) {
      CandidatePair& pair = sets[m].Pairs[c];
      const std::int32_t jc = pair.OtherIndex;
      if (pair.Score < params.MinCandidateScore || jc == j0) {
        pair.Score = 0;
        continue;
      }
      const PairView viewB = ViewPair(recordsB, j0, jc);
      const std::int32_t eD = std::abs(dA - viewB.Distance);
      if (eD > tol.Distance) {
        pair.Score = 0;
        continue;
      }
      const std::int32_t eR = std::abs(WrapDirection(viewA.Relative - viewB.Relative));
      if (eR > tol.Angle) {
        pair.Score = 0;
        continue;
      }
      // Placed after the distance and angle tests, so candidates they reject leave the penalty
      // alone, while one that fails only the direction test is still counted. A candidate adds 40
      // to CheckedCount and at most 40 to ErrorSum, from four terms of up to 10.
      if (penalty != nullptr) {
        penalty->CheckedCount += 40;
        penalty->ErrorSum += ErrorTenths(eR, tol.Distance) + ErrorTenths(eD, tol.Angle);
        if (recordsA[m].Type != recordsB[jc].Type) penalty->ErrorSum += 10;
      }
      const std::int32_t eT = std::abs(WrapDirection(viewA.DirDiff - viewB.DirDiff));
      if (eT > tol.Direction) {
        if (penalty != nullptr) penalty->ErrorSum += ErrorTenths(eT, tol.Direction);
        pair.Score = 0;
      }
    }
  }
}

// Orders each set by a weighted key, best first, then cuts off the weak tail. The anchor's set is
// sorted too but not cut, so anchor.Place may name another pair afterwards.
void SortCandidates(std::int32_t nA, CandidateSet* sets, std::int32_t minScore, const AnchorPair& anchor) noexcept {
  auto key = [](const CandidatePair& c) { return 3 * c.Score + 2 * c.Support; };
  for (std::int32_t i = 0; i < nA; ++i) {
    CandidateSet& set = sets[i];
    if (set.Count <= 1) continue;
    for (std::int32_t p = 0; p < set.Count; ++p) {
      std::int32_t best = -1;
      for (std::int32_t q = p + 1; q < set.Count; ++q)
        if (best < 0 || key(set.Pairs[q]) > key(set.Pairs[best])) best = q;
      if (best >= 0 && key(set.Pairs[best]) > key(set.Pairs[p])) std::swap(set.Pairs[p], set.Pairs[best]);
    }
  }
  for (std::int32_t i = 0; i < nA; ++i) {
    CandidateSet& set = sets[i];
    if (set.Count == 0 || i == anchor.IndexA) continue;
    // The keys descend, so the first one that is too low ends the list. With Score 30 and Support
    // 60 the key is 210, which passes a minimum of 21 but not 22.
    std::int32_t kept = 0;
    while (kept < set.Count && key(set.Pairs[kept]) / 10 >= minScore) ++kept;
    set.Count = static_cast<std::uint8_t>(kept);
  }
}

// Lets the first choices of two sets compete for the same B minutia. The loser falls back to its
// next candidate, which may clash with yet another set, hence the repeated rounds. They stop after
// a round without a clash, or at the round limit even if clashes remain.
void ResolveConflicts(std::int32_t nA, CandidateSet* sets) noexcept {
  for (std::int32_t round = 0; round < kMaxConflictRounds; ++round) {
    bool conflict = false;
    for (std::int32_t i = 0; i < nA; ++i) {
      for (std::int32_t m = 0; m < nA && Matched(sets[i]); ++m) {
        if (m == i || !Matched(sets[m])) continue;
        if (First(sets[i]).OtherIndex != First(sets[m]).OtherIndex) continue;
        conflict = true;
        if (First(sets[i]).Score < First(sets[m]).Score) {
          RemovePair(sets[i], 0);
          break;  // on with the next i
        }
        // On equal scores the set being visited wins, which favours the lower index. The new first
        // choice of m is checked when a later visit reaches it.
        RemovePair(sets[m], 0);
      }
    }
    if (!conflict) break;
  }
}

// Cuts every set to its first pair, so the sets must be sorted and free of conflicts as far as
// possible beforehand. After the swap Score holds the local support, and Support holds the former
// score.
void KeepBestCandidates(std::int32_t nA, CandidateSet* sets, const MinutiaWorkRecord* recordsA,
                        const MinutiaWorkRecord* recordsB) noexcept {
  for (std::int32_t i = 0; i < nA; ++i)
    if (sets[i].Count > 0) sets[i].Count = 1;
  RescoreByLocalConsistency(recordsA, nA, recordsB, sets);
  SwapScoreFields(nA, sets);
}

void RescoreByLocalConsistency(const MinutiaWorkRecord* recordsA, std::int32_t nA, const MinutiaWorkRecord* recordsB,
                               CandidateSet* sets) noexcept {
  const MatcherParameters& params = MatchParams();
  // What each minutia gets when it serves as a neighbour of others. Nearness is not mutual, so
  // this can differ from what it collects from its own neighbours.
  std::int32_t receivedScore[kMaxMatchMinutiae] = {};
  std::int32_t receivedCount[kMaxMatchMinutiae] = {};
  for (std::int32_t i = 0; i < nA; ++i) {
    CandidatePair& c = First(sets[i]);
    c.Support = 0;
    c.PairScore = 0;
    c.CountScore = 0;
  }

  for (std::int32_t i = 0; i < nA; ++i) {
    if (!Matched(sets[i])) continue;
    CandidatePair& c = First(sets[i]);
    const std::int32_t j = c.OtherIndex;
    const LocalNeighbours near = CollectLocalNeighbours(recordsA, nA, sets, i, j);
    std::int32_t sum = 0;
    std::int32_t count = 0;
    for (std::int32_t k = 0; k < near.Count; ++k) {
      const std::int32_t m = near.Items[k].IndexA;
      const std::int32_t jm = near.Items[k].IndexB;
      const PairGeometry g = ComparePairGeometry(recordsA, i, m, recordsB, j, jm);
      if (!g.Agrees) continue;
      std::int32_t s = g.Score;
      if (recordsA[m].Type != recordsB[jm].Type) {
        // A neighbour pair of unlike types keeps four fifths of its score, and four fifths again
        // if the centre pair is unlike too: 26 becomes 20, then 16. An unlike centre pair alone
        // costs nothing.
        s = s * 4 / 5;
        if (recordsA[i].Type != recordsB[j].Type) s = s * 4 / 5;
      }
      sum += s;
      count += 1;
      receivedScore[m] += s;
      receivedCount[m] += 1;
    }
    c.AgreeingPairs = static_cast<std::uint8_t>(count);
    c.Support = sum;
  }

  // Removal waits for a pass of its own. Dropping sets during the collection would take neighbours
  // away from later minutiae and make the result depend on the order.
  for (std::int32_t i = 0; i < nA; ++i) {
    CandidateSet& set = sets[i];
    if (!Matched(set)) continue;
    CandidatePair& c = First(set);
    // Sum and count take the better side separately, so they may come from different directions. A
    // pair with two agreeing neighbours of its own survives this test if three others found it
    // agreeing.
    const std::int32_t s = std::max(c.Support, receivedScore[i]);
    const std::int32_t n = std::max<std::int32_t>(receivedCount[i], c.AgreeingPairs);
    if (n < 3 || s < params.MinFinalScore) {
      set.Count = 0;
      continue;
    }
    c.Support = s;
    std::int32_t p = PairScoreFromSupport(s);
    if (p < params.MinPairScore) {
      set.Count = 0;
      continue;
    }
    // Needed because received support is not limited to four contributions and can lift the score
    // above 100.
    p = std::min(p, 100);
    const std::int32_t count = CountScoreFromAgreeing(n);
    if (count < params.MinCountScore) {
      set.Count = 0;
      continue;
    }
    c.PairScore = p;
    c.CountScore = static_cast<std::uint8_t>(std::min(count, 100));
  }
}

// Judges a proposed pair (m, jm) by the matched neighbours around m and returns their summed
// score, or 0 to refuse. The first pair of set m is written only on success and only in its score
// fields; the caller fills in the partner, Score and Count.
std::int32_t ScoreNewPair(const MinutiaWorkRecord* recordsA, std::int32_t nA, const MinutiaWorkRecord* recordsB,
                          std::int32_t m, std::int32_t jm, CandidateSet* sets) noexcept {
  const LocalNeighbours near = CollectLocalNeighbours(recordsA, nA, sets, m, jm);
  if (near.Count > 0 && near.Items[0].Distance > 50) return 0;
  std::int32_t n = 0;
  std::int32_t sum = 0;
  for (std::int32_t k = 0; k < near.Count; ++k) {
    const PairGeometry g = ComparePairGeometry(recordsA, m, near.Items[k].IndexA, recordsB, jm, near.Items[k].IndexB);
    if (g.DirectionError > 11 || !g.WithinTolerances) {
      // The nearest neighbour has a veto, while a farther one that disagrees is merely left out.
      if (k == 0) return 0;
      continue;
    }
    if (g.DirectionError <= 14 && g.AngleError <= 14 && g.DistanceError <= 30) {
      n += 1;
      sum += g.Score;
    }
  }
  // Three agreeing neighbours are required, so a pair with no matched surroundings is refused here
  // as well.
  if (n <= 2) return 0;
  // Integer form of the pair score scale: a sum of 24 gives (1998 + 50) / 100 = 20 and passes, 23
  // gives 19 and fails.
  std::int32_t p = ((sum * 333) / 4 + 50) / 100;
  if (p < 20) return 0;
  p = std::min(p, 100);
  std::int32_t c = CountScoreFromAgreeing(n);
  if (c < 20) return 0;
  c = std::min(c, 100);
  CandidatePair& pair = First(sets[m]);
  pair.CountScore = static_cast<std::uint8_t>(c);
  pair.AgreeingPairs = static_cast<std::uint8_t>(n);
  pair.Support = sum;
  pair.PairScore = p;
  return sum;
}

// Spreads matches outward: the sector neighbours stored with a matched pair propose partners for
// the corresponding A neighbours. A pair added at a higher index is itself visited in the same
// round, one at a lower index in the next. Rounds end when nothing was added or the limit is
// reached.
void PropagateMatches(const MinutiaWorkRecord* recordsA, CandidateSet* sets, const MinutiaWorkRecord* recordsB,
                      std::int32_t nA, std::int32_t nB) noexcept {
  const MatcherTables& t = MatchTables();
  for (std::int32_t round = 0; round < kMaxPropagationRounds; ++round) {
    bool added = false;
    for (std::int32_t i = 0; i < nA; ++i) sets[i].Confirmations = 0;
    for (std::int32_t i = 0; i < nA; ++i) {
      for (std::int32_t s = 0; s < kSectors; ++s) {
        // Tested again for every sector, because the takeover below can empty sets and does not
        // exempt set i.
        if (!Matched(sets[i])) break;
        const std::int32_t w = First(sets[i]).SectorScore[s];
        if (w <= 0) continue;
        const std::int32_t m = recordsA[i].Slots[s].Index;
        const std::int32_t jm = First(sets[i]).SectorIndex[s];
        if (m >= nA || jm >= nB) continue;
        CandidateSet& target = sets[m];

        if (Matched(target)) {
          if (First(target).OtherIndex == jm) {
            First(target).Score = std::max(First(target).Score, w);
            target.Confirmations += 1;
          } else {
            // The neighbour already has another partner. The claim is not erased but reduced to
            // the weakest positive value, so it can still be tried if that neighbour becomes free.
            First(sets[i]).SectorScore[s] = 1;
          }
          continue;
        }

        if (recordsA[m].Type != recordsB[jm].Type || target.State == 5) continue;
        bool blocked = false;
        // The B minutia may already be taken. Its holder gives way only if it is in State 4, the
        // state set below for an added pair, and its Score does not exceed w; otherwise the
        // proposal is dropped.
        for (std::int32_t x = 0; x < nA && !blocked; ++x) {
          if (x == m || !Matched(sets[x]) || First(sets[x]).OtherIndex != jm) continue;
          if (sets[x].State != 4 || First(sets[x]).Score > w) {
            blocked = true;
          } else {
            sets[x].Count = 0;
            sets[x].State = 0;
          }
        }
        if (blocked) continue;

        // Clears leftovers of an earlier pair, since ScoreNewPair writes only some of the fields.
        target.Pairs[0] = CandidatePair{};
        const std::int32_t v = ScoreNewPair(recordsA, nA, recordsB, m, jm, sets);
        if (v == 0) {
          // The first refusal sets State 4 and a refusal in State 4 sets 5, after which this
          // minutia is not proposed again.
          target.State = target.State == 4 ? 5 : 4;
          continue;
        }
        CandidatePair& pair = First(target);
        // Records which matched neighbours of m also have their partners around jm, allowing a
        // shift of one sector either way. The new pair can then confirm them when it is visited.
        for (std::int32_t sector = 0; sector < kSectors; ++sector) {
          const std::int32_t mt = recordsA[m].Slots[sector].Index;
          if (mt >= nA || !Matched(sets[mt])) continue;
          const std::int32_t jt = First(sets[mt]).OtherIndex;
          for (std::int32_t step = 0; step < 3; ++step) {
            if (recordsB[jm].Slots[t.SectorWrap[sector + step]].Index == jt) {
              pair.SectorIndex[sector] = static_cast<std::uint8_t>(jt);
              pair.SectorScore[sector] = First(sets[mt]).Score;
              break;
            }
          }
        }
        added = true;
        target.Confirmations += 1;
        // Raised only after scoring and the sector search, so that until then the set counts as
        // unmatched everywhere.
        target.Count = 1;
        pair.Score = v;
        pair.OtherIndex = static_cast<std::uint8_t>(jm);
        target.State = 4;
      }
    }
    if (!added) break;
  }
}

// Leaves each B minutia to the best scoring set that claims it. Losers are not removed on the spot
// but marked with Score 1 and dropped by the minimum test, so minScore must be above 1.
void ResolveOneToOne(CandidateSet* sets, std::int32_t minScore, std::int32_t nA) noexcept {
  for (std::int32_t round = 0; round < kMaxOneToOneRounds; ++round) {
    bool changed = false;
    for (std::int32_t i = 0; i < nA; ++i) {
      if (!Matched(sets[i])) continue;
      if (First(sets[i]).Score < minScore) {
        sets[i].Count = 0;
        continue;
      }
      for (std::int32_t m = 0; m < nA; ++m) {
        if (m == i || !Matched(sets[m]) || First(sets[m]).OtherIndex != First(sets[i]).OtherIndex) continue;
        if (First(sets[i]).Score < First(sets[m]).Score) {
          First(sets[i]).Score = 1;
          // Set i has already passed the minimum test in this round, so another round is needed to
          // drop it. With scores 40 and 55 at indices 2 and 7, set 2 is marked now and emptied in
          // the next round.
          changed = true;
          break;
        }
        // A marked set with a higher index is dropped when this same round reaches it. On a tie
        // the visited set wins.
        First(sets[m]).Score = 1;
      }
    }
    if (!changed) break;
  }
}

}  // namespace vexa::algorithm
