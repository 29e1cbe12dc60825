/*
 * Finds up to two cores and two deltas in maps of block orientation codes and writes them out as
 * pixel positions. LocateCore drives the work: it measures direction change on the fine and the
 * coarse map, takes Poincare indices of the inner blocks, fits the fixed models, then passes the
 * candidates through ClusterSingularCandidates and SelectSingularPoints. Coordinates are blocks
 * until clustering turns them into pixels, so selection has to come after it. Codes of 120 and
 * more do not count as directions: DirectionChangeMap tests the raw byte, while
 * BlockPoincareIndices first drops the high bit, so a marked block can still take part there.
 */
#include "algorithm/quality/quality_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "algorithm/common/tables.h"
#include "algorithm/extract/poincare_index.h"
#include "algorithm/quality/quality_orientation.h"

namespace vexa::algorithm {

namespace {

inline size_t Area(std::int32_t w, std::int32_t h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }

constexpr std::int32_t kChangeThreshold = 6;

// Lays the model over the map with its top row at by + firstRow and its left column at bx - 4,
// then averages one table value per usable cell. For bx = by = 10 and firstRow = -4, a four-row
// model covers rows 6 to 9 and columns 6 to 13. Cells off the map are skipped, so blocks near the
// border are judged on fewer cells.
template <size_t Rows>
std::int32_t ModelFit(const std::array<std::array<std::uint8_t, 8>, Rows>& model, std::int32_t firstRow,
                      std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::int32_t bx, std::int32_t by) {
  if (codes == nullptr) return kNoModelFit;
  const auto& cosTable = Tables().CosTable240;
  std::int32_t sum = 0, count = 0;
  for (size_t r = 0; r < Rows; ++r)
    for (std::int32_t c = 0; c < 8; ++c) {
      const std::int32_t y = by + firstRow + static_cast<std::int32_t>(r), x = bx - 4 + c;
      if (x < 0 || x >= bw || y < 0 || y >= bh) continue;
      const std::uint8_t code = codes[static_cast<size_t>(y) * bw + x];
      const std::uint8_t m = model[r][static_cast<size_t>(c)];
      // Codes with the high bit set and empty model cells drop out of both the sum and the count,
      // so they do not pull the mean either way.
      if (code >= 128 || m == kNoModelCode) continue;
      // The shift applies to each term before it is added, so the fraction is lost per cell and
      // not once at the end.
      sum += std::abs(static_cast<std::int32_t>(cosTable[static_cast<size_t>(std::abs(code - m))])) >> 6;
      ++count;
    }
  return count == 0 ? kNoModelFit : sum / count;
}

}  // namespace

// The output must not share storage with codes, because later blocks still read the codes of
// neighbours whose results are already written. The mean is cut to an integer: differences of 10,
// 7 and 6 give 23 / 3 = 7.
void DirectionChangeMap(std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::uint8_t* out) {
  if (codes == nullptr || out == nullptr || bw <= 0 || bh <= 0) return;
  for (std::int32_t y = 0; y < bh; ++y)
    for (std::int32_t x = 0; x < bw; ++x) {
      const std::uint8_t c = codes[static_cast<size_t>(y) * bw + x];
      std::int32_t sum = 0, n = 0;
      if (c < 120)
        for (std::int32_t dy = -1; dy <= 1; ++dy)
          for (std::int32_t dx = -1; dx <= 1; ++dx) {
            const std::int32_t nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || nx >= bw || ny < 0 || ny >= bh) continue;
            const std::uint8_t v = codes[static_cast<size_t>(ny) * bw + nx];
            if (v >= 120) continue;
            sum += FoldedDifference(c, v);
            ++n;
          }
      out[static_cast<size_t>(y) * bw + x] = static_cast<std::uint8_t>(n == 0 ? 0 : sum / n);
    }
}

PoincareIndices BlockPoincareIndices(std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::int32_t bx,
                                     std::int32_t by) {
  // Both rings run clockwise from the upper left, with y growing downwards. The Poincare index
  // adds up turns between successive entries, so reordering an entry would change the result.
  static constexpr std::int8_t kRing8[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  static constexpr std::int8_t kRing12[12][2] = {{-1, -2}, {0, -2}, {1, -2}, {2, -1}, {2, 0},  {2, 1},
                                                 {1, 2},   {0, 2},  {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1}};
  if (codes == nullptr || bx < 2 || by < 2 || bx + 2 >= bw || by + 2 >= bh) return {};
  auto code = [&](std::int32_t dx, std::int32_t dy) {
    // Dropping the high bit lets a marked block contribute its direction; a byte of 255 becomes
    // 127 and is still rejected by the test against 120.
    return static_cast<std::uint8_t>(codes[static_cast<size_t>(by + dy) * bw + bx + dx] & 127);
  };
  if (code(0, 0) >= 120) return {};
  std::uint8_t ring8[8], ring12[12];
  for (int i = 0; i < 8; ++i)
    if ((ring8[i] = code(kRing8[i][0], kRing8[i][1])) >= 120) return {};
  for (int i = 0; i < 12; ++i)
    if ((ring12[i] = code(kRing12[i][0], kRing12[i][1])) >= 120) return {};
  return {PoincareIndex(8, ring8), PoincareIndex(12, ring12)};
}

std::int32_t UpperCoreModelFit(std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::int32_t bx,
                               std::int32_t by) {
  return ModelFit(kUpperCoreModel, -4, bw, bh, codes, bx, by);
}
std::int32_t LowerCoreModelFit(std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::int32_t bx,
                               std::int32_t by) {
  return ModelFit(kLowerCoreModel, 0, bw, bh, codes, bx, by);
}
std::int32_t DeltaModelFit(std::int32_t bw, std::int32_t bh, const std::uint8_t* codes, std::int32_t bx,
                           std::int32_t by) {
  return ModelFit(kDeltaModel, -4, bw, bh, codes, bx, by);
}

bool IsNearClusterMember(const QualitySingularCandidates& cluster, std::int32_t x, std::int32_t y, std::int32_t limit) {
  for (const QualitySingularCandidate& m : cluster) {
    // Clustering passes a limit of 3, which accepts squared distances 0, 1 and 2, so diagonal
    // neighbours count and a block two columns away (4) does not.
    const std::int64_t dx = x - m.x, dy = y - m.y;
    if (dx * dx + dy * dy < limit) return true;
  }
  return false;
}

std::int32_t OrientationVariation(std::int32_t hw, std::int32_t hh, const std::uint8_t* fineCode, std::int32_t y,
                                  std::int32_t x) {
  if (fineCode == nullptr || x < 0 || y < 0 || x >= hw || y >= hh) return 0;
  const std::int32_t c = fineCode[static_cast<size_t>(y) * hw + x];
  if (c == 255) return 0;
  std::int32_t sum = 0;
  for (std::int32_t wy = std::max(0, y - 2); wy <= std::min(hh - 1, y + 2); ++wy)
    for (std::int32_t wx = std::max(0, x - 2); wx <= std::min(hw - 1, x + 2); ++wx) {
      const std::int32_t v = fineCode[static_cast<size_t>(wy) * hw + wx];
      if (v == 255) continue;
      const std::int32_t d = std::abs(c - v);
      // Directions wrap at 120, so codes 5 and 115 differ by 110 but count as 10. The window is
      // clipped at the map edge, which leaves cells there with fewer terms.
      sum += d < 61 ? d : 120 - d;
    }
  return sum;
}

// Grows one cluster per untaken candidate and merges it into a single entry appended to clustered,
// which is not emptied first. The merged entry takes the largest flag, smallest misfit and largest
// sum, which may come from different members.
void ClusterSingularCandidates(std::int32_t hw, std::int32_t hh, const std::uint8_t* fineCode,
                               const QualitySingularCandidates& candidates, QualitySingularCandidates* clustered) {
  if (clustered == nullptr) return;
  std::vector<bool> taken(candidates.size(), false);
  for (size_t seed = 0; seed < candidates.size(); ++seed) {
    if (taken[seed]) continue;
    taken[seed] = true;
    QualitySingularCandidates cluster{candidates[seed]};
    // Passes repeat until one adds nothing, since a new member can bring an earlier, previously
    // rejected candidate within reach.
    for (bool added = true; added;) {
      added = false;
      for (size_t i = 0; i < candidates.size(); ++i) {
        if (taken[i] || candidates[i].kind != candidates[seed].kind) continue;
        if (!IsNearClusterMember(cluster, candidates[i].x, candidates[i].y, 3)) continue;
        taken[i] = true;
        cluster.push_back(candidates[i]);
        added = true;
      }
    }
    QualitySingularCandidate merged;
    merged.kind = candidates[seed].kind;
    // This start value also caps the result: a cluster whose members all hold kNoModelFit ends at
    // 10000, still above the limits in SelectSingularPoints.
    merged.misfit = 10000;
    // Starting at -1 lets a cell with variation 0 win, so a flat cluster is placed on its first
    // scanned cell and not at the origin.
    std::int32_t best = -1, bestX = 0, bestY = 0;
    for (const QualitySingularCandidate& m : cluster) {
      merged.flag = std::max(merged.flag, m.flag);
      merged.misfit = std::min(merged.misfit, m.misfit);
      merged.sum = std::max(merged.sum, m.sum);
      // A block spans four half-resolution cells per side, so block 5 covers cells 20 to 23 and
      // yields pixel positions 40 to 46. The last row and column of the cell grid are left out.
      for (std::int32_t y = 4 * m.y; y < std::min(4 * m.y + 4, hh - 1); ++y)
        for (std::int32_t x = 4 * m.x; x < std::min(4 * m.x + 4, hw - 1); ++x) {
          const std::int32_t v = OrientationVariation(hw, hh, fineCode, y, x);
          if (v > best) {
            best = v;
            bestX = x;
            bestY = y;
          }
        }
    }
    merged.x = 2 * bestX;
    merged.y = 2 * bestY;
    clustered->push_back(merged);
  }
}

namespace {

// Larger flag, then smaller misfit, then (for cores) larger sum.
bool BetterCore(const QualitySingularCandidate& a, const QualitySingularCandidate& b) {
  if (a.flag != b.flag) return a.flag > b.flag;
  if (a.misfit != b.misfit) return a.misfit < b.misfit;
  return a.sum > b.sum;
}
bool BetterDelta(const QualitySingularCandidate& a, const QualitySingularCandidate& b) {
  if (a.flag != b.flag) return a.flag > b.flag;
  return a.misfit < b.misfit;
}

}  // namespace

// Writes just the entries it finds and leaves the rest untouched, so the caller must zero the
// array beforehand; points[2] is not set here.
void SelectSingularPoints(const QualitySingularCandidates& clustered, std::int32_t points[9]) {
  if (points == nullptr) return;
  constexpr size_t kTake = 10;
  QualitySingularCandidates upper, lower, deltas;
  for (const QualitySingularCandidate& c : clustered) {
    // The lists take the first ten candidates that pass in cluster order, not the ten best, and
    // ranking happens afterwards.
    if (c.kind == kCoreOpeningDown && c.misfit <= 65 && upper.size() < kTake) upper.push_back(c);
    if (c.kind == kCoreOpeningUp && c.misfit <= 65 && lower.size() < kTake) lower.push_back(c);
    if (c.kind == kDelta && c.misfit <= 90 && deltas.size() < kTake) deltas.push_back(c);
  }
  // Returns a pointer into the list, so the list must not grow while the result is in use. On a
  // full tie the earlier entry stays.
  auto best = [](const QualitySingularCandidates& list, auto better) -> const QualitySingularCandidate* {
    const QualitySingularCandidate* b = nullptr;
    for (const QualitySingularCandidate& c : list)
      if (b == nullptr || better(c, *b)) b = &c;
    return b;
  };
  const QualitySingularCandidate* core = best(upper, BetterCore);
  const QualitySingularCandidate* second = best(lower, BetterCore);
  if (core != nullptr) {
    points[0] = core->x;
    points[1] = core->y;
  }
  if (second != nullptr) {
    points[3] = second->x;
    points[4] = second->y;
  }
  // With no core at all, column 132 divides left deltas from right ones and no height limit
  // applies.
  std::int32_t top = 0, left = 132, right = 132;
  if (core != nullptr && second != nullptr) {
    top = std::min(core->y, second->y);
    left = std::min(core->x, second->x);
    right = std::max(core->x, second->x);
  } else if (core != nullptr || second != nullptr) {
    const QualitySingularCandidate* one = core != nullptr ? core : second;
    top = one->y;
    left = right = one->x;
  }
  // The delta must not lie above the core (the second core when only that was found).
  const QualitySingularCandidate* reference = core != nullptr ? core : second;
  const QualitySingularCandidate* leftDelta = nullptr;
  const QualitySingularCandidate* rightDelta = nullptr;
  for (const QualitySingularCandidate& d : deltas) {
    if (reference != nullptr && d.y < reference->y) continue;
    if (d.y < top) continue;
    // With two cores at x = 100 and x = 140, a delta at 120 is on neither side and is dropped.
    // With one core, a delta in the same column counts as left.
    if (d.x <= left) {
      if (leftDelta == nullptr || BetterDelta(d, *leftDelta)) leftDelta = &d;
    } else if (d.x >= right) {
      if (rightDelta == nullptr || BetterDelta(d, *rightDelta)) rightDelta = &d;
    }
  }
  if (leftDelta != nullptr) {
    points[5] = leftDelta->x;
    points[6] = leftDelta->y;
  }
  if (rightDelta != nullptr) {
    points[7] = rightDelta->x;
    points[8] = rightDelta->y;
  }
}

std::int32_t LocateCore(std::int32_t width, std::int32_t height, const std::uint8_t* fineBlock,
                        const std::uint8_t* coarseBlock, const std::uint8_t* fineCode, std::uint8_t* blockMap,
                        std::int32_t points[9]) {
  if (points == nullptr) return 0;
  // Cleared before the argument checks so that an early return reports every point as absent.
  std::fill(points, points + 9, 0);
  const std::int32_t bw = width >> 3, bh = height >> 3, hw = width >> 1, hh = height >> 1;
  if (fineBlock == nullptr || coarseBlock == nullptr || fineCode == nullptr || blockMap == nullptr || bw <= 0 ||
      bh <= 0)
    return 0;
  // Border blocks are not visited by the loop below and keep this 0.
  std::memset(blockMap, 0, Area(bw, bh));
  std::vector<std::uint8_t> change1(Area(bw, bh)), change2(Area(bw, bh));
  DirectionChangeMap(bw, bh, fineBlock, change1.data());
  DirectionChangeMap(bw, bh, coarseBlock, change2.data());
  if (bh < 3) return 0;

  QualitySingularCandidates strong, weak;
  for (std::int32_t by = 1; by <= bh - 2; ++by)
    for (std::int32_t bx = 1; bx <= bw - 2; ++bx) {
      const size_t i = static_cast<size_t>(by) * bw + bx;
      const std::int32_t c1 = change1[i], c2 = change2[i];
      // Stored before any candidate limit is tested, so the map stays complete when a list is
      // full.
      blockMap[i] = static_cast<std::uint8_t>(c1 + c2);
      const bool changing = c1 >= kChangeThreshold && c2 >= kChangeThreshold;
      const PoincareIndices idx = BlockPoincareIndices(bw, bh, fineBlock, bx, by);
      QualitySingularCandidate c;
      c.sum = static_cast<std::uint8_t>(c1 + c2);
      c.x = bx;
      c.y = by;
      // Without a Poincare index, a block qualifies only if both maps change by at least 6. It is
      // then entered as a core opening downwards with flag 0.
      if (idx.ring8 == 0 && idx.ring12 == 0) {
        if (changing && weak.size() < kMaxSingularCandidates) {
          c.kind = kCoreOpeningDown;
          c.misfit = UpperCoreModelFit(bw, bh, fineBlock, bx, by);
          weak.push_back(c);
        }
        continue;
      }
      // The wider ring decides whenever its index is nonzero; the inner ring is used when it alone
      // found something.
      const std::int32_t index = (idx.ring8 == 0 || idx.ring12 != 0) ? idx.ring12 : idx.ring8;
      if (strong.size() >= kMaxSingularCandidates) continue;
      c.flag = changing ? 1 : 0;
      if (index == 1) {
        const std::int32_t f1 = UpperCoreModelFit(bw, bh, fineBlock, bx, by);
        const std::int32_t f2 = LowerCoreModelFit(bw, bh, fineBlock, bx, by);
        // Equal fits count as opening downwards, and the smaller value is kept in either case.
        c.kind = f1 > f2 ? kCoreOpeningUp : kCoreOpeningDown;
        c.misfit = f1 > f2 ? f2 : f1;
      } else {
        c.kind = kDelta;
        c.misfit = DeltaModelFit(bw, bh, fineBlock, bx, by);
      }
      strong.push_back(c);
    }

  QualitySingularCandidates clustered;
  // Weak candidates matter only when no block had a nonzero index; the two lists are never mixed.
  ClusterSingularCandidates(hw, hh, fineCode, strong.empty() ? weak : strong, &clustered);
  if (!clustered.empty()) SelectSingularPoints(clustered, points);
  return 0;
}

}  // namespace vexa::algorithm
