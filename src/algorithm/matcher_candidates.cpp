#include "algorithm/matcher_candidates.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <emmintrin.h>

#include "algorithm/matcher_setup.h"

namespace vexa::algorithm {
namespace {

constexpr std::int32_t kMaxDuplicatePasses = 20;

// A neighbour of the A minutia with the tolerances its distance gives.
struct ReferenceNeighbour {
  bool Present;
  std::int32_t Distance;
  std::int32_t Relative;
  std::int32_t DirDiff;
  Tolerances Tol;
};

// The neighbours of A minutia i; `tolerances`, when given, holds the tolerances of its
// slots already (a prepared template's).
void DescribeNeighbours(const MinutiaWorkRecord& a, std::int32_t i, std::int32_t nA, ReferenceNeighbour out[kSectors],
                        const std::uint8_t (*tolerances)[3] = nullptr) noexcept {
  for (std::int32_t k = 0; k < kSectors; ++k) {
    const NeighbourSlot& s = a.Slots[k];
    out[k].Present = s.Index < nA && s.Index != i;
    if (!out[k].Present) continue;
    out[k].Distance = static_cast<std::int32_t>(s.Distance);
    out[k].Relative = s.RelativeDirection;
    out[k].DirDiff = s.DirectionDifference;
    out[k].Tol = tolerances != nullptr ? Tolerances{tolerances[k][0], tolerances[k][1], tolerances[k][2]}
                                       : TolerancesAt(s.Distance);
  }
}

void InsertEntry(SectorEntry (&list)[3], const SectorEntry& e) noexcept {
  for (int p = 0; p < 3; ++p) {
    if (e.Score > list[p].Score) {
      for (int q = 2; q > p; --q) list[q] = list[q - 1];
      list[p] = e;
      return;
    }
  }
}

// One B slot (of B minutia j) against a neighbour of the A minutia: an entry of the
// sector's list when it agrees within the tolerances and the caps.
void CompareSlot(SectorEntry (&list)[3], const ReferenceNeighbour& r, const NeighbourSlot& s, std::int32_t j,
                 std::int32_t nB) noexcept {
  if (s.Index >= nB || s.Index == j) return;
  const std::int32_t eD = std::abs(r.Distance - static_cast<std::int32_t>(s.Distance));
  if (eD > r.Tol.Distance || eD >= 30) return;
  const std::int32_t eR = std::abs(WrapDirection(r.Relative - s.RelativeDirection));
  if (eR > r.Tol.Angle || eR >= 14) return;
  const std::int32_t eT = std::abs(WrapDirection(r.DirDiff - s.DirectionDifference));
  if (eT > r.Tol.Direction || eT >= 14) return;
  const MatcherTables& t = MatchTables();
  SectorEntry e;
  e.Score = t.AngleScore[eT] + t.AngleScore[eR] + t.DistanceScore[eD];
  e.DirectionError = eT;
  e.AngleError = eR;
  e.DistanceError = eD;
  e.Neighbour = s.Index;
  InsertEntry(list, e);
}

void ClearEntries(SectorMatch& match) noexcept {
  for (auto& sector : match.Entries)
    for (SectorEntry& e : sector) e.Score = 0;
}

void CompareWithReference(SectorMatch& match, const ReferenceNeighbour ref[kSectors], std::int32_t j,
                          const MinutiaWorkRecord& b, std::int32_t nB) noexcept {
  const MatcherTables& t = MatchTables();
  ClearEntries(match);
  for (std::int32_t k = 0; k < kSectors; ++k) {
    const ReferenceNeighbour& r = ref[k];
    if (!r.Present) continue;
    for (std::int32_t step = 0; step < 3; ++step)
      CompareSlot(match.Entries[k], r, b.Slots[t.SectorWrap[k + step]], j, nB);
  }
}

// Per neighbour of the A minutia, 0xFF where a slot of the B minutia in the three
// sectors around it passed the pre-test.
using WindowHits = std::uint8_t[kMaxMatchMinutiae];

// CompareWithReference over the present neighbours whose B sectors passed the
// pre-test (a slot that fails it never agrees): the same entries in the same order.
void CompareWithWindows(SectorMatch& match, const ReferenceNeighbour ref[kSectors], const NeighbourWindow* windows,
                        std::int32_t count, const WindowHits* hits, std::int32_t j, const MinutiaWorkRecord& b,
                        std::int32_t nB) noexcept {
  const MatcherTables& t = MatchTables();
  ClearEntries(match);
  for (std::int32_t w = 0; w < count; ++w) {
    if (hits[w][j] == 0) continue;
    const std::int32_t k = windows[w].Sector;
    for (std::int32_t step = 0; step < 3; ++step)
      CompareSlot(match.Entries[k], ref[k], b.Slots[t.SectorWrap[k + step]], j, nB);
  }
}

// 32 slots of one column at a time, in unsigned bytes (wrapping arithmetic).
using ByteLanes = std::uint8_t __attribute__((vector_size(32)));
using SignedByteLanes = std::int8_t __attribute__((vector_size(32)));
constexpr std::int32_t kLanes = 32;
constexpr std::int32_t kLaneGroups = kMaxMatchMinutiae / kLanes;
// Marks in `promising` (one bit per B minutia) every j whose slots may agree with
// neighbours of the A minutia in two sectors or more: for a neighbour of A, one of the
// three B sectors around it must hold a slot within its tolerances, and a candidate
// needs two matching sectors, so the other B minutiae can never become candidates. The
// test only errs toward a hit (distances saturate). The test of each neighbour is kept
// in `windowHits`. Covers whole groups of 32 column entries from `firstGroup` to
// `lastGroup`; the other entries are left alone.
// Under ThreadSanitizer the clone resolver runs, instrumented, before the sanitizer's
// runtime starts and crashes the program while it loads, so such builds keep one copy.
#if defined(__SANITIZE_THREAD__)
#define VEXA_SECTOR_HITS_CLONES
#else
#define VEXA_SECTOR_HITS_CLONES __attribute__((target_clones("avx2", "default")))
#endif
VEXA_SECTOR_HITS_CLONES
void MarkPromisingPartners(const SlotColumns& b, const NeighbourWindow* windows, std::int32_t count,
                           std::int32_t firstGroup, std::int32_t lastGroup, std::uint32_t* promising,
                           WindowHits* windowHits) noexcept {
  for (std::int32_t g = firstGroup; g <= lastGroup; ++g) {
    const std::int32_t j = g * kLanes;
    // (Helpers returning vectors would change the calling convention between the
    // clones, so everything stays in this body.)
    ByteLanes once = {};   // a hit in one sector at least
    ByteLanes twice = {};  // in two at least
    for (std::int32_t k = 0; k < count; ++k) {
      const NeighbourWindow& w = windows[k];
      ByteLanes any = {};
      for (std::int32_t step = 0; step < 3; ++step) {
        const std::int32_t s = (w.Sector + step + kSectors - 1) % kSectors;  // the sector before, its own, the next
        ByteLanes d, rel, t;
        std::memcpy(&d, b.Distance[s] + j, sizeof d);
        std::memcpy(&rel, b.Relative[s] + j, sizeof rel);
        std::memcpy(&t, b.DirectionDifference[s] + j, sizeof t);
        const ByteLanes inD = reinterpret_cast<ByteLanes>(static_cast<ByteLanes>(d - w.DistanceLow) <= w.DistanceWidth);
        // The direction tests compare values and widths below 128, where a signed byte
        // comparison (one instruction) is exact: these mark the lanes out of range.
        const ByteLanes outR = reinterpret_cast<ByteLanes>(
            reinterpret_cast<SignedByteLanes>(static_cast<ByteLanes>((rel - w.RelativeLow) & 127)) >
            static_cast<std::int8_t>(w.RelativeWidth));
        const ByteLanes outT = reinterpret_cast<ByteLanes>(
            reinterpret_cast<SignedByteLanes>(static_cast<ByteLanes>((t - w.DirectionLow) & 127)) >
            static_cast<std::int8_t>(w.DirectionWidth));
        any |= inD & ~(outR | outT);
      }
      std::memcpy(windowHits[k] + j, &any, sizeof any);
      twice |= once & any;
      once |= any;
    }
    // The top bit of each lane, 16 lanes at a time (comparisons give all ones for true).
    __m128i half[2];
    std::memcpy(half, &twice, sizeof half);
    promising[g] = static_cast<std::uint32_t>(_mm_movemask_epi8(half[0])) |
                   (static_cast<std::uint32_t>(_mm_movemask_epi8(half[1])) << 16);
  }
}

// Removes the best entry of a sector; the others move up.
void RemoveBest(SectorEntry (&list)[3]) noexcept {
  list[0] = list[1];
  list[1] = list[2];
  list[2] = SectorEntry{};
}

}  // namespace

void CompareNeighbourhoods(SectorMatch& match, std::int32_t i, std::int32_t j, const MinutiaWorkRecord* recordsA,
                           std::int32_t nA, const MinutiaWorkRecord* recordsB, std::int32_t nB) noexcept {
  ReferenceNeighbour ref[kSectors];
  DescribeNeighbours(recordsA[i], i, nA, ref);
  CompareWithReference(match, ref, j, recordsB[j], nB);
}

std::int32_t ResolveDuplicateNeighbours(std::int32_t& total, SectorMatch& match, std::int32_t& sectors) noexcept {
  total = 0;
  sectors = 0;
  for (std::int32_t k = 0; k < kSectors; ++k) {
    SectorEntry (&mine)[3] = match.Entries[k];
    if (mine[0].Score == 0) continue;
    total += mine[0].Score;
    sectors += 1;
    for (std::int32_t m = 0; m < kSectors; ++m) {
      if (m == k) continue;
      SectorEntry (&other)[3] = match.Entries[m];
      if (other[0].Score == 0 || other[0].Neighbour != mine[0].Neighbour) continue;
      if (mine[0].Score < other[0].Score) {
        RemoveBest(mine);
        return 1;
      }
      RemoveBest(other);
      if (m < k) return 1;  // its score is already in the total
    }
  }
  return 0;
}

void AddCandidate(const SectorMatch& match, std::int32_t dy, std::int32_t score, std::int32_t i, std::int32_t j,
                  std::int32_t directionDelta, std::int32_t dx, CandidateSet* sets) noexcept {
  CandidateSet& set = sets[i];
  std::int32_t place;
  if (set.Count < kMaxCandidates) {
    place = set.Count++;
  } else {
    place = 0;
    for (std::int32_t p = 1; p < kMaxCandidates; ++p)
      if (set.Pairs[p].Score < set.Pairs[place].Score) place = p;
    if (score <= set.Pairs[place].Score) return;
  }
  CandidatePair& pair = set.Pairs[place];
  pair = CandidatePair{};
  pair.DirectionDelta = directionDelta;
  pair.DeltaX = dx;
  pair.DeltaY = dy;
  pair.Score = score;
  pair.Support = score;
  pair.OtherIndex = static_cast<std::uint8_t>(j);
  for (std::int32_t s = 0; s < kSectors; ++s) {
    const SectorEntry& best = match.Entries[s][0];
    pair.SectorScore[s] = best.Score;
    pair.SectorIndex[s] = best.Score != 0 ? best.Neighbour : 0;
  }
}

void FindCandidatePairs(const PreparedTemplate& a, const PreparedTemplate& b, CandidateSet* sets) noexcept {
  const MatcherParameters& params = MatchParams();
  const std::int32_t nA = a.Count();
  const std::int32_t nB = b.Count();
  const std::int32_t rx = (4 * std::max(a.Header.HalfWidth, b.Header.HalfWidth)) / 3;
  const std::int32_t ry = (4 * std::max(a.Header.HalfHeight, b.Header.HalfHeight)) / 3;
  const std::int32_t hwB = b.Header.HalfWidth;
  const std::int32_t top = 2 * hwB - 1;
  const std::int32_t* index = b.XIndex.data();

  SectorMatch match;
  ReferenceNeighbour ref[kSectors];
  for (std::int32_t i = 0; i < nA; ++i) {
    const MinutiaWorkRecord& ra = a.Records[i];
    sets[i].Count = 0;

    const std::int32_t p = ra.X + rx + hwB;
    std::int32_t first;
    if (p < 0) {
      first = index[0];
    } else if (p > top) {
      first = 0;
    } else {
      first = index[p];
      for (std::int32_t u = p + 1; u <= top; ++u) {
        if (index[u] != index[p]) {
          first = index[u];
          break;
        }
      }
    }
    const std::int32_t q = ra.X - rx + hwB;
    const std::int32_t last = q < 0 ? nB - 1 : (q > top ? index[top] : index[q]);
    if (first > last) continue;

    const std::int32_t present = a.Columns.WindowCount[i];
    if (present < 2) continue;  // a candidate needs two matching sectors
    // Only B minutiae with agreeing neighbours in two sectors or more go to the full
    // comparison, in ascending order.
    std::uint32_t promising[kLaneGroups];
    WindowHits windowHits[kSectors];
    const std::int32_t firstGroup = first / kLanes;
    const std::int32_t lastGroup = last / kLanes;
    const NeighbourWindow* windows = a.Columns.Windows[i];
    MarkPromisingPartners(b.Columns, windows, present, firstGroup, lastGroup, promising, windowHits);
    bool described = false;
    for (std::int32_t g = firstGroup; g <= lastGroup; ++g) {
      std::uint32_t bits = promising[g];
      const std::int32_t base = g * kLanes;
      if (base < first) bits &= ~0u << (first - base);
      if (last - base < kLanes - 1) bits &= (2u << (last - base)) - 1;
      for (; bits != 0; bits &= bits - 1) {
        const std::int32_t j = base + std::countr_zero(bits);
        const MinutiaWorkRecord& rb = b.Records[j];
        if (std::abs(rb.Y - ra.Y) > ry) continue;
        if (!described) {
          DescribeNeighbours(ra, i, nA, ref, a.Columns.Tolerance[i]);
          described = true;
        }
        CompareWithWindows(match, ref, windows, present, windowHits, j, rb, nB);
        std::int32_t total = 0;
        std::int32_t sectors = 0;
        for (std::int32_t pass = 0; pass < kMaxDuplicatePasses; ++pass)
          if (ResolveDuplicateNeighbours(total, match, sectors) == 0) break;
        if (sectors < 2) continue;
        if (total < params.MinCandidateScore) sectors = 0;
        if (sectors >= params.MinMatchingSectors)
          AddCandidate(match, ra.Y - rb.Y, total, i, j, WrapDirection(ra.Direction - rb.Direction), ra.X - rb.X, sets);
      }
    }
  }
}

}  // namespace vexa::algorithm
