/*
 * Finds one core point in a half-resolution map of pixel orientations, and separately estimates a
 * direction at a given core. DetectSingularPoints averages the pixels into 8x8 cells, flags weak
 * cells in bit 7 while keeping their direction, and reduces the good cells to one region. That
 * region sets an expected centre; cells where the orientation turns as around a core are collected
 * and moved to the pixel with the strongest local change, and the candidate nearest the centre is
 * written out in doubled coordinates. The steps share the cell array and its bad bit, so their
 * order matters. EstimateCoreDirection works on the pixel map alone.
 */
#include "algorithm/extract/core_detection.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/extract/orientation.h"
#include "algorithm/extract/poincare_index.h"

namespace vexa::algorithm {
namespace {

constexpr std::int32_t kCell = 8;
// A byte holds the code in bits 0..6 and the bad mark in bit 7, so a byte of 120 or more is
// unusable for either reason, while the masked code can still tell a direction.
constexpr std::uint8_t kCodeMask = 0x7F;
constexpr std::uint8_t kBad = 0x80;
constexpr std::uint8_t kFirstInvalidCode = 120;  // 120 and above: bad or no orientation
constexpr std::int32_t kUnreliableCellMean = 196;
constexpr std::uint8_t kNoClass = 255;
constexpr std::int32_t kLargeFrame = 500;  // padded pixels from which the search is windowed

size_t At(std::int32_t x, std::int32_t y, std::int32_t width) { return static_cast<size_t>(y) * width + x; }

// Offsets (dx, dy) of the rings around a cell.
struct Offset {
  std::int8_t Dx, Dy;
};
constexpr Offset kScanRing8[8] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
constexpr Offset kScanRing16[16] = {{0, -2}, {1, -2}, {2, -2}, {2, -1}, {2, 0},  {2, 1},   {2, 2},   {1, 2},
                                    {0, 2},  {-1, 2}, {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}};
// This ring and the next are handed to PoincareIndex, so unlike the scan rings their order counts:
// they run once around the cell, clockwise with y downwards. The outer ring leaves out the four
// corners of the 5x5 square.
constexpr Offset kInnerRing[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
constexpr Offset kOuterRing[12] = {{-1, -2}, {0, -2}, {1, -2}, {2, -1}, {2, 0},  {2, 1},
                                   {1, 2},   {0, 2},  {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1}};

std::uint8_t OrientationClass(std::uint8_t byte) {
  if (byte >= kFirstInvalidCode) return kNoClass;
  // Four classes of 45 degrees: codes 0..29 give 50, 30..59 give 100, 60..89 give 150 and 90..119
  // give 200.
  return static_cast<std::uint8_t>(50 * (byte / 30 + 1));
}

template <size_t N>
std::int32_t DistinctClasses(const std::uint8_t* classes, std::int32_t columns, std::int32_t x, std::int32_t y,
                             const Offset (&ring)[N], bool& unusable) {
  bool seen[256] = {};
  std::int32_t distinct = 0;
  for (const Offset& o : ring) {
    const std::uint8_t c = classes[At(x + o.Dx, y + o.Dy, columns)];
    if (c == kNoClass) {
      unusable = true;
      return 0;
    }
    if (!seen[c]) seen[c] = true, ++distinct;
  }
  return distinct;
}

// Cell reliability: the integer mean of the reliability map over the cell; above 196
// marks the cell bad.
void MarkUnreliableCells(std::int32_t hw, std::int32_t hh, std::int32_t columns, std::int32_t rows,
                         const std::uint8_t* reliability, std::uint8_t* cells) {
  for (std::int32_t cy = 0; cy < rows; ++cy)
    for (std::int32_t cx = 0; cx < columns; ++cx) {
      std::int32_t sum = 0, n = 0;
      for (std::int32_t y = cy * kCell; y < std::min(hh, cy * kCell + kCell); ++y)
        for (std::int32_t x = cx * kCell; x < std::min(hw, cx * kCell + kCell); ++x)
          sum += reliability[At(x, y, hw)], ++n;
      if (n > 0 && sum / n > kUnreliableCellMean) cells[At(cx, cy, columns)] |= kBad;
    }
}

// A cell's flag becomes 1 when more than half of its clipped 5x5 window is bad.
void MajorityVote(std::vector<std::uint8_t>& flags, std::int32_t columns, std::int32_t rows) {
  // Votes read this copy, so a cell changed early does not sway its neighbours. A full window
  // needs 13 bad cells of 25, a 3x3 corner window 5 of 9.
  const std::vector<std::uint8_t> before = flags;
  for (std::int32_t y = 0; y < rows; ++y)
    for (std::int32_t x = 0; x < columns; ++x) {
      std::int32_t bad = 0, n = 0;
      for (std::int32_t yy = std::max(0, y - 2); yy <= std::min(rows - 1, y + 2); ++yy)
        for (std::int32_t xx = std::max(0, x - 2); xx <= std::min(columns - 1, x + 2); ++xx)
          bad += before[At(xx, yy, columns)], ++n;
      flags[At(x, y, columns)] = bad > n / 2 ? 1 : 0;
    }
}

// Keeps the largest labelled component of good cells (ties: the lower label) and marks
// every other cell bad, in the flags and in bit 7 of the cells.
void KeepLargestComponent(std::vector<std::uint8_t>& flags, std::uint8_t* cells, std::int32_t columns,
                          std::int32_t rows) {
  const size_t area = static_cast<size_t>(columns) * rows;
  std::vector<std::int32_t> labels(area, 0);
  std::int32_t labelCount = 0;
  LabelCellComponents(labels.data(), &labelCount, flags.data(), columns, rows);
  std::vector<std::int32_t> sizes(static_cast<size_t>(std::max(labelCount, 1)) + 1, 0);
  for (std::int32_t label : labels)
    if (label > 0 && label < static_cast<std::int32_t>(sizes.size())) ++sizes[label];
  std::int32_t winner = 0;
  for (std::int32_t label = 1; label < static_cast<std::int32_t>(sizes.size()); ++label)
    if (sizes[label] > sizes[winner]) winner = label;
  for (size_t i = 0; i < area; ++i) {
    if (winner == 0 || labels[i] != winner) flags[i] = 1;
    // A cell that was bad but voted good gets its bit cleared and its old direction back, 0x80 |
    // 45 becoming 45.
    cells[i] = flags[i] ? static_cast<std::uint8_t>(cells[i] | kBad) : static_cast<std::uint8_t>(cells[i] & kCodeMask);
  }
}

// In every row, the cells from the first good one to the last good one become good.
void FillRows(std::uint8_t* cells, std::int32_t columns, std::int32_t rows) {
  for (std::int32_t y = 0; y < rows; ++y) {
    std::int32_t first = -1, last = -1;
    for (std::int32_t x = 0; x < columns; ++x)
      if ((cells[At(x, y, columns)] & kBad) == 0) {
        if (first < 0) first = x;
        last = x;
      }
    // Closes gaps inside the region: good, bad, good becomes three good cells. A row without a
    // good cell has first = -1 and is left alone.
    for (std::int32_t x = first; first >= 0 && x <= last; ++x) cells[At(x, y, columns)] &= kCodeMask;
  }
}

// Orientations repeat after 120 codes (180 degrees), so the distance goes the short way round: 5
// and 115 differ by 110, which folds to 10. The largest result is 60.
std::int32_t FoldedDeviation(std::int32_t a, std::int32_t b) {
  const std::int32_t d = std::abs(a - b);
  return d > 60 ? 120 - d : d;
}

}  // namespace

// Averages a cell's orientations as vectors of the doubled angle, since an orientation and its
// half turn are the same: codes 1 and 119 become 2 and 238 on a circle of 240 and average to 0
// instead of 60.
void ComputeCellOrientation(std::int32_t hw, std::int32_t hh, std::int32_t columns, std::int32_t rows,
                            const std::uint8_t* pixelOrientation, std::uint8_t* cells) {
  const ExtractionTables& t = Tables();
  std::fill(cells, cells + static_cast<size_t>(columns) * rows, std::uint8_t{128});
  for (std::int32_t cy = 0; cy < rows; ++cy)
    for (std::int32_t cx = 0; cx < columns; ++cx) {
      std::int32_t n = 0, bad = 0, sc = 0, ss = 0;
      for (std::int32_t y = cy * kCell; y < std::min(hh, cy * kCell + kCell); ++y)
        for (std::int32_t x = cx * kCell; x < std::min(hw, cx * kCell + kCell); ++x) {
          const std::uint8_t byte = pixelOrientation[At(x, y, hw)];
          ++n;
          // A pixel with bit 7 set and a code below 120 counts as bad yet still adds its direction
          // below.
          if (byte >= kFirstInvalidCode) ++bad;
          const std::int32_t code = byte & kCodeMask;
          if (code >= kFirstInvalidCode) continue;  // no direction: the vector (0, 0)
          sc += t.CosTable240[2 * code];
          ss += t.SinTable240[2 * code];
        }
      std::uint8_t& cell = cells[At(cx, cy, columns)];
      if (sc == 0 && ss == 0) {
        cell = kNoOrientation;
      } else {
        std::int32_t ac = std::abs(sc), as = std::abs(ss);
        if (ac >= 128 || as >= 128) {
          // Both parts are divided by one number, so their ratio roughly survives and both end
          // below 128: 1000 gives d = 1000 / 128 + 1 = 8 and then 125.
          const std::int32_t d = std::max(ac / 128 + 1, as / 128 + 1);
          ac /= d, as /= d;
        }
        std::int32_t angle = t.OrientationAtanTable[as][ac];
        // The table gives an angle in the first quadrant, with 240 units to the full circle; the
        // signs mirror it into the right one. With 20 units and both sums negative, 120 - 20 =
        // 100, then 240 - 100 = 140, code 70.
        if (sc < 0) angle = 120 - angle;
        if (ss < 0) angle = 240 - angle;
        std::int32_t code = angle / 2;
        // An angle of 0 with a slightly negative sine sum becomes 240, code 120, which is the same
        // orientation as 0.
        if (code == 120) code = 0;
        cell = static_cast<std::uint8_t>(code);
      }
      if (bad > n / 2) cell |= kBad;
    }
}

void LabelCellComponents(std::int32_t* labels, std::int32_t* labelCount, const std::uint8_t* badFlags,
                         std::int32_t columns, std::int32_t rows) {
  std::fill(labels, labels + static_cast<size_t>(columns) * rows, 0);
  std::int32_t next = 1;
  // The outermost cells are not visited, so all eight neighbours of a visited cell lie inside the
  // arrays.
  auto visited = [&](std::int32_t x, std::int32_t y) { return x >= 1 && x <= columns - 2 && y >= 1 && y <= rows - 2; };
  auto good = [&](std::int32_t x, std::int32_t y) { return visited(x, y) && badFlags[At(x, y, columns)] == 0; };
  for (std::int32_t y = 1; y <= rows - 2; ++y)
    for (std::int32_t x = 1; x <= columns - 2; ++x) {
      if (!good(x, y)) continue;
      std::int32_t m = next;
      bool anyLabel = false;
      for (const Offset& o : kScanRing8) {
        const std::int32_t l = labels[At(x + o.Dx, y + o.Dy, columns)];
        if (l != 0) anyLabel = true, m = std::min(m, l);
      }
      labels[At(x, y, columns)] = m;
      for (const Offset& o : kScanRing8)
        if (good(x + o.Dx, y + o.Dy)) labels[At(x + o.Dx, y + o.Dy, columns)] = m;
      // A new number is used up only when no neighbour had a label, so next ends one above the
      // highest label given out; merged labels leave gaps.
      if (!anyLabel) ++next;
    }
  // The backward scan carries a lower label that was met late to cells labelled earlier, such as
  // the two arms of a U that join at the bottom.
  for (std::int32_t y = rows - 2; y >= 1; --y)
    for (std::int32_t x = columns - 2; x >= 1; --x) {
      std::int32_t& own = labels[At(x, y, columns)];
      if (own == 0) continue;
      std::int32_t m = own;
      for (const Offset& o : kScanRing8) {
        const std::int32_t l = labels[At(x + o.Dx, y + o.Dy, columns)];
        if (l != 0) m = std::min(m, l);
      }
      own = m;
      for (const Offset& o : kScanRing8) {
        std::int32_t& l = labels[At(x + o.Dx, y + o.Dy, columns)];
        if (l != 0) l = m;
      }
    }
  *labelCount = next;
}

void ClassifySingularCell(const std::uint8_t* cells, std::int32_t columns, SingularCandidateList* out, std::int32_t y,
                          std::int32_t x) {
  auto code = [&](std::int32_t dx, std::int32_t dy) { return cells[At(x + dx, y + dy, columns)]; };
  std::uint8_t inner[8], outer[12];
  for (int i = 0; i < 8; ++i) inner[i] = code(kInnerRing[i].Dx, kInnerRing[i].Dy);
  for (int i = 0; i < 12; ++i) outer[i] = code(kOuterRing[i].Dx, kOuterRing[i].Dy);
  for (std::uint8_t c : inner)
    if (c >= kFirstInvalidCode) return;
  for (std::uint8_t c : outer)
    if (c >= kFirstInvalidCode) return;
  const std::int32_t p8 = PoincareIndex(8, inner), p12 = PoincareIndex(12, outer);
  if (p8 != p12 && p12 == 0) return;
  if (p12 != 1) return;  // only an index of 1 makes a core
  auto far = [&](std::int32_t target, std::initializer_list<Offset> cellsAround) {
    std::int32_t s = 0;
    for (const Offset& o : cellsAround) s += std::abs(target - (code(o.Dx, o.Dy) & kCodeMask));
    return s;
  };
  // The upper corners are compared with 150 degrees on the left (code 100) and 30 on the right
  // (code 20), the lower corners with the same two values swapped.
  const std::int32_t ul = far(100, {{-2, -2}, {-1, -2}, {-2, -1}, {-1, -1}});
  const std::int32_t ur = far(20, {{1, -2}, {2, -2}, {1, -1}, {2, -1}});
  const std::int32_t ll = far(20, {{-2, 1}, {-1, 1}, {-2, 2}, {-1, 2}});
  const std::int32_t lr = far(100, {{1, 1}, {2, 1}, {1, 2}, {2, 2}});
  // A sum covers the four cells of a corner, so 80 stands for a mean of 20 codes, or 30 degrees,
  // per cell. The upper corners must also fit better than the lower ones.
  if (ul + ur < ll + lr && ul < 80 && ur < 80) out->Append(x, y);
}

void ScanSingularCells(std::uint8_t* classMap, SingularCandidateList* out, const std::uint8_t* cells,
                       std::int32_t columns, std::int32_t rows, std::int32_t centreX, std::int32_t centreY) {
  std::int32_t x0 = 0, x1 = columns, y0 = 0, y1 = rows;
  if (columns * 16 >= kLargeFrame || rows * 16 >= kLargeFrame) {
    x0 = std::max(0, centreX / kCell - 12);
    x1 = std::min(columns, centreX / kCell + 12);
    y0 = std::max(0, centreY / kCell - 14);
    y1 = std::min(rows, centreY / kCell + 12);
  }
  for (std::int32_t y = y0; y < y1; ++y)
    for (std::int32_t x = x0; x < x1; ++x) classMap[At(x, y, columns)] = OrientationClass(cells[At(x, y, columns)]);
  out->Count = 0;
  // The margin of two keeps both rings inside the part of classMap filled above; entries outside
  // the window are not refreshed.
  for (std::int32_t y = y0 + 2; y < y1 - 2; ++y)
    for (std::int32_t x = x0 + 2; x < x1 - 2; ++x) {
      bool unusable = false;
      const std::int32_t d8 = DistinctClasses(classMap, columns, x, y, kScanRing8, unusable);
      if (unusable) continue;
      const std::int32_t d16 = DistinctClasses(classMap, columns, x, y, kScanRing16, unusable);
      if (unusable) continue;
      // The outer ring must show all four classes and the inner one at least three, so an area
      // with a single direction is dropped before any index is computed.
      if (d8 >= 3 && d16 == 4 && cells[At(x, y, columns)] < kFirstInvalidCode)
        ClassifySingularCell(cells, columns, out, y, x);
    }
}

// Measures how much the orientation changes around a pixel: the folded differences to the centre
// over a clipped 5x5 window, at most 24 * 60 = 1440. A centre without a direction scores 0.
std::int32_t DirectionDeviation(const std::uint8_t* pixelOrientation, std::int32_t x, std::int32_t y,
                                std::int32_t width, std::int32_t height) {
  const std::int32_t c0 = pixelOrientation[At(x, y, width)] & kCodeMask;
  if (c0 >= kFirstInvalidCode) return 0;
  std::int32_t sum = 0;
  for (std::int32_t yy = std::max(0, y - 2); yy <= std::min(height - 1, y + 2); ++yy)
    for (std::int32_t xx = std::max(0, x - 2); xx <= std::min(width - 1, x + 2); ++xx) {
      const std::int32_t c = pixelOrientation[At(xx, yy, width)] & kCodeMask;
      if (c < kFirstInvalidCode) sum += FoldedDeviation(c0, c);
    }
  return sum;
}

void RefineSingularCandidates(std::int32_t hw, std::int32_t hh, const std::uint8_t* pixelOrientation,
                              const SingularCandidateList* cellCandidates, SingularCandidateList* out) {
  const std::int32_t n = cellCandidates->Count;
  std::vector<bool> used(static_cast<size_t>(n), false);
  std::vector<std::int32_t> group;
  for (;;) {
    group.clear();
    for (std::int32_t i = 0; i < n; ++i) {
      if (used[i]) continue;
      // The first unused candidate opens a group. Others join in index order when closer than 2
      // cells to a member: offset (1, 1) gives 2 and joins, (2, 0) gives 4 and does not.
      bool joins = group.empty();
      for (std::int32_t m : group) {
        const std::int32_t dx = cellCandidates->X[i] - cellCandidates->X[m],
                           dy = cellCandidates->Y[i] - cellCandidates->Y[m];
        if (dx * dx + dy * dy < 4) joins = true;
      }
      if (joins) group.push_back(i), used[i] = true;
    }
    if (group.empty()) break;
    std::int32_t best = -1, bx = 0, by = 0;
    auto consider = [&](std::int32_t x, std::int32_t y) {
      const std::int32_t s = DirectionDeviation(pixelOrientation, x, y, hw, hh);
      if (s > best) best = s, bx = x, by = y;
    };
    for (std::int32_t m : group) {
      const std::int32_t cx = cellCandidates->X[m], cy = cellCandidates->Y[m];
      for (std::int32_t y = kCell * cy; y < std::min(kCell * cy + kCell, hh - 1); ++y)
        for (std::int32_t x = kCell * cx; x < std::min(kCell * cx + kCell, hw - 1); ++x) consider(x, y);
    }
    if (best < 0) continue;  // a candidate cell outside the map: nothing to place
    // The search centre is fixed here because consider moves bx and by. best carries over, so the
    // wider search changes the position only for a strictly larger score, and ties keep the
    // earlier pixel.
    const std::int32_t px = bx, py = by;
    for (std::int32_t y = std::max(0, py - 8); y <= std::min(py + 8, hh - 1); ++y)
      for (std::int32_t x = std::max(0, px - 8); x <= std::min(px + 8, hw - 1); ++x) consider(x, y);
    out->Append(bx, by);
  }
  // Two groups can end on the same pixel, since the wider search may leave their own cells.
  // Repeats are dropped in place; kept does not exceed i, so unread entries are not overwritten.
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < out->Count; ++i) {
    bool repeated = false;
    for (std::int32_t j = 0; j < kept; ++j) repeated |= out->X[j] == out->X[i] && out->Y[j] == out->Y[i];
    if (!repeated) out->X[kept] = out->X[i], out->Y[kept] = out->Y[i], ++kept;
  }
  out->Count = kept;
}

void SelectCore(const SingularCandidateList* candidates, SingularPoints* out, std::int32_t centreX,
                std::int32_t centreY) {
  const auto& hypot = Tables().HypotTable;
  std::int32_t bestD = -1, bestIndex = -1;
  for (std::int32_t i = 0; i < candidates->Count; ++i) {
    std::int32_t dx = std::abs(centreX - candidates->X[i]), dy = std::abs(centreY - candidates->Y[i]), h = 0;
    while (dx >= kAtanTableSize || dy >= kAtanTableSize) dx /= 2, dy /= 2, ++h;
    const std::int32_t d = hypot[dx][dy] * (h + 1);
    if (bestIndex < 0 || d < bestD) bestD = d, bestIndex = i;
  }
  if (bestIndex < 0) return;
  out->CoreX = 2 * candidates->X[bestIndex];
  out->CoreY = 2 * candidates->Y[bestIndex];
}

// Returns -1 for an empty map or when no good cell is left, otherwise 0, even when no core was
// found; out then keeps its default values.
std::int32_t DetectSingularPoints(std::int32_t hw, std::int32_t hh, const std::uint8_t* pixelOrientation,
                                  SingularPoints* out, const std::uint8_t* reliability) {
  *out = SingularPoints{};
  if (hw <= 0 || hh <= 0) return -1;
  const std::int32_t columns = (hw + kCell - 1) / kCell, rows = (hh + kCell - 1) / kCell;
  const size_t area = static_cast<size_t>(columns) * rows;
  std::vector<std::uint8_t> cells(area);
  ComputeCellOrientation(hw, hh, columns, rows, pixelOrientation, cells.data());
  SmoothBlockDirections(cells.data(), columns, rows);
  MarkUnreliableCells(hw, hh, columns, rows, reliability, cells.data());

  std::vector<std::uint8_t> flags(area);
  for (size_t i = 0; i < area; ++i) flags[i] = cells[i] >= kFirstInvalidCode ? 1 : 0;
  MajorityVote(flags, columns, rows);
  MajorityVote(flags, columns, rows);
  KeepLargestComponent(flags, cells.data(), columns, rows);
  FillRows(cells.data(), columns, rows);

  std::int32_t n = 0, sumX = 0, top = -1;
  for (std::int32_t y = 0; y < rows; ++y)
    for (std::int32_t x = 0; x < columns; ++x)
      if ((cells[At(x, y, columns)] & kBad) == 0) {
        ++n, sumX += x;
        if (top < 0) top = y;
      }
  if (n == 0) return -1;
  const std::int32_t centreX = (sumX / n) * kCell + 4;
  // 132 is 16 cells of 8 plus half a cell, so the centre lies in the middle of the cell 16 rows
  // below the first good one. If that falls outside, the middle of the last row is taken: with
  // rows = 20, hh = 160 and top = 4, 164 becomes 156.
  std::int32_t centreY = top * kCell + 132;
  if (centreY >= hh) centreY = rows * kCell - 4;

  std::vector<std::uint8_t> classMap(area, kNoClass);
  SingularCandidateList cellCandidates, pixelCandidates;
  ScanSingularCells(classMap.data(), &cellCandidates, cells.data(), columns, rows, centreX, centreY);
  RefineSingularCandidates(hw, hh, pixelOrientation, &cellCandidates, &pixelCandidates);
  SelectCore(&pixelCandidates, out, centreX, centreY);
  return 0;
}

// y grows downwards, so angles increase clockwise on the screen: offset (1, 1) is 45, (-1, 1) is
// 135, (-1, -1) is 225 and (1, -1) is 315.
std::int32_t DirectionInDegrees(std::int32_t x, std::int32_t y, std::int32_t fromX, std::int32_t fromY) {
  const std::int32_t dx = x - fromX, dy = y - fromY;
  std::int32_t ax = std::abs(dx), ay = std::abs(dy);
  while (ax >= kDegreeAtanSize || ay >= kDegreeAtanSize) ax /= 2, ay /= 2;
  std::int32_t a = Tables().DegreeAtanTable[ay][ax];
  if (dx > 0) {
    if (dy < 0) a = 360 - a;
  } else {
    a = dy > 0 ? 180 - a : 180 + a;
  }
  return a == 360 ? 0 : a;
}

// Sorts the pixels of a ring around the core by their bearing from it, then looks for the bearing
// at which the orientations follow the radius most closely. The result is a bin of 1.5 degrees,
// 0..239, or kUndecidedCoreDirection. The core position comes row first, in coordinates of the
// map.
std::int32_t EstimateCoreDirection(std::int32_t hw, std::int32_t hh, const std::uint8_t* pixelOrientation,
                                   std::int32_t coreY, std::int32_t coreX) {
  constexpr std::int32_t kBins = 240;
  std::int32_t sum[kBins] = {}, count[kBins] = {};
  for (std::int32_t y = std::max(0, coreY - 25); y <= std::min(hh - 1, coreY + 25); ++y)
    for (std::int32_t x = std::max(0, coreX - 25); x <= std::min(hw - 1, coreX + 25); ++x) {
      const std::int32_t d2 = (x - coreX) * (x - coreX) + (y - coreY) * (y - coreY);
      // Keeps distances from about 3.2 to just under 25 pixels, which also excludes the core
      // itself, where no bearing exists.
      if (d2 < 10 || d2 > 624) continue;
      const std::int32_t b = DirectionInDegrees(x, y, coreX, coreY) * kBins / 360;
      // Opposite bearings share one orientation: bin 150 is compared with code 30.
      const std::int32_t radial = b >= 120 ? b - 120 : b;
      // A pixel without orientation (127) has no direction to compare with the radial
      // one; it takes no part.
      const std::int32_t code = pixelOrientation[At(x, y, hw)] & kCodeMask;
      if (code >= kFirstInvalidCode) continue;
      const std::int32_t dev = std::abs(code - radial);
      if (dev < 30) sum[b] += dev, ++count[b];
    }
  std::int32_t result = kUndecidedCoreDirection, best = -1;
  for (std::int32_t d = 0; d < kBins; ++d) {
    std::int32_t total = 0, qualifying = 0;
    // Seven bins are combined, wrapping at the ends: for d = 1, k = -2 reads bin 238. Bins with
    // three pixels or fewer, or a sum of 30 or less, take no part.
    for (std::int32_t k = d - 3; k <= d + 3; ++k) {
      const std::int32_t bin = (k + kBins) % kBins;
      if (count[bin] > 3 && sum[bin] > 30) total += sum[bin], ++qualifying;
    }
    if (qualifying == 0) continue;
    const std::int32_t m = total / qualifying;
    // The comparison is strict, so of equal means the lowest bin wins.
    if (best < 0 || m < best) best = m, result = d;
  }
  return result;
}

}  // namespace vexa::algorithm
