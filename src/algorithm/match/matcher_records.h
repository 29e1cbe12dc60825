// Working records of one minutiae match: the unpacked template with its neighbour
// structure, the candidate correspondences and the anchor.
//
// All of them belong to one match (or to one prepared template); nothing here is shared
// between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "algorithm/match/matcher_tables.h"

namespace vexa::algorithm {

// The matcher works on at most this many minutiae of one template; a template holding
// more is unusable for matching.
inline constexpr std::int32_t kMaxMatchMinutiae = 128;
// Fewer minutiae than this make a template unusable.
inline constexpr std::int32_t kMinMatchMinutiae = 8;
inline constexpr std::uint8_t kNoNeighbour = 255;
inline constexpr std::uint16_t kNoDistance = 0xFFFF;  // the distance of an empty slot
inline constexpr std::int32_t kMaxCandidates = 4;

// The nearest neighbour of a minutia in one angular sector of its own frame, in 10
// bytes: template coordinates have 9 bits and a sign, so distances and the vector
// (under 1450 long once rotated) fit 16 bits. A template matched many times keeps its
// slots as they are (see StoredNeighbours) and copies them back whole.
struct NeighbourSlot {
  std::uint16_t Distance = kNoDistance;
  std::int16_t X = 0;  // vector neighbour -> owner in the owner's frame
  std::int16_t Y = 0;
  std::uint8_t Index = kNoNeighbour;    // neighbour in the same template
  std::uint8_t RelativeDirection = 0;   // direction of the line to it, relative to the owner
  std::int8_t DirectionDifference = 0;  // neighbour direction - owner direction, -64..64
};
static_assert(sizeof(NeighbourSlot) == 10);

struct MinutiaWorkRecord {
  std::uint8_t Direction = 0;  // 0..127
  std::uint8_t Type = 0;       // 1 ending, 0 bifurcation
  std::int32_t X = 0;          // relative to the image centre
  std::int32_t Y = 0;
  std::uint8_t LowBits = 0;  // byte 3 & 31
  std::uint8_t HighX = 0;    // bit 0x20 of byte 3
  NeighbourSlot Slots[kSectors];
};

struct MatchTemplateHeader {
  std::uint32_t Word = 0;  // bytes 0..3
  std::uint8_t Count = 0;
  std::int32_t HalfWidth = 0;
  std::int32_t HalfHeight = 0;
  std::uint8_t RidgeValue = 0;
  std::uint8_t Limit = 0;
};

// One neighbour of a minutia as the candidate stage's pre-test reads it when the
// minutia is in the first role: each tolerance test |x - a| <= tol is one range test
// (x - low) <= width in wrapping bytes.
struct NeighbourWindow {
  std::uint8_t Sector = 0;          // its sector; the B sectors around it are compared
  std::uint8_t DistanceLow = 0;     // a distance within [low, low + width] may agree
  std::uint8_t DistanceWidth = 0;   // 255: the distance is not pre-tested
  std::uint8_t RelativeLow = 0;     // relative direction - tolerance, modulo 128
  std::uint8_t RelativeWidth = 0;   // twice the tolerance
  std::uint8_t DirectionLow = 0;    // direction difference - tolerance, modulo 128
  std::uint8_t DirectionWidth = 0;  // twice the tolerance
};

// The neighbour slots of a template by sector, one column per sector over the
// minutiae, in bytes, so that one neighbour of an A minutia can be compared with the
// matching slots of 32 B minutiae at a time. Distances saturate at 255 and an empty
// slot has distance 255: a pre-test only (see the candidate stage).
// Of a template of n minutiae only what the stages read is written: for each minutia
// i < n its WindowCount[i] windows, that count and the tolerances of its present
// slots; and the three byte columns for entries 0..n-1, then empty slots (distance 255,
// relative 0, direction difference 0) up to the end of the group of kGroup entries that
// holds entry n-1, since the pre-test reads whole groups. The rest (windows past a
// minutia's count, tolerances of its empty slots, every entry past n and column entries
// past that group) keeps whatever an earlier template left there and is never read.
struct SlotColumns {
  static constexpr std::uint8_t kSaturatedDistance = 255;
  static constexpr std::int32_t kGroup = 32;
  // The column length written for n minutiae: n rounded up to whole groups.
  static constexpr std::int32_t PaddedLength(std::int32_t n) noexcept { return (n + kGroup - 1) / kGroup * kGroup; }
  // The present neighbours of each minutia, in sector order, as windows.
  NeighbourWindow Windows[kMaxMatchMinutiae][kSectors];
  std::uint8_t WindowCount[kMaxMatchMinutiae];
  // The tolerances each slot's distance gives (distance, angle, direction), by minutia.
  std::uint8_t Tolerance[kMaxMatchMinutiae][kSectors][3];
  std::uint8_t Distance[kSectors][kMaxMatchMinutiae];
  std::uint8_t Relative[kSectors][kMaxMatchMinutiae];             // 0..127
  std::uint8_t DirectionDifference[kSectors][kMaxMatchMinutiae];  // -64..64 as a two's complement byte
};

// The polar view of a pair (p, q) of one template in p's frame: scaled distance,
// direction of the line relative to p, and p's direction minus q's.
struct PairView {
  std::int32_t Distance;
  std::int32_t Relative;
  std::int32_t DirDiff;
};

// A PairView in four bytes, for the precomputed views of a prepared template.
struct PackedPairView {
  std::int16_t Distance;
  std::uint8_t Relative;
  std::int8_t DirDiff;
};

// A neighbour of a minutia as the candidate stage's plain comparison
// (CompareNeighbourhoods) reads it: whether the slot holds one, its values and the
// tolerances its distance gives.
struct NeighbourReference {
  bool Present;
  std::int32_t Distance;
  std::int32_t Relative;
  std::int32_t DirDiff;
  Tolerances Tol;
};

// Storage on 64-byte boundaries, for rows read 32 bytes at a time: a row of a multiple
// of 32 bytes then never has a read spanning two cache lines.
template <typename T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};
  CacheLineAllocator() noexcept = default;
  template <typename U>
  CacheLineAllocator(const CacheLineAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlignment); }
  friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) noexcept { return true; }
};
using PretestRows = std::vector<std::uint8_t, CacheLineAllocator<std::uint8_t>>;

// Lookup tables of a template matched against many others (an identification probe),
// built once by BuildPretestTables: with them the candidate stage's pre-test looks each
// value up instead of comparing it with every window or slot, and learns exactly which
// slots passed. Rows are `Stride` bytes (the count rounded up to 32), one byte per
// minutia and one bit per sector; bytes past the count are 0.
struct PretestTables {
  std::int32_t Stride = 0;  // 0: not built
  // In the first role, by a slot value of the other template: the windows of this one
  // it falls in (byte i, bit k: minutia i's neighbour window in sector k).
  PretestRows WindowsByDistance;   // 256 rows, by saturated distance
  PretestRows WindowsByRelative;   // 128 rows
  PretestRows WindowsByDirection;  // 128 rows, by direction difference & 127
  // In the second role, by a window of the other template: the slots of this one within
  // it (byte j, bit s: minutia j's slot in sector s; present slots only), rows chosen by
  // the window's bytes (RowKeysOf).
  PretestRows SlotsByDistance;   // 256 rows, by the window's high end
  PretestRows SlotsByRelative;   // rows [angle tolerance][low end]
  PretestRows SlotsByDirection;  // rows [direction tolerance][low end]
  bool Built() const noexcept { return Stride != 0; }
};

// An entry of the x index: a minutia index (below kMaxMatchMinutiae).
using XIndexEntry = std::uint8_t;
// The x index is filled in chunks of this many bytes and holds as many past its end.
inline constexpr std::int32_t kXIndexSlack = 16;

// One template unpacked for matching: header, work records with their neighbours, and
// the x index (entry p holds the largest index whose x is at least p - half width).
// It can be prepared once and matched many times, in either role.
struct PreparedTemplate {
  MatchTemplateHeader Header;
  MinutiaWorkRecord Records[kMaxMatchMinutiae];
  SlotColumns Columns;
  std::vector<XIndexEntry> XIndex;  // 2 x half width entries, then kXIndexSlack unused
  // Optional: the view of every pair (p, q), at p x Count + q; empty when not made.
  std::vector<PackedPairView> PairViews;
  // Optional: the pre-test tables; not built when Stride is 0.
  PretestTables Pretest;
  std::int32_t Count() const noexcept { return Header.Count; }
};

struct CandidatePair {
  std::int32_t DirectionDelta = 0;  // Direction_A - Direction_B, wrapped
  std::int32_t DeltaX = 0;          // X_A - X_B
  std::int32_t DeltaY = 0;
  std::int32_t Score = 0;
  std::int32_t Support = 0;
  std::int32_t PairScore = 0;  // 0..100
  std::int32_t SectorScore[kSectors] = {};
  std::uint8_t OtherIndex = 0;  // the B minutia
  std::uint8_t AgreeingPairs = 0;
  std::uint8_t CountScore = 0;  // 0..100
  std::uint8_t SectorIndex[kSectors] = {};
};

// CandidateSet::State, kept by the propagation.
inline constexpr std::uint8_t kPropagationNone = 0;
// Matched by propagation, or one try to add it failed: such a match gives way to a
// propagated pair of at least its score.
inline constexpr std::uint8_t kPropagationTried = 4;
// A second try failed: propagation does not try the minutia again.
inline constexpr std::uint8_t kPropagationBarred = 5;

struct CandidateSet {
  std::uint8_t Count = 0;  // 0..4; a minutia is matched when Count >= 1
  std::uint8_t Confirmations = 0;
  std::uint8_t State = kPropagationNone;
  CandidatePair Pairs[kMaxCandidates];
};

struct AnchorPair {
  CandidatePair Pair;
  std::int32_t IndexA = -1;  // i0
  std::int32_t Place = 0;    // its place in the set
};

struct AnchorPenalty {
  std::int32_t CheckedCount = 0;
  std::int32_t ErrorSum = 0;
};

// Direction difference wrapped into -64..64.
inline std::int32_t WrapDirection(std::int32_t d) noexcept {
  if (d < -kHalfTurn)
    d += kDirections;
  else if (d > kHalfTurn)
    d -= kDirections;
  return d;
}

}  // namespace vexa::algorithm
