#include "algorithm/match/matcher_setup.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexa::algorithm {
namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::int32_t kNeighbourWindowX = 220;

// Brings a direction into 0..127 by at most ten steps of 128.
bool NormaliseDirection(std::int32_t& dir) noexcept {
  for (int step = 0; step < 10 && dir < 0; ++step) dir += kDirections;
  for (int step = 0; step < 10 && dir >= kDirections; ++step) dir -= kDirections;
  return dir >= 0 && dir < kDirections;
}

std::int32_t ReadLe16(const std::uint8_t* p) noexcept { return p[0] | (p[1] << 8); }

void SetSlot(NeighbourSlot& slot, std::int32_t index, std::int32_t relative, std::uint32_t distance,
             std::int32_t dirDiff, std::int32_t dx, std::int32_t dy, std::int32_t ownerDirection) noexcept {
  RotateToMinutiaFrame(ownerDirection, &dx, &dy);
  // Differences of template coordinates (9 bits and a sign), rotated: all within 16 bits.
  slot.Index = static_cast<std::uint8_t>(index);
  slot.RelativeDirection = static_cast<std::uint8_t>(relative);
  slot.Distance = static_cast<std::uint16_t>(distance);
  slot.DirectionDifference = static_cast<std::int8_t>(dirDiff);  // wrapped, -64..64
  slot.X = static_cast<std::int16_t>(-dx);
  slot.Y = static_cast<std::int16_t>(-dy);
}

// Fills slot s of minutia i with its chosen neighbour.
void FillSlot(MinutiaWorkRecord* records, std::int32_t i, std::int32_t s, std::int32_t index, std::int32_t relative,
              std::uint32_t distance) noexcept {
  MinutiaWorkRecord& a = records[i];
  const MinutiaWorkRecord& b = records[index];
  SetSlot(a.Slots[s], index, relative, distance, WrapDirection(b.Direction - a.Direction), b.X - a.X, b.Y - a.Y,
          a.Direction);
}

// A neighbour at this distance or farther may match a saturated column entry (one
// standing for any distance from 255 on): its distance is not pre-tested.
constexpr std::int32_t kSaturationReach = 255;

NeighbourWindow WindowOf(std::int32_t sector, const NeighbourSlot& slot, const Tolerances& tol) noexcept {
  NeighbourWindow w;
  w.Sector = static_cast<std::uint8_t>(sector);
  const std::int64_t distance = slot.Distance;
  if (distance + tol.Distance < kSaturationReach) {
    const std::int32_t d = static_cast<std::int32_t>(distance);
    const std::int32_t low = std::max(0, d - tol.Distance);
    w.DistanceLow = static_cast<std::uint8_t>(low);
    w.DistanceWidth = static_cast<std::uint8_t>(d + tol.Distance - low);
  } else {
    w.DistanceLow = 0;
    w.DistanceWidth = 255;
  }
  // A wrapped error min(x, 128 - x), x the difference modulo 128, is within a
  // tolerance below 64 exactly when (x + tolerance) modulo 128 is within twice it.
  w.RelativeLow = static_cast<std::uint8_t>((slot.RelativeDirection - tol.Angle) & 127);
  w.RelativeWidth = static_cast<std::uint8_t>(2 * tol.Angle);
  w.DirectionLow = static_cast<std::uint8_t>((slot.DirectionDifference - tol.Direction) & 127);
  w.DirectionWidth = static_cast<std::uint8_t>(2 * tol.Direction);
  return w;
}

// UnpackMatchTemplate without touching the records' slots.
std::int32_t UnpackMinutiae(const std::uint8_t* templ, std::size_t size, MatchTemplateHeader* header,
                            MinutiaWorkRecord* records) noexcept {
  if (templ == nullptr || header == nullptr || records == nullptr || size < kHeaderBytes) return kUnpackMalformed;
  header->Word = static_cast<std::uint32_t>(templ[0]) | (static_cast<std::uint32_t>(templ[1]) << 8) |
                 (static_cast<std::uint32_t>(templ[2]) << 16) | (static_cast<std::uint32_t>(templ[3]) << 24);
  header->Count = templ[13];
  header->HalfWidth = ReadLe16(templ + 14);
  header->HalfHeight = ReadLe16(templ + 16);
  header->RidgeValue = templ[18];
  header->Limit = templ[19];
  const std::int32_t n = header->Count;
  if (n < kMinMatchMinutiae) return kUnpackTooFew;
  if (header->Limit == 62) return kUnpackLayout62;
  // The count byte can say up to 255: never read past the buffer or the work records.
  if (n > kMaxMatchMinutiae || kHeaderBytes + 4 * static_cast<std::size_t>(n) > size) return kUnpackMalformed;
  // A zero half extent leaves no x index and no search window.
  if (header->HalfWidth == 0 || header->HalfHeight == 0) return kUnpackMalformed;

  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint8_t* m = templ + kHeaderBytes + 4 * i;
    MinutiaWorkRecord& r = records[i];
    r.Direction = m[0] >> 1;
    r.Type = m[0] & 1;
    std::int32_t x = m[1] + ((m[3] & 0x20) ? 256 : 0);
    std::int32_t y = m[2] + ((m[3] & 0x10) ? 256 : 0);
    r.X = (m[3] & 0x80) ? -x : x;
    r.Y = (m[3] & 0x40) ? -y : y;
    r.LowBits = m[3] & 31;
    r.HighX = (m[3] & 0x20) ? 1 : 0;
  }
  return kUnpackOk;
}

// A window as the bytes of a little-endian word: what a slot adds to what its distance
// gives is then one addition.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(NeighbourWindow) == 7 && offsetof(NeighbourWindow, Sector) == 0 &&
              offsetof(NeighbourWindow, RelativeLow) == 3 && offsetof(NeighbourWindow, DirectionLow) == 5);
constexpr int kRelativeLowShift = 24;
constexpr int kDirectionLowShift = 40;
constexpr std::uint64_t kWindowMask = 0x00FF'7FFF'7FFF'FFFFull;  // both low ends modulo 128

// What a slot's distance gives it in the columns, by distance (from
// kMaxToleranceDistance on, the last entry): its tolerances, and its window as WindowOf
// makes it for sector 0, relative direction 0 and direction difference 0.
struct DistanceEntry {
  std::uint64_t Window;
  std::uint32_t ToleranceWord;  // the three tolerance bytes (distance, angle, direction), then 0
};
struct DistanceTable {
  DistanceEntry Entries[kMaxToleranceDistance + 1];
};

const DistanceTable& DistanceEntries() noexcept {
  static const DistanceTable table = [] {
    DistanceTable t{};
    if (InitMatcher() != 0) return t;  // never prepared then
    for (std::int32_t d = 0; d <= kMaxToleranceDistance; ++d) {
      NeighbourSlot slot;
      slot.Distance = static_cast<std::uint32_t>(d);
      slot.RelativeDirection = 0;
      slot.DirectionDifference = 0;
      const Tolerances tol = TolerancesAt(slot.Distance);
      const NeighbourWindow w = WindowOf(0, slot, tol);
      std::memcpy(&t.Entries[d].Window, &w, sizeof w);
      const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(tol.Distance), static_cast<std::uint8_t>(tol.Angle),
                                     static_cast<std::uint8_t>(tol.Direction), 0};
      std::memcpy(&t.Entries[d].ToleranceWord, bytes, sizeof bytes);
    }
    return t;
  }();
  return table;
}

// Slot s of minutia i into the columns, and when present its tolerances and its next
// window: WindowOf from the distance's entry, since (x - t) & 127 is
// ((x & 127) + (-t & 127)) & 127 and no byte of the sum carries.
inline void PutColumnSlot(const DistanceTable& table, SlotColumns& columns, std::int32_t i, std::int32_t s,
                          const NeighbourSlot& slot, bool present, std::int32_t& windows) noexcept {
  if (!present) {
    columns.Distance[s][i] = SlotColumns::kSaturatedDistance;
    columns.Relative[s][i] = 0;
    columns.DirectionDifference[s][i] = 0;
    return;
  }
  columns.Distance[s][i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(slot.Distance, 255));
  columns.Relative[s][i] = slot.RelativeDirection;
  columns.DirectionDifference[s][i] = static_cast<std::uint8_t>(slot.DirectionDifference);
  const DistanceEntry& e = table.Entries[std::min<std::uint32_t>(slot.Distance, kMaxToleranceDistance)];
  const auto relative = static_cast<std::uint64_t>(slot.RelativeDirection & 127);
  const auto direction = static_cast<std::uint64_t>(static_cast<std::uint32_t>(slot.DirectionDifference) & 127);
  const std::uint64_t w =
      (e.Window + static_cast<std::uint64_t>(s) + (relative << kRelativeLowShift) + (direction << kDirectionLowShift)) &
      kWindowMask;
  auto* tolerance = columns.Tolerance[i][s];
  auto* to = reinterpret_cast<std::uint8_t*>(&columns.Windows[i][windows++]);
  if (s + 1 < kSectors) {
    // One store each, one byte wider than the field: the byte past it belongs to the
    // minutia's next sector or window (at most seven are written before sector 7's),
    // written after this one or never read.
    std::memcpy(tolerance, &e.ToleranceWord, sizeof e.ToleranceWord);
    std::memcpy(to, &w, sizeof w);
    return;
  }
  std::memcpy(tolerance, &e.ToleranceWord, 3);
  // The last sector's window may be the row's last: seven bytes stored from the
  // register in three parts (a copy through memory would read back at another width
  // what was just written).
  const auto low = static_cast<std::uint32_t>(w);
  const auto middle = static_cast<std::uint16_t>(w >> 32);
  std::memcpy(to, &low, sizeof low);
  std::memcpy(to + 4, &middle, sizeof middle);
  to[6] = static_cast<std::uint8_t>(w >> 48);
}

// Empty slots in the columns from entry n to the end of its group (see SlotColumns),
// written as the whole last group before the entries themselves are: one store per
// column instead of a fill of varying length.
void PadColumns(std::int32_t n, SlotColumns& columns) noexcept {
  const std::int32_t end = std::min(SlotColumns::PaddedLength(n), kMaxMatchMinutiae);
  if (end <= n) return;
  const std::int32_t group = end - SlotColumns::kGroup;
  for (std::int32_t s = 0; s < kSectors; ++s) {
    std::memset(&columns.Distance[s][group], SlotColumns::kSaturatedDistance, SlotColumns::kGroup);
    std::memset(&columns.Relative[s][group], 0, SlotColumns::kGroup);
    std::memset(&columns.DirectionDifference[s][group], 0, SlotColumns::kGroup);
  }
}

}  // namespace

std::int32_t UnpackMatchTemplate(const std::uint8_t* templ, std::size_t size, MatchTemplateHeader* header,
                                 MinutiaWorkRecord* records) noexcept {
  const std::int32_t code = UnpackMinutiae(templ, size, header, records);
  if (code != kUnpackOk) return code;
  for (std::int32_t i = 0; i < header->Count; ++i)
    for (NeighbourSlot& s : records[i].Slots) s = NeighbourSlot{};
  return kUnpackOk;
}

void ClearNeighbourSlots(std::int32_t n, MinutiaWorkRecord* records) noexcept {
  for (std::int32_t i = 0; i < n; ++i)
    for (NeighbourSlot& s : records[i].Slots) s.Index = kNoNeighbour;
}

std::size_t XIndexBytes(const MatchTemplateHeader& header) noexcept {
  return 2 * static_cast<std::size_t>(header.HalfWidth) + kXIndexSlack;
}

namespace {

// Writes `value` over index[from, to) in whole chunks of kXIndexSlack bytes: up to
// kXIndexSlack - 1 bytes past `to` are written too, which the next run (or the slack at
// the end) takes.
void FillRun(XIndexEntry* index, std::int32_t from, std::int32_t to, XIndexEntry value) noexcept {
  XIndexEntry chunk[kXIndexSlack];
  std::memset(chunk, value, sizeof chunk);
  for (std::int32_t p = from; p < to; p += kXIndexSlack) std::memcpy(index + p, chunk, sizeof chunk);
}

}  // namespace

void BuildXIndex(const MatchTemplateHeader& header, const MinutiaWorkRecord* records, XIndexEntry* index) noexcept {
  const std::int32_t size = 2 * header.HalfWidth;
  const std::int32_t n = std::min<std::int32_t>(header.Count, kMaxMatchMinutiae);
  std::int32_t position[kMaxMatchMinutiae];
  bool descending = true;
  bool ascending = true;
  for (std::int32_t j = 0; j < n; ++j) {
    position[j] = std::clamp(records[j].X + header.HalfWidth, 0, size - 1);
    if (j > 0) {
      descending &= position[j] <= position[j - 1];
      ascending &= position[j] >= position[j - 1];
    }
  }
  if (descending || ascending) {
    // Minutiae in x order, as templates keep them: the index is constant between the
    // positions taken, each run filled at once, from the lowest position up. Each
    // position takes the largest minutia at it; above all of them lies 0.
    std::int32_t filledTo = 0;
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t j = descending ? n - 1 - k : k;
      if (j + 1 < n && position[j + 1] == position[j]) continue;  // a larger one at the same position
      FillRun(index, filledTo, position[j] + 1, static_cast<XIndexEntry>(j));
      filledTo = position[j] + 1;
    }
    FillRun(index, filledTo, size, 0);
    return;
  }
  // Each position takes the largest minutia at it, the others the nearest position
  // above them that has one.
  constexpr XIndexEntry kUntaken = 0xFF;  // never a minutia: the work records hold 128
  std::memset(index, kUntaken, static_cast<std::size_t>(size));
  for (std::int32_t j = 0; j < n; ++j) index[position[j]] = static_cast<XIndexEntry>(j);
  XIndexEntry last = 0;
  for (std::int32_t p = size - 1; p >= 0; --p) {
    if (index[p] == kUntaken)
      index[p] = last;
    else
      last = index[p];
  }
}

void BuildNeighbourhoods(const MatchTemplateHeader& header, MinutiaWorkRecord* records,
                         const XIndexEntry* index) noexcept {
  const std::int32_t n = std::min<std::int32_t>(header.Count, kMaxMatchMinutiae);
  const std::int32_t size = 2 * header.HalfWidth;
  // First the nearest neighbour per slot (distance, index, relative direction), kept
  // with conditional moves rather than branches; then each chosen slot is filled once.
  // A nearer neighbour replaces a farther one; at equal distance the first one found
  // stays, as when the slots are filled pair by pair.
  struct Nearest {
    std::uint32_t Distance;
    std::uint8_t Index;
    std::uint8_t Relative;
  };
  constexpr std::uint32_t kFarthest = 0xFFFFFFFFu;  // farther than any pair
  Nearest nearest[kMaxMatchMinutiae][kSectors];
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t s = 0; s < kSectors; ++s) nearest[i][s] = {kFarthest, kNoNeighbour, 0};
  auto offer = [](Nearest& slot, std::uint32_t d, std::int32_t index, std::int32_t relative) {
    const bool nearer = d < slot.Distance;
    slot.Distance = nearer ? d : slot.Distance;
    slot.Index = nearer ? static_cast<std::uint8_t>(index) : slot.Index;
    slot.Relative = nearer ? static_cast<std::uint8_t>(relative) : slot.Relative;
  };

  for (std::int32_t i = 0; i < n; ++i) {
    const MinutiaWorkRecord& a = records[i];
    const std::int32_t pos = a.X - kNeighbourWindowX + header.HalfWidth;
    const std::int32_t last = pos < 0 ? n - 1 : (pos > size - 1 ? index[size - 1] : index[pos]);
    for (std::int32_t j = i + 1; j <= last; ++j) {
      const MinutiaWorkRecord& b = records[j];
      const std::int32_t dx = b.X - a.X;
      const std::int32_t dy = b.Y - a.Y;
      const ScaledVector v = ScaleVector(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
      const std::uint32_t d = static_cast<std::uint32_t>(v.Distance);
      const std::int32_t r = RelativeDirection(FullDirection(v.Atan, dx, dy), a.Direction);
      offer(nearest[i][r / kSectorWidth], d, j, r);
      const std::int32_t rb = (r + a.Direction - b.Direction + 192) % kDirections;
      offer(nearest[j][rb / kSectorWidth], d, i, rb);
    }
  }

  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t s = 0; s < kSectors; ++s) {
      const Nearest& pick = nearest[i][s];
      if (pick.Index == kNoNeighbour) continue;
      FillSlot(records, i, s, pick.Index, pick.Relative, pick.Distance);
    }
  }
}

void BuildSlotColumns(std::int32_t n, const MinutiaWorkRecord* records, SlotColumns& columns) noexcept {
  n = std::clamp<std::int32_t>(n, 0, kMaxMatchMinutiae);
  const DistanceTable& table = DistanceEntries();
  PadColumns(n, columns);
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t windows = 0;
    for (std::int32_t s = 0; s < kSectors; ++s) {
      const NeighbourSlot& slot = records[i].Slots[s];
      PutColumnSlot(table, columns, i, s, slot, slot.Index < n && slot.Index != i, windows);
    }
    columns.WindowCount[i] = static_cast<std::uint8_t>(windows);
  }
}

void BuildPairViews(PreparedTemplate& t) {
  const std::int32_t n = t.Count();
  t.PairViews.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (std::int32_t p = 0; p < n; ++p) {
    for (std::int32_t q = 0; q < n; ++q) {
      const PairView v = ViewPair(t.Records, p, q);
      t.PairViews[static_cast<std::size_t>(p * n + q)] = {static_cast<std::int16_t>(v.Distance),
                                                          static_cast<std::uint8_t>(v.Relative),
                                                          static_cast<std::int8_t>(v.DirDiff)};
    }
  }
}

std::int32_t PrepareMatchTemplate(const std::uint8_t* templ, std::size_t size, PreparedTemplate& out) {
  out.PairViews.clear();
  out.Pretest.Stride = 0;
  if (InitMatcher() != 0) {
    out.Header.Count = 0;
    return kUnpackSelfTestFailed;
  }
  const std::int32_t code = UnpackMatchTemplate(templ, size, &out.Header, out.Records);
  if (code != kUnpackOk) {
    out.Header.Count = 0;
    return code;
  }
  out.XIndex.resize(XIndexBytes(out.Header));
  BuildXIndex(out.Header, out.Records, out.XIndex.data());
  BuildNeighbourhoods(out.Header, out.Records, out.XIndex.data());
  BuildSlotColumns(out.Header.Count, out.Records, out.Columns);
  return kUnpackOk;
}

std::vector<NeighbourPick> NeighbourPicksOf(const PreparedTemplate& t) {
  std::vector<NeighbourPick> picks(static_cast<std::size_t>(t.Count()));
  for (std::int32_t i = 0; i < t.Count(); ++i) {
    for (std::int32_t s = 0; s < kSectors; ++s) {
      picks[i].Index[s] = t.Records[i].Slots[s].Index;
      picks[i].Relative[s] = t.Records[i].Slots[s].RelativeDirection;
    }
  }
  return picks;
}

namespace {

// The common start of a preparation whose neighbours are given (picks or stored slots):
// the matcher's tables, the minutiae unpacked, and one given entry per minutia. On
// failure the template is left empty.
std::int32_t UnpackForGivenNeighbours(const std::uint8_t* templ, std::size_t size, bool given, std::size_t givenCount,
                                      PreparedTemplate& out) {
  out.PairViews.clear();
  out.Pretest.Stride = 0;
  std::int32_t code =
      InitMatcher() != 0 ? kUnpackSelfTestFailed : UnpackMinutiae(templ, size, &out.Header, out.Records);
  if (code == kUnpackOk && (!given || givenCount != out.Header.Count)) code = kUnpackMalformed;
  if (code != kUnpackOk) out.Header.Count = 0;
  return code;
}

}  // namespace

std::int32_t PrepareMatchTemplateWithPicks(const std::uint8_t* templ, std::size_t size, const NeighbourPick* picks,
                                           std::size_t pickCount, PreparedTemplate& out) {
  const std::int32_t code = UnpackForGivenNeighbours(templ, size, picks != nullptr, pickCount, out);
  if (code != kUnpackOk) return code;
  // Each slot is made once from its pick and written into its record and into the
  // columns together.
  const std::int32_t n = out.Header.Count;
  const DistanceTable& table = DistanceEntries();
  PadColumns(n, out.Columns);
  for (std::int32_t i = 0; i < n; ++i) {
    MinutiaWorkRecord& a = out.Records[i];
    std::int32_t windows = 0;
    for (std::int32_t s = 0; s < kSectors; ++s) {
      NeighbourSlot& slot = a.Slots[s];
      const std::int32_t j = picks[i].Index[s];
      if (j >= n) {
        slot = NeighbourSlot{};  // an empty sector (a pick beyond the template is never made)
        PutColumnSlot(table, out.Columns, i, s, slot, false, windows);
        continue;
      }
      const MinutiaWorkRecord& b = out.Records[j];
      // The distance of a pair does not depend on its order: the one the search kept.
      const std::int32_t dx = b.X - a.X;
      const std::int32_t dy = b.Y - a.Y;
      const ScaledVector v = ScaleVector(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
      SetSlot(slot, j, picks[i].Relative[s], static_cast<std::uint32_t>(v.Distance),
              WrapDirection(b.Direction - a.Direction), dx, dy, a.Direction);
      PutColumnSlot(table, out.Columns, i, s, slot, j != i, windows);
    }
    out.Columns.WindowCount[i] = static_cast<std::uint8_t>(windows);
  }
  out.XIndex.resize(XIndexBytes(out.Header));
  BuildXIndex(out.Header, out.Records, out.XIndex.data());
  return kUnpackOk;
}

std::vector<StoredNeighbours> StoredNeighboursOf(const PreparedTemplate& t) {
  std::vector<StoredNeighbours> stored(static_cast<std::size_t>(t.Count()));
  for (std::int32_t i = 0; i < t.Count(); ++i) std::memcpy(stored[i].Slots, t.Records[i].Slots, sizeof stored[i].Slots);
  return stored;
}

std::int32_t PrepareMatchTemplateFromStored(const std::uint8_t* templ, std::size_t size, const StoredNeighbours* stored,
                                            std::size_t storedCount, PreparedTemplate& out) {
  const std::int32_t code = UnpackForGivenNeighbours(templ, size, stored != nullptr, storedCount, out);
  if (code != kUnpackOk) return code;
  // Each slot is written once, into its record and into the columns together.
  const std::int32_t n = out.Header.Count;
  bool beyond = false;  // a slot naming a minutia past the template
  const DistanceTable& table = DistanceEntries();
  PadColumns(n, out.Columns);
  // All lines of the stored slots asked for at once, so that their loads overlap: the
  // copy below would otherwise wait for them one by one.
  const auto* storedBytes = reinterpret_cast<const char*>(stored);
  for (std::size_t at = 0; at < static_cast<std::size_t>(n) * sizeof(StoredNeighbours); at += 64)
    __builtin_prefetch(storedBytes + at);
  for (std::int32_t i = 0; i < n; ++i) {
    std::memcpy(out.Records[i].Slots, stored[i].Slots, sizeof out.Records[i].Slots);
    std::int32_t windows = 0;
    // Unrolled: each sector's offsets into the columns become constants.
#pragma GCC unroll 8
    for (std::int32_t s = 0; s < kSectors; ++s) {
      const NeighbourSlot& slot = stored[i].Slots[s];
      beyond |= slot.Index != kNoNeighbour && slot.Index >= n;
      PutColumnSlot(table, out.Columns, i, s, slot, slot.Index < n && slot.Index != i, windows);
    }
    out.Columns.WindowCount[i] = static_cast<std::uint8_t>(windows);
  }
  if (beyond) {
    out.Header.Count = 0;
    return kUnpackMalformed;
  }
  out.XIndex.resize(XIndexBytes(out.Header));
  BuildXIndex(out.Header, out.Records, out.XIndex.data());
  return kUnpackOk;
}

void RotateToMinutiaFrame(std::int32_t direction, std::int32_t* x, std::int32_t* y) noexcept {
  if (!NormaliseDirection(direction)) return;
  const std::int32_t s = MatchTables().MatchSin[direction];
  const std::int32_t c = MatchTables().MatchCos[direction];
  const std::int32_t x0 = *x;
  const std::int32_t y0 = *y;
  *x = (c * x0 + s * y0) / 1000;
  *y = (c * y0 - s * x0) / 1000;
}

std::int32_t VectorToPolar(std::int32_t* x, std::int32_t* y, std::int32_t direction) noexcept {
  if (!NormaliseDirection(direction)) return 1;
  const Polar p = ToPolar(*x, *y, direction);
  *y = p.Distance;
  *x = p.Direction;
  return 0;
}

}  // namespace vexa::algorithm
