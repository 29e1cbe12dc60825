// Unpacking a template into matcher work records, the x index, the sector neighbours
// and the two small geometry operations both matching stages stand on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "algorithm/match/matcher_records.h"

namespace vexa::algorithm {

// Codes of UnpackMatchTemplate.
inline constexpr std::int32_t kUnpackOk = 0;
inline constexpr std::int32_t kUnpackSelfTestFailed = 1;  // the matcher's tables failed their self-test
inline constexpr std::int32_t kUnpackLayout62 = 2;
inline constexpr std::int32_t kUnpackMalformed = 3;  // short buffer, count beyond it or the limit, zero extent
inline constexpr std::int32_t kUnpackTooFew = 11;

// Reads the header and the minutiae of a template of `size` bytes into `records`
// (room for kMaxMatchMinutiae). Fills each record's slots as empty. Codes: 0; 11 fewer
// than 8 minutiae; 2 the 62-minutia layout; 3 a template the buffer cannot hold, more
// minutiae than the matcher takes, or a zero half extent.
std::int32_t UnpackMatchTemplate(const std::uint8_t* templ, std::size_t size, MatchTemplateHeader* header,
                                 MinutiaWorkRecord* records) noexcept;

void ClearNeighbourSlots(std::int32_t n, MinutiaWorkRecord* records) noexcept;

// The bytes an x index takes: 2 x half width entries and kXIndexSlack more.
std::size_t XIndexBytes(const MatchTemplateHeader& header) noexcept;

// Fills `index` (XIndexBytes(header) bytes; the slack past 2 x half width is scratch).
void BuildXIndex(const MatchTemplateHeader& header, const MinutiaWorkRecord* records, XIndexEntry* index) noexcept;

// Fills every record's nearest neighbour per sector among the minutiae within 220
// pixels in x.
void BuildNeighbourhoods(const MatchTemplateHeader& header, MinutiaWorkRecord* records,
                         const XIndexEntry* index) noexcept;

// Copies the slots into their per-sector columns.
void BuildSlotColumns(std::int32_t n, const MinutiaWorkRecord* records, SlotColumns& columns) noexcept;

// Set-up, unpack, x index and neighbours in one step. Returns UnpackMatchTemplate's
// code, or 1 when the matcher's set-up fails.
std::int32_t PrepareMatchTemplate(const std::uint8_t* templ, std::size_t size, PreparedTemplate& out);

// The neighbour chosen in each sector of one minutia: its index (kNoNeighbour when the
// sector is empty) and the relative direction of the line to it. With the template's
// bytes this is all a prepared template holds that is costly to compute (the search
// over all pairs), in 16 bytes per minutia: a template matched many times, such as a
// stored identification record, keeps these and is prepared again from them.
struct NeighbourPick {
  std::uint8_t Index[kSectors];
  std::uint8_t Relative[kSectors];
};

// The picks of a prepared template, one per minutia.
std::vector<NeighbourPick> NeighbourPicksOf(const PreparedTemplate& t);

// PrepareMatchTemplate for a template whose picks were taken from an earlier
// preparation of the same bytes: the same template, without the neighbour search.
// A pick count that is not the template's minutia count gives code 3.
std::int32_t PrepareMatchTemplateWithPicks(const std::uint8_t* templ, std::size_t size, const NeighbourPick* picks,
                                           std::size_t pickCount, PreparedTemplate& out);

// Everything the set-up computes for the neighbours of one minutia, 80 bytes: a
// template matched many times, such as a stored identification record, keeps its slots
// (built once) and is prepared again from them and its bytes with no geometry at all.
// The tolerances and the byte columns are cheap lookups and are made again.
struct StoredNeighbours {
  NeighbourSlot Slots[kSectors];
};

// The stored slots of a prepared template, one entry per minutia.
std::vector<StoredNeighbours> StoredNeighboursOf(const PreparedTemplate& t);

// PrepareMatchTemplate for a template whose stored slots were taken from an earlier
// preparation of the same bytes: the same template. A count that is not the template's
// minutia count, or a slot naming a minutia beyond it, gives code 3. The slots are
// copied as they are: of an empty one (index kNoNeighbour) only the index is read.
std::int32_t PrepareMatchTemplateFromStored(const std::uint8_t* templ, std::size_t size, const StoredNeighbours* stored,
                                            std::size_t storedCount, PreparedTemplate& out);

// Rotates (x, y) into the frame of a minutia of direction `direction`. Nothing changes
// when the direction cannot be brought into 0..127 by ten steps of 128.
void RotateToMinutiaFrame(std::int32_t direction, std::int32_t* x, std::int32_t* y) noexcept;

// On return *y is the scaled distance of (x, y) and *x its direction relative to
// `direction` (0..127). Returns 1 without change when the direction cannot be brought
// into 0..127 by ten steps of 128, else 0.
std::int32_t VectorToPolar(std::int32_t* x, std::int32_t* y, std::int32_t direction) noexcept;

// The matcher's distance of a vector with |dx| = a, |dy| = b, and the direction table
// entry at the same (reduced) index.
struct ScaledVector {
  std::int32_t Distance;
  std::int32_t Atan;  // 0..32, first quadrant
};
inline ScaledVector ScaleVector(std::int32_t a, std::int32_t b) noexcept {
  const MatcherTables& t = MatchTables();
  if (a < kPolarTableSide && b < kPolarTableSide) {
    const PolarEntry e = t.Polar[a][b];
    return {e.Distance, e.Atan};
  }
  const std::int32_t ka = a / kPolarTableSide + 1;
  const std::int32_t kb = b / kPolarTableSide + 1;
  const std::int32_t k = ka > kb ? ka : kb;
  // Template coordinates keep vectors below 1024 (k <= 7): divide by a reciprocal,
  // which is exact there; anything longer takes the plain division.
  std::int32_t ra, rb;
  if (k <= 8) {
    const std::uint32_t inverse = (65536u + static_cast<std::uint32_t>(k) - 1) / static_cast<std::uint32_t>(k);
    ra = static_cast<std::int32_t>((static_cast<std::uint32_t>(a) * inverse) >> 16);
    rb = static_cast<std::int32_t>((static_cast<std::uint32_t>(b) * inverse) >> 16);
  } else {
    ra = a / k;
    rb = b / k;
  }
  const PolarEntry e = t.Polar[ra][rb];
  return {e.Distance * k, e.Atan};
}

// Direction (0..128) of (dx, dy) in 1/128 turns, from the first-quadrant table entry.
inline std::int32_t FullDirection(std::int32_t atan, std::int32_t dx, std::int32_t dy) noexcept {
  std::int32_t t = atan;
  if (dx < 0) t = 64 - t;
  if (dy < 0) t = 128 - t;
  return t;
}

// t relative to a direction in 0..127, as 0..127.
inline std::int32_t RelativeDirection(std::int32_t t, std::int32_t direction) noexcept {
  std::int32_t r = t - direction;
  if (t <= direction) r += kDirections;
  return r % kDirections;
}

// VectorToPolar for a direction already in 0..127.
struct Polar {
  std::int32_t Distance;
  std::int32_t Direction;  // relative, 0..127
};
inline Polar ToPolar(std::int32_t x, std::int32_t y, std::int32_t direction) noexcept {
  const ScaledVector v = ScaleVector(x < 0 ? -x : x, y < 0 ? -y : y);
  return {v.Distance, RelativeDirection(FullDirection(v.Atan, x, y), direction)};
}

// The view of the pair (p, q) of one template in p's frame.
inline PairView ViewPair(const MinutiaWorkRecord* records, std::int32_t p, std::int32_t q) noexcept {
  const MinutiaWorkRecord& rp = records[p];
  const MinutiaWorkRecord& rq = records[q];
  const Polar polar = ToPolar(rp.X - rq.X, rp.Y - rq.Y, rp.Direction);
  return {polar.Distance, polar.Direction, WrapDirection(rp.Direction - rq.Direction)};
}

// Fills the prepared template's views of all its pairs (for templates matched many
// times, such as an identification gallery).
void BuildPairViews(PreparedTemplate& t);

// Where a stage reads pair views of one template: precomputed, or (without a matrix)
// computed on the spot from the records.
struct PairViewSource {
  const MinutiaWorkRecord* Records = nullptr;
  std::int32_t Count = 0;
  const PackedPairView* Matrix = nullptr;  // Count x Count, or none
};

}  // namespace vexa::algorithm
