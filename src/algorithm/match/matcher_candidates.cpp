#include "algorithm/match/matcher_candidates.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <emmintrin.h>

#include "algorithm/match/matcher_pretest.h"
#include "algorithm/match/matcher_setup.h"

namespace vexa::algorithm {
namespace {

constexpr std::int32_t kMaxDuplicatePasses = 20;

// The neighbours of A minutia i as the plain comparison reads them.
void DescribeNeighbours(const MinutiaWorkRecord& a, std::int32_t i, std::int32_t nA,
                        NeighbourReference out[kSectors]) noexcept {
  for (std::int32_t k = 0; k < kSectors; ++k) {
    const NeighbourSlot& s = a.Slots[k];
    out[k].Present = s.Index < nA && s.Index != i;
    if (!out[k].Present) continue;
    out[k].Distance = static_cast<std::int32_t>(s.Distance);
    out[k].Relative = s.RelativeDirection;
    out[k].DirDiff = s.DirectionDifference;
    out[k].Tol = TolerancesAt(s.Distance);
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
[[gnu::always_inline]] inline void CompareSlot(SectorEntry (&list)[3], const NeighbourReference& r,
                                               const NeighbourSlot& s, std::int32_t j, std::int32_t nB) noexcept {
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

void CompareWithReference(SectorMatch& match, const NeighbourReference ref[kSectors], std::int32_t j,
                          const MinutiaWorkRecord& b, std::int32_t nB) noexcept {
  const MatcherTables& t = MatchTables();
  ClearEntries(match);
  for (std::int32_t k = 0; k < kSectors; ++k) {
    const NeighbourReference& r = ref[k];
    if (!r.Present) continue;
    for (std::int32_t step = 0; step < 3; ++step)
      CompareSlot(match.Entries[k], r, b.Slots[t.SectorWrap[k + step]], j, nB);
  }
}

// Per neighbour of the A minutia, 0xFF where a slot of the B minutia in the three
// sectors around it passed the pre-test.
using WindowHits = std::uint8_t[kMaxMatchMinutiae];

// The agreeing B neighbours of each sector of the A minutia, best first, as the full
// comparison of a pre-tested pair keeps them: score << 8 | neighbour, 0 for none (a
// score is 3 to 30). Rank-major, so the best entries of the eight sectors lie together.
struct SectorLists {
  std::uint16_t Rank[3][kSectors];
};

// Inserts e into sector k's list after the entries of its score or more, as InsertEntry
// does: e > (x | 0xFF) exactly when e's score exceeds x's.
[[gnu::always_inline]] inline void InsertPacked(SectorLists& lists, std::int32_t k, std::uint32_t e) noexcept {
  std::uint16_t& first = lists.Rank[0][k];
  std::uint16_t& second = lists.Rank[1][k];
  std::uint16_t& third = lists.Rank[2][k];
  if (e > (first | 0xFFu)) {
    third = second;
    second = first;
    first = static_cast<std::uint16_t>(e);
  } else if (e > (second | 0xFFu)) {
    third = second;
    second = static_cast<std::uint16_t>(e);
  } else if (e > (third | 0xFFu)) {
    third = static_cast<std::uint16_t>(e);
  }
}

// CompareSlot for a present neighbour `a` of the A minutia (in sector k, with the
// tolerances its distance gives) into the packed lists.
[[gnu::always_inline]] inline void CompareSlotPacked(SectorLists& lists, std::int32_t k, const NeighbourSlot& a,
                                                     const std::uint8_t* tol, const NeighbourSlot& s, std::int32_t j,
                                                     std::int32_t nB) noexcept {
  if (s.Index >= nB || s.Index == j) return;
  const std::int32_t eD = std::abs(static_cast<std::int32_t>(a.Distance) - static_cast<std::int32_t>(s.Distance));
  if (eD > tol[0] || eD >= 30) return;
  const std::int32_t eR = std::abs(WrapDirection(a.RelativeDirection - s.RelativeDirection));
  if (eR > tol[1] || eR >= 14) return;
  const std::int32_t eT = std::abs(WrapDirection(a.DirectionDifference - s.DirectionDifference));
  if (eT > tol[2] || eT >= 14) return;
  const MatcherTables& t = MatchTables();
  const auto score = static_cast<std::uint32_t>(t.AngleScore[eT] + t.AngleScore[eR] + t.DistanceScore[eD]);
  InsertPacked(lists, k, score << 8 | s.Index);
}

// CompareWithReference for a pair that passed the pre-test, comparing only the B slots
// that passed: byte k of `passed` holds the B sectors (bit s) whose slot of minutia j
// passed the pre-test of A's window in sector k (0 where A has no window). Windows are
// taken in sector order, their slots in the order of the three sectors around, so the
// lists fill as CompareWithReference fills its entries.
void CompareWithPassedSlots(SectorLists& lists, const MinutiaWorkRecord& ra, const std::uint8_t (*tolerances)[3],
                            std::uint64_t passed, const MinutiaWorkRecord& rb, std::int32_t j,
                            std::int32_t nB) noexcept {
  std::memset(&lists, 0, sizeof lists);
  while (passed != 0) {
    const std::int32_t k = std::countr_zero(passed) >> 3;
    const auto bits = static_cast<std::uint32_t>(passed >> (8 * k)) & 0xFFu;
    passed &= ~(std::uint64_t{0xFF} << (8 * k));
    for (std::int32_t step = 0; step < 3; ++step) {
      const std::int32_t s = (k + kSectors - 1 + step) % kSectors;  // the sector before, its own, the next
      if ((bits >> s) & 1u) CompareSlotPacked(lists, k, ra.Slots[k], tolerances[k], rb.Slots[s], j, nB);
    }
  }
}

// The 8 x 8 bit matrix x (bit 8r + c) transposed (bit 8c + r), in three exchanges of
// blocks of 1, 2 and 4 bits.
constexpr std::uint64_t TransposeBits(std::uint64_t x) noexcept {
  std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

constexpr bool TransposesEveryBit() noexcept {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (TransposeBits(std::uint64_t{1} << (8 * r + c)) != std::uint64_t{1} << (8 * c + r)) return false;
  return true;
}
static_assert(TransposesEveryBit());

// 32 slots of one column at a time, in unsigned bytes (wrapping arithmetic).
using ByteLanes = std::uint8_t __attribute__((vector_size(32)));
using SignedByteLanes = std::int8_t __attribute__((vector_size(32)));
constexpr std::int32_t kLanes = 32;
constexpr std::int32_t kLaneGroups = kMaxMatchMinutiae / kLanes;
// The top bit of each lane, 16 lanes at a time (comparisons give all ones for true).
// Always inlined, so that each clone below keeps its own vector code.
[[gnu::always_inline]] inline std::uint32_t TopBits(const ByteLanes& lanes) noexcept {
  __m128i half[2];
  std::memcpy(half, &lanes, sizeof half);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(half[0])) |
         (static_cast<std::uint32_t>(_mm_movemask_epi8(half[1])) << 16);
}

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
    promising[g] = TopBits(twice);
  }
}

// The AND of three table rows' 32 bytes from `at` (always inlined, so that each clone
// keeps its own vector code; written through `out` for the same reason).
[[gnu::always_inline]] inline void AndOfRows(const std::uint8_t* first, const std::uint8_t* second,
                                             const std::uint8_t* third, std::size_t at, ByteLanes& out) noexcept {
  ByteLanes d, rel, t;
  std::memcpy(&d, first + at, sizeof d);
  std::memcpy(&rel, second + at, sizeof rel);
  std::memcpy(&t, third + at, sizeof t);
  out = d & rel & t;
}

// The three sectors a window in sector k is compared with (k - 1, k, k + 1), as bits.
constexpr std::uint8_t kAroundSector[kSectors] = {0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1};

// PassFirstRoleTables for A's tables of `Groups` groups of 32 minutiae, each slot's
// rows read for all groups at once (always inlined, as below).
template <std::int32_t Groups>
[[gnu::always_inline]] inline void PassFirstRoleGroups(const PretestTables& tables, const SlotColumns& b,
                                                       std::int32_t nB,
                                                       std::uint32_t (*promising)[kLaneGroups]) noexcept {
  constexpr std::size_t stride = Groups * kLanes;
  for (std::int32_t j = 0; j < nB; ++j) {
    ByteLanes passed[Groups] = {};
    for (std::int32_t s = 0; s < kSectors; ++s) {
      const std::uint8_t* rowD = tables.WindowsByDistance.data() + b.Distance[s][j] * stride;
      const std::uint8_t* rowR = tables.WindowsByRelative.data() + b.Relative[s][j] * stride;
      const std::uint8_t* rowT = tables.WindowsByDirection.data() + (b.DirectionDifference[s][j] & 127) * stride;
      for (std::int32_t g = 0; g < Groups; ++g) {
        ByteLanes rows;
        AndOfRows(rowD, rowR, rowT, static_cast<std::size_t>(g) * kLanes, rows);
        passed[g] |= rows & kAroundSector[s];
      }
    }
    // Two windows or more: a byte with more than one bit.
    for (std::int32_t g = 0; g < Groups; ++g)
      promising[j][g] = TopBits(reinterpret_cast<ByteLanes>((passed[g] & (passed[g] - 1)) != 0));
  }
}

// Where each B minutia's slots land in the A template's window tables (the first role
// read from tables): slot s of B minutia j passes the pre-test of A minutia i's window
// in sector k when bit k of byte i of the AND of the slot's three rows and of the
// sectors around s is set. Marks in promising[j] every i with two windows or more
// passed by some slot of j, for every j of B at once (one call per match). An empty
// slot (distance 255, directions 0) may pass a window too; the full comparison refuses
// it.
VEXA_SECTOR_HITS_CLONES
void PassFirstRoleTables(const PretestTables& tables, const SlotColumns& b, std::int32_t nB,
                         std::uint32_t (*promising)[kLaneGroups]) noexcept {
  static_assert(kLaneGroups == 4);
  switch (tables.Stride / kLanes) {
    case 1: PassFirstRoleGroups<1>(tables, b, nB, promising); break;
    case 2: PassFirstRoleGroups<2>(tables, b, nB, promising); break;
    case 3: PassFirstRoleGroups<3>(tables, b, nB, promising); break;
    default: PassFirstRoleGroups<4>(tables, b, nB, promising); break;
  }
}

// PassBothRoleTables for A's tables of `Groups` groups of 32 minutiae, each group's
// rows read in the same walk over B's windows. Always inlined, so that each clone of
// the caller keeps its own vector code.
template <std::int32_t Groups>
[[gnu::always_inline]] inline void PassBothRoleGroups(const PretestTables& tables, const SlotColumns& b,
                                                      std::int32_t nB, std::uint32_t (*promising)[kLaneGroups],
                                                      std::uint32_t (*reverse)[kLaneGroups]) noexcept {
  constexpr std::size_t stride = Groups * kLanes;
  const std::uint8_t* windowsByDistance = tables.WindowsByDistance.data();
  const std::uint8_t* windowsByRelative = tables.WindowsByRelative.data();
  const std::uint8_t* windowsByDirection = tables.WindowsByDirection.data();
  const std::uint8_t* slotsByDistance = tables.SlotsByDistance.data();
  const std::uint8_t* slotsByRelative = tables.SlotsByRelative.data();
  const std::uint8_t* slotsByDirection = tables.SlotsByDirection.data();
  for (std::int32_t j = 0; j < nB; ++j) {
    const NeighbourWindow* windows = b.Windows[j];
    const std::int32_t count = b.WindowCount[j];
    ByteLanes passed[Groups] = {};  // first role: byte i, bit k: A's window (i, k) passed
    ByteLanes once[Groups] = {};    // reverse: a window of j passed by a slot of i at least
    ByteLanes twice[Groups] = {};   // by two windows at least
    for (std::int32_t w = 0; w < count; ++w) {
      const NeighbourWindow& window = windows[w];
      const std::int32_t s = window.Sector;
      const PretestRowKeys keys = RowKeysOf(window);
      const std::uint8_t* rowD = windowsByDistance + b.Distance[s][j] * stride;
      const std::uint8_t* rowR = windowsByRelative + b.Relative[s][j] * stride;
      const std::uint8_t* rowT = windowsByDirection + (b.DirectionDifference[s][j] & 127) * stride;
      const std::uint8_t* slotD = slotsByDistance + keys.Distance * stride;
      const std::uint8_t* slotR = slotsByRelative + keys.Relative * stride;
      const std::uint8_t* slotT = slotsByDirection + keys.Direction * stride;
      const std::uint8_t around = kAroundSector[s];
      for (std::int32_t g = 0; g < Groups; ++g) {
        const std::size_t at = static_cast<std::size_t>(g) * kLanes;
        ByteLanes rows;
        AndOfRows(rowD, rowR, rowT, at, rows);
        passed[g] |= rows & around;
        AndOfRows(slotD, slotR, slotT, at, rows);
        const ByteLanes any = reinterpret_cast<ByteLanes>((rows & around) != 0);
        twice[g] |= once[g] & any;
        once[g] |= any;
      }
    }
    for (std::int32_t g = 0; g < Groups; ++g) {
      promising[j][g] = TopBits(reinterpret_cast<ByteLanes>((passed[g] & (passed[g] - 1)) != 0));
      reverse[j][g] = TopBits(twice[g]);
    }
  }
}

// PassFirstRoleTables and, in the same walk, the reverse order's pass of B's windows
// through A's slot tables (PassSecondRoleTables with B as A), both of A's tables: the
// windows of a B minutia are its present slots, in sector order, so each is read once
// for both. A slot passes A's windows in the first role only when present (the full
// comparison refuses an empty one, and a pair with two sectors agreeing has two windows
// passed by present slots), so the first role walks only these too. Marks promising[j]
// as PassFirstRoleTables marks it for the pairs that can become candidates, and
// reverse[j] as PassSecondRoleTables marks it for B minutia j as A.
VEXA_SECTOR_HITS_CLONES
void PassBothRoleTables(const PretestTables& tables, const SlotColumns& b, std::int32_t nB,
                        std::uint32_t (*promising)[kLaneGroups], std::uint32_t (*reverse)[kLaneGroups]) noexcept {
  static_assert(kLaneGroups == 4);
  switch (tables.Stride / kLanes) {
    case 1: PassBothRoleGroups<1>(tables, b, nB, promising, reverse); break;
    case 2: PassBothRoleGroups<2>(tables, b, nB, promising, reverse); break;
    case 3: PassBothRoleGroups<3>(tables, b, nB, promising, reverse); break;
    default: PassBothRoleGroups<4>(tables, b, nB, promising, reverse); break;
  }
}

// A window's three rows in the slot tables (byte offsets) and its sector.
struct WindowRows {
  std::uint32_t Offset[3];  // distance, relative direction, direction difference
  std::uint32_t Sector;
};

// Each A minutia's windows looked up in the B template's slot tables (the second role
// read from tables): B minutia j's slot in sector s passes window w's pre-test when bit
// s of byte j of the AND of the window's three rows and of the sectors around it is
// set. Marks in promising[i] every j with two windows or more passed, for every A
// minutia at once (one call per match); a minutia with fewer than two windows marks
// none.
// PassSecondRoleTables for B's tables of `Groups` groups of 32 minutiae, each window's
// rows read for all groups at once (always inlined, as above).
template <std::int32_t Groups>
[[gnu::always_inline]] inline void PassSecondRoleGroups(const PretestTables& tables, const WindowRows (*rows)[kSectors],
                                                        const std::uint8_t* counts, std::int32_t nA,
                                                        std::uint32_t (*promising)[kLaneGroups]) noexcept {
  for (std::int32_t i = 0; i < nA; ++i) {
    const std::int32_t count = counts[i] < 2 ? 0 : counts[i];
    ByteLanes once[Groups] = {};
    ByteLanes twice[Groups] = {};
    for (std::int32_t w = 0; w < count; ++w) {
      const WindowRows& r = rows[i][w];
      const std::uint8_t* rowD = tables.SlotsByDistance.data() + r.Offset[0];
      const std::uint8_t* rowR = tables.SlotsByRelative.data() + r.Offset[1];
      const std::uint8_t* rowT = tables.SlotsByDirection.data() + r.Offset[2];
      const std::uint8_t around = kAroundSector[r.Sector];
      for (std::int32_t g = 0; g < Groups; ++g) {
        ByteLanes rows;
        AndOfRows(rowD, rowR, rowT, static_cast<std::size_t>(g) * kLanes, rows);
        const ByteLanes any = reinterpret_cast<ByteLanes>((rows & around) != 0);
        twice[g] |= once[g] & any;
        once[g] |= any;
      }
    }
    for (std::int32_t g = 0; g < Groups; ++g) promising[i][g] = TopBits(twice[g]);
  }
}

VEXA_SECTOR_HITS_CLONES
void PassSecondRoleTables(const PretestTables& tables, const WindowRows (*rows)[kSectors], const std::uint8_t* counts,
                          std::int32_t nA, std::uint32_t (*promising)[kLaneGroups]) noexcept {
  switch (tables.Stride / kLanes) {
    case 1: PassSecondRoleGroups<1>(tables, rows, counts, nA, promising); break;
    case 2: PassSecondRoleGroups<2>(tables, rows, counts, nA, promising); break;
    case 3: PassSecondRoleGroups<3>(tables, rows, counts, nA, promising); break;
    default: PassSecondRoleGroups<4>(tables, rows, counts, nA, promising); break;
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
  NeighbourReference ref[kSectors];
  DescribeNeighbours(recordsA[i], i, nA, ref);
  CompareWithReference(match, ref, j, recordsB[j], nB);
}

std::int32_t ResolveDuplicateNeighbours(std::int32_t& total, SectorMatch& match, std::int32_t& sectors) noexcept {
  total = 0;
  sectors = 0;
  for (std::int32_t k = 0; k < kSectors; ++k) {
    SectorEntry(&mine)[3] = match.Entries[k];
    if (mine[0].Score == 0) continue;
    total += mine[0].Score;
    sectors += 1;
    for (std::int32_t m = 0; m < kSectors; ++m) {
      if (m == k) continue;
      SectorEntry(&other)[3] = match.Entries[m];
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

namespace {

// Where a candidate of this score goes in the set: the next place while there is one,
// then the place of the first weakest pair if it is weaker; nullptr when it stays out.
// The pair there holds the new candidate's fields, its sector fields left to the caller.
[[gnu::always_inline]] inline CandidatePair* PlaceCandidate(CandidateSet& set, std::int32_t dy, std::int32_t score,
                                                            std::int32_t j, std::int32_t directionDelta,
                                                            std::int32_t dx) noexcept {
  std::int32_t place;
  if (set.Count < kMaxCandidates) {
    place = set.Count++;
  } else {
    place = 0;
    for (std::int32_t p = 1; p < kMaxCandidates; ++p)
      if (set.Pairs[p].Score < set.Pairs[place].Score) place = p;
    if (score <= set.Pairs[place].Score) return nullptr;
  }
  CandidatePair& pair = set.Pairs[place];
  pair = CandidatePair{};
  pair.DirectionDelta = directionDelta;
  pair.DeltaX = dx;
  pair.DeltaY = dy;
  pair.Score = score;
  pair.Support = score;
  pair.OtherIndex = static_cast<std::uint8_t>(j);
  return &pair;
}

// AddCandidate from the packed lists.
void AddPackedCandidate(const SectorLists& lists, std::int32_t dy, std::int32_t score, std::int32_t i, std::int32_t j,
                        std::int32_t directionDelta, std::int32_t dx, CandidateSet* sets) noexcept {
  CandidatePair* pair = PlaceCandidate(sets[i], dy, score, j, directionDelta, dx);
  if (pair == nullptr) return;
  for (std::int32_t s = 0; s < kSectors; ++s) {
    const std::uint16_t best = lists.Rank[0][s];
    pair->SectorScore[s] = best >> 8;
    pair->SectorIndex[s] = static_cast<std::uint8_t>(best & 0xFFu);  // 0 when empty
  }
}

}  // namespace

void AddCandidate(const SectorMatch& match, std::int32_t dy, std::int32_t score, std::int32_t i, std::int32_t j,
                  std::int32_t directionDelta, std::int32_t dx, CandidateSet* sets) noexcept {
  CandidatePair* pair = PlaceCandidate(sets[i], dy, score, j, directionDelta, dx);
  if (pair == nullptr) return;
  for (std::int32_t s = 0; s < kSectors; ++s) {
    const SectorEntry& best = match.Entries[s][0];
    pair->SectorScore[s] = best.Score;
    pair->SectorIndex[s] = best.Score != 0 ? best.Neighbour : 0;
  }
}

namespace {

// The B minutiae an A minutia may pair with, by x: [First, Last], empty when First > Last.
struct SearchRange {
  std::int32_t First;
  std::int32_t Last;
};

SearchRange RangeOf(const MinutiaWorkRecord& ra, const PreparedTemplate& b, std::int32_t rx) noexcept {
  const std::int32_t nB = b.Count();
  const std::int32_t hwB = b.Header.HalfWidth;
  const std::int32_t top = 2 * hwB - 1;
  const XIndexEntry* index = b.XIndex.data();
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
  return {first, last};
}

// What ResolveDuplicateNeighbours finds when no B neighbour is the best of two sectors
// (the usual case): the sum of the best scores and the number of sectors with one.
// Returns false, leaving the work to it, when a neighbour is.
bool SumDistinctBest(const SectorLists& lists, std::int32_t& total, std::int32_t& sectors) noexcept {
  std::uint64_t seen[4] = {};
  total = 0;
  sectors = 0;
  for (const std::uint16_t best : lists.Rank[0]) {
    if (best == 0) continue;
    std::uint64_t& word = seen[(best & 0xFFu) >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (best & 63u);
    if ((word & bit) != 0) return false;
    word |= bit;
    total += best >> 8;
    sectors += 1;
  }
  return true;
}

// The packed lists as the entries ResolveDuplicateNeighbours and AddCandidate read
// (scores and neighbours).
void UnpackLists(const SectorLists& lists, SectorMatch& match) noexcept {
  for (std::int32_t k = 0; k < kSectors; ++k) {
    for (std::int32_t p = 0; p < 3; ++p) {
      SectorEntry& e = match.Entries[k][p];
      e = SectorEntry{};
      e.Score = lists.Rank[p][k] >> 8;
      e.Neighbour = static_cast<std::uint8_t>(lists.Rank[p][k] & 0xFFu);
    }
  }
}

// Calls f(j), in ascending order, for every j of `range` marked in `promising`.
template <typename F>
void ForEachMarked(const std::uint32_t* promising, const SearchRange& range, F f) noexcept {
  for (std::int32_t g = range.First / kLanes; g <= range.Last / kLanes; ++g) {
    std::uint32_t bits = promising[g];
    const std::int32_t base = g * kLanes;
    if (base < range.First) bits &= ~0u << (range.First - base);
    if (range.Last - base < kLanes - 1) bits &= (2u << (range.Last - base)) - 1;
    for (; bits != 0; bits &= bits - 1) f(base + std::countr_zero(bits));
  }
}

// The matching stage's view of one pair of templates: both, the y reach and the lists
// of the comparison in hand.
struct PairSearch {
  PairSearch(const PreparedTemplate& a, const PreparedTemplate& b, CandidateSet* sets, std::int32_t ry) noexcept
      : A(a), B(b), Sets(sets), Ry(ry) {}
  const PreparedTemplate& A;
  const PreparedTemplate& B;
  CandidateSet* Sets;
  std::int32_t Ry;
  SectorLists Lists;  // written before each use

  // The full comparison of A minutia i with B minutia j (which passed the pre-test),
  // adding the candidate it makes. `passed()` gives the slots that passed, as
  // CompareWithPassedSlots takes them; it is called only for a pair within the y reach.
  template <typename Passed>
  void Compare(std::int32_t i, std::int32_t j, Passed passed) noexcept {
    const MatcherParameters& params = MatchParams();
    const MinutiaWorkRecord& ra = A.Records[i];
    const MinutiaWorkRecord& rb = B.Records[j];
    if (std::abs(rb.Y - ra.Y) > Ry) return;
    CompareWithPassedSlots(Lists, ra, A.Columns.Tolerance[i], passed(), rb, j, B.Count());
    std::int32_t total = 0;
    std::int32_t sectors = 0;
    if (SumDistinctBest(Lists, total, sectors)) {
      if (sectors < 2) return;
      if (total < params.MinCandidateScore) sectors = 0;
      if (sectors >= params.MinMatchingSectors)
        AddPackedCandidate(Lists, ra.Y - rb.Y, total, i, j, WrapDirection(ra.Direction - rb.Direction), ra.X - rb.X,
                           Sets);
      return;
    }
    // A B neighbour is the best of two sectors: the duplicate resolution on the entries.
    SectorMatch match;
    UnpackLists(Lists, match);
    for (std::int32_t pass = 0; pass < kMaxDuplicatePasses; ++pass)
      if (ResolveDuplicateNeighbours(total, match, sectors) == 0) break;
    if (sectors < 2) return;
    if (total < params.MinCandidateScore) sectors = 0;
    if (sectors >= params.MinMatchingSectors)
      AddCandidate(match, ra.Y - rb.Y, total, i, j, WrapDirection(ra.Direction - rb.Direction), ra.X - rb.X, Sets);
  }
};

// The candidate stage with A's window tables: B minutia by B minutia, each slot looked
// up once for all A windows. Every A minutia still meets its B minutiae in ascending
// order, so its candidate set fills as in the other orders of work.
void FindWithFirstRoleTables(PairSearch& search, std::int32_t rx, ReversePretest* reverse) noexcept {
  const PreparedTemplate& a = search.A;
  const PreparedTemplate& b = search.B;
  const std::int32_t nA = a.Count();
  const std::int32_t nB = b.Count();
  // Each A minutia's range, found when it first passes the pre-test (few do).
  SearchRange range[kMaxMatchMinutiae];
  std::uint64_t ranged[kMaxMatchMinutiae / 64] = {};  // bit i: range[i] is found
  const PretestTables& tables = a.Pretest;
  const std::size_t stride = static_cast<std::size_t>(tables.Stride);
  const std::int32_t groups = tables.Stride / kLanes;
  std::uint32_t promising[kMaxMatchMinutiae][kLaneGroups];
  if (reverse != nullptr && reverse->Requested && !tables.SlotsByDistance.empty()) {
    PassBothRoleTables(tables, b.Columns, nB, promising, reverse->Promising);
    reverse->Requested = false;
    reverse->MadeForA = &a;
    reverse->MadeForB = &b;
  } else {
    PassFirstRoleTables(tables, b.Columns, nB, promising);
  }
  for (std::int32_t j = 0; j < nB; ++j) {
    for (std::int32_t g = 0; g < groups; ++g) {
      for (std::uint32_t bits = promising[j][g]; bits != 0; bits &= bits - 1) {
        const std::int32_t i = g * kLanes + std::countr_zero(bits);
        if (i >= nA) continue;
        std::uint64_t& rangedWord = ranged[i >> 6];
        const std::uint64_t rangedBit = std::uint64_t{1} << (i & 63);
        if ((rangedWord & rangedBit) == 0) {
          range[i] = RangeOf(a.Records[i], b, rx);
          rangedWord |= rangedBit;
        }
        if (j < range[i].First || j > range[i].Last) continue;
        search.Compare(i, j, [&] {
          // Byte s: the windows of i (bit k: the one in sector k) that slot s of j
          // passes; transposed, byte k holds the slots that pass window k.
          std::uint64_t bySlot = 0;
          for (std::int32_t s = 0; s < kSectors; ++s)
            bySlot |= static_cast<std::uint64_t>(
                          tables.WindowsByDistance[b.Columns.Distance[s][j] * stride + i] &
                          tables.WindowsByRelative[b.Columns.Relative[s][j] * stride + i] &
                          tables.WindowsByDirection[(b.Columns.DirectionDifference[s][j] & 127) * stride + i] &
                          kAroundSector[s])
                      << (8 * s);
          return TransposeBits(bySlot);
        });
      }
    }
  }
}

// The candidate stage with B's slot tables: each A window looked up once for all B
// slots, or the pass `made` already (PassBothRoleTables in the reverse order).
void FindWithSecondRoleTables(PairSearch& search, std::int32_t rx, const std::uint32_t (*made)[kLaneGroups]) noexcept {
  const PreparedTemplate& a = search.A;
  const PreparedTemplate& b = search.B;
  const PretestTables& tables = b.Pretest;
  const std::size_t stride = static_cast<std::size_t>(tables.Stride);
  const std::int32_t nA = a.Count();
  const std::int32_t groups = tables.Stride / kLanes;
  // All of B is pre-tested (its tables hold nothing past its minutiae); the search
  // range, found only when something passed, then limits the full comparisons.
  std::uint32_t passes[kMaxMatchMinutiae][kLaneGroups];
  if (made == nullptr) {
    // Each window's rows, chosen by its own bytes.
    WindowRows rows[kMaxMatchMinutiae][kSectors];
    for (std::int32_t i = 0; i < nA; ++i) {
      const std::int32_t count = a.Columns.WindowCount[i];
      if (count < 2) continue;  // a candidate needs two matching sectors
      for (std::int32_t w = 0; w < count; ++w) {
        const NeighbourWindow& window = a.Columns.Windows[i][w];
        const PretestRowKeys keys = RowKeysOf(window);
        WindowRows& r = rows[i][w];
        r.Sector = window.Sector;
        r.Offset[0] = static_cast<std::uint32_t>(keys.Distance * stride);
        r.Offset[1] = static_cast<std::uint32_t>(keys.Relative * stride);
        r.Offset[2] = static_cast<std::uint32_t>(keys.Direction * stride);
      }
    }
    PassSecondRoleTables(tables, rows, a.Columns.WindowCount, nA, passes);
    made = passes;
  }
  const std::uint32_t(*promising)[kLaneGroups] = made;
  for (std::int32_t i = 0; i < nA; ++i) {
    std::uint32_t any = 0;
    for (std::int32_t g = 0; g < groups; ++g) any |= promising[i][g];
    if (any == 0) continue;
    const SearchRange range = RangeOf(a.Records[i], b, rx);
    if (range.First > range.Last) continue;
    const NeighbourWindow* windows = a.Columns.Windows[i];
    const std::int32_t count = a.Columns.WindowCount[i];
    ForEachMarked(promising[i], range, [&](std::int32_t j) {
      search.Compare(i, j, [&] {
        std::uint64_t passed = 0;
        for (std::int32_t w = 0; w < count; ++w) {
          const PretestRowKeys keys = RowKeysOf(windows[w]);
          const std::int32_t k = windows[w].Sector;
          passed |= static_cast<std::uint64_t>(tables.SlotsByDistance[keys.Distance * stride + j] &
                                               tables.SlotsByRelative[keys.Relative * stride + j] &
                                               tables.SlotsByDirection[keys.Direction * stride + j] & kAroundSector[k])
                    << (8 * k);
        }
        return passed;
      });
    });
  }
}

// The candidate stage comparing every window with the B columns.
void FindWithColumns(PairSearch& search, std::int32_t rx) noexcept {
  const PreparedTemplate& a = search.A;
  const PreparedTemplate& b = search.B;
  const std::int32_t nA = a.Count();
  for (std::int32_t i = 0; i < nA; ++i) {
    const SearchRange range = RangeOf(a.Records[i], b, rx);
    if (range.First > range.Last) continue;
    const std::int32_t present = a.Columns.WindowCount[i];
    if (present < 2) continue;  // a candidate needs two matching sectors
    // Only B minutiae with agreeing neighbours in two sectors or more go to the full
    // comparison, in ascending order.
    std::uint32_t promising[kLaneGroups];
    WindowHits windowHits[kSectors];
    const std::int32_t firstGroup = range.First / kLanes;
    const std::int32_t lastGroup = range.Last / kLanes;
    const NeighbourWindow* windows = a.Columns.Windows[i];
    MarkPromisingPartners(b.Columns, windows, present, firstGroup, lastGroup, promising, windowHits);
    ForEachMarked(promising, range, [&](std::int32_t j) {
      // A window that passed compares all three slots around it; those that did not
      // pass are refused by the full comparison.
      search.Compare(i, j, [&] {
        std::uint64_t passed = 0;
        for (std::int32_t w = 0; w < present; ++w) {
          const std::int32_t k = windows[w].Sector;
          if (windowHits[w][j] != 0) passed |= static_cast<std::uint64_t>(kAroundSector[k]) << (8 * k);
        }
        return passed;
      });
    });
  }
}

}  // namespace

static_assert(ReversePretest::kGroups == kLaneGroups);

void FindCandidatePairs(const PreparedTemplate& a, const PreparedTemplate& b, CandidateSet* sets,
                        ReversePretest* reverse) noexcept {
  const std::int32_t nA = a.Count();
  const std::int32_t rx = (4 * std::max(a.Header.HalfWidth, b.Header.HalfWidth)) / 3;
  const std::int32_t ry = (4 * std::max(a.Header.HalfHeight, b.Header.HalfHeight)) / 3;
  for (std::int32_t i = 0; i < nA; ++i) sets[i].Count = 0;
  PairSearch search(a, b, sets, ry);
  if (a.Pretest.Built()) {
    FindWithFirstRoleTables(search, rx, reverse);
  } else if (b.Pretest.Built()) {
    const bool made = reverse != nullptr && reverse->MadeForA == &b && reverse->MadeForB == &a;
    FindWithSecondRoleTables(search, rx, made ? reverse->Promising : nullptr);
  } else {
    FindWithColumns(search, rx);
  }
}

}  // namespace vexa::algorithm
