/*
 * Passes a detected core on at once; otherwise narrows a grid of 8 x 8 blocks down in stages that
 * share one ReferenceBlocks vector. MarkDirectionChanges sets Flag, SampleSkeletonBlocks reads it
 * and either adds a sample point or rejects the block, and ReferenceFromBlocks traces the ridge
 * from that point, scores the arch and weighs neighbouring candidates, so the three must run in
 * this order on fresh blocks. The stages work in padded pixels, and LocateReferencePoint takes the
 * padding off last.
 */
#include "algorithm/extract/reference_point.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "algorithm/common/tables.h"
#include "algorithm/extract/thinning.h"

namespace vexa::algorithm {
namespace {

constexpr std::int32_t kBlock = 8;
constexpr std::int32_t kMinTraceSteps = 20;
constexpr std::int32_t kMaxTraceRounds = 31;
constexpr std::int32_t kEdgeMargin = 5;
// TraceRidge only tests for non-zero. Its own marks are step counts of 31 at most, so 100 stays
// apart from them.
constexpr std::uint8_t kTraceStart = 100;
constexpr std::int32_t kMinCurvature = 100, kMaxCurvature = 3000;
constexpr std::int32_t kMinGoodArches = 5;
// Lies below every score and support value, as these are never negative, so the first block to
// qualify replaces it.
constexpr std::int32_t kNoValue = -10000;

size_t At(std::int32_t x, std::int32_t y, std::int32_t width) { return static_cast<size_t>(y) * width + x; }

// Dist(a, b) for a, b >= 0, by the hypot table, scaled down and up again for large values.
std::int32_t Dist(std::int32_t a, std::int32_t b) {
  const auto& hypot = Tables().HypotTable;
  if (a < kAtanTableSize && b < kAtanTableSize) return hypot[a][b];
  // k is larger than both a / kAtanTableSize and b / kAtanTableSize, so the scaled indices fall
  // inside the table. The price is precision: the result is a multiple of k.
  const std::int32_t k = std::max(a / kAtanTableSize + 1, b / kAtanTableSize + 1);
  return hypot[a / k][b / k] * k;
}

struct Point {
  std::int32_t X = 0, Y = 0;
};

// The visited map of the arch search. A block's traces write into it directly and
// log what they overwrite, so that a block that is not scored can be undone without
// copying the whole map for every block.
class VisitedMap {
 public:
  VisitedMap(std::int32_t width, std::int32_t height) : width_(width), map_(static_cast<size_t>(width) * height, 0) {}
  std::uint8_t At(std::int32_t x, std::int32_t y) const { return map_[static_cast<size_t>(y) * width_ + x]; }
  void Set(std::int32_t x, std::int32_t y, std::uint8_t v) {
    const size_t i = static_cast<size_t>(y) * width_ + x;
    log_.push_back({i, map_[i]});
    map_[i] = v;
  }
  void Keep() { log_.clear(); }
  void Undo() {
    // Newest first, so that a cell written twice gets back the value it had before the first
    // write.
    for (auto it = log_.rbegin(); it != log_.rend(); ++it) map_[it->first] = it->second;
    log_.clear();
  }

 private:
  std::int32_t width_;
  std::vector<std::uint8_t> map_;
  std::vector<std::pair<size_t, std::uint8_t>> log_;
};

// Follows the skeleton from p over unvisited ridge and bifurcation pixels, marking
// them in `visited`; stops at a ridge ending (taken as the last step), a dead end, or
// after 31 rounds.
Point TraceRidge(std::int32_t width, std::int32_t height, const std::uint8_t* frame, VisitedMap& visited, Point p,
                 std::int32_t& steps) {
  // Each round steps to the first match in column order, left column first and top to bottom, so
  // this order decides which branch is taken at a fork. With steps starting at 0 the marks run
  // from 1 to 31 and are never mistaken for unvisited.
  for (std::int32_t round = 0; round < kMaxTraceRounds; ++round) {
    bool moved = false;
    for (std::int32_t dx = -1; dx <= 1 && !moved; ++dx)
      for (std::int32_t dy = -1; dy <= 1 && !moved; ++dy) {
        if (dx == 0 && dy == 0) continue;
        const std::int32_t x = p.X + dx, y = p.Y + dy;
        if (x < 0 || x >= width || y < 0 || y >= height || visited.At(x, y) != 0) continue;
        const std::uint8_t label = frame[At(x, y, width)];
        if (label != kLabelRidge && label != kLabelBifurcation && label != kLabelEnding) continue;
        ++steps;
        p = {x, y};
        // The ending counts as a step but stays unmarked, so a later trace can still reach it.
        if (label == kLabelEnding) return p;
        visited.Set(x, y, static_cast<std::uint8_t>(steps & 0xFF));
        moved = true;
      }
    if (!moved) break;
  }
  return p;
}

bool TraceAccepted(Point p, Point end, std::int32_t steps, std::int32_t width, std::int32_t height) {
  if (steps < kMinTraceSteps) return false;
  // A trace that never turns back gains at least 1 per step in this city-block distance, so a
  // smaller value means that the ridge curled.
  if (std::abs(end.X - p.X) + std::abs(end.Y - p.Y) < steps) return false;
  return end.X >= kEdgeMargin && end.X <= width - kEdgeMargin && end.Y >= kEdgeMargin && end.Y <= height - kEdgeMargin;
}

// The curvature c of the arch P, E1, E2 when the block is scored; 0 when it is not.
std::int32_t ArchCurvature(std::int32_t width, std::int32_t height, const std::uint8_t* frame, VisitedMap& work,
                           ReferenceBlock& block) {
  const Point p{block.SampleX, block.SampleY};
  Point n[2];
  int found = 0;
  // Finds one starting pixel for each side of the arch. The column order puts n[0] to the left of
  // n[1], or above it in the same column.
  for (std::int32_t dx = -1; dx <= 1 && found < 2; ++dx)
    for (std::int32_t dy = -1; dy <= 1 && found < 2; ++dy) {
      if (dx == 0 && dy == 0) continue;
      const std::int32_t x = p.X + dx, y = p.Y + dy;
      if (x < 0 || x >= width || y < 0 || y >= height) continue;
      const std::uint8_t label = frame[At(x, y, width)];
      if (label == kLabelRidge || label == kLabelBifurcation) n[found++] = {x, y};
    }
  if (found < 2) return 0;
  // All three pixels are marked before the first trace, so neither trace can run back through p or
  // into the other's start.
  work.Set(p.X, p.Y, kTraceStart);
  work.Set(n[0].X, n[0].Y, kTraceStart);
  work.Set(n[1].X, n[1].Y, kTraceStart);
  Point e[2];
  for (int i = 0; i < 2; ++i) {
    std::int32_t steps = 0;
    e[i] = TraceRidge(width, height, frame, work, n[i], steps);
    if (!TraceAccepted(p, e[i], steps, width, height)) return 0;
  }
  if (e[0].Y < p.Y && e[1].Y < p.Y) return 0;  // an arch opening upwards
  // The flag stays on the block even when a test below returns 0; such a block keeps Score 0 and
  // is dropped later by ReferenceFromBlocks.
  if ((p.X - e[0].X) * (p.X - e[1].X) > 0) block.Flag = kBlockExcluded;
  // The sum is (e[1].X - e[0].X) times the height by which p lies above the chord at its own
  // column. With p (50, 50) and ends (25, 62) and (75, 62) it is 50 * 12 = 600 and the arch
  // passes; with e[0] on the left, a p on or below the chord fails.
  if ((e[1].Y - e[0].Y) * (p.X - e[0].X) + (e[1].X - e[0].X) * (e[0].Y - p.Y) < 1) return 0;
  const std::int32_t l = Dist(std::abs(e[0].X - e[1].X), std::abs(e[0].Y - e[1].Y));
  if (l == 0) return 0;  // both ends in one place: no chord to measure the bend against
  const Point m{(e[0].X + e[1].X) / 2, (e[0].Y + e[1].Y) / 2};
  const std::int32_t h = Dist(std::abs(m.X - p.X), std::abs(m.Y - p.Y));
  // Height of the bend over the squared chord, scaled to an integer. The arch above has h = 12 and
  // l = 50, giving 480000 / 2500 = 192, inside the accepted 100..3000.
  return std::abs(h * 40000 / (l * l));
}

// Weighs the mean score m by the number n of candidates in the window, 3 or more here. The factor
// leaps at 7: a mean of 100 gives 1700 with six blocks and 34000 with seven, so dense groups
// nearly always win.
std::int32_t SupportValue(std::int32_t n, std::int32_t m) {
  if (n == 3) return 10 * m;
  if (n <= 5) return 14 * m;
  if (n == 6) return 17 * m;
  return 340 * m;
}

}  // namespace

void MarkDirectionChanges(std::int32_t width, std::int32_t height, const std::uint8_t* foregroundMask,
                          const std::uint8_t* blockMap, ReferenceBlocks& blocks) {
  const ExtractionTables& t = Tables();
  const std::int32_t bw = width / kBlock, bh = height / kBlock, hw = width / 2;
  std::vector<std::int32_t> vc(blocks.size()), vs(blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    // The map holds sector codes here, and the code itself indexes the tables; codes of
    // 60 and more stand for their angle less 180 degrees.
    std::int32_t v = blockMap[i] & 0x7F;
    // Equals v + 120, so 60 becomes 180 and 119 becomes 239, next to code 0 on the circle.
    if (v >= 60) v = v - 120 + 240;
    vc[i] = t.CosTable240[v];
    vs[i] = t.SinTable240[v];
  }
  // Border blocks lack a full ring of eight neighbours; they are skipped and keep the flag they
  // came with.
  for (std::int32_t by = 1; by <= bh - 2; ++by)
    for (std::int32_t bx = 1; bx <= bw - 2; ++bx) {
      const size_t i = At(bx, by, bw);
      std::int32_t s = 0;
      for (std::int32_t y = by - 1; y <= by + 1; ++y)
        for (std::int32_t x = bx - 1; x <= bx + 1; ++x) {
          if (x == bx && y == by) continue;
          const size_t j = At(x, y, bw);
          s += std::abs(vc[j] - vc[i]) + std::abs(vs[j] - vs[i]);
        }
      ReferenceBlock& b = blocks[i];
      // The mask has half resolution, so (4 * bx, 4 * by) is the block's top-left pixel. A sum of
      // 0 means that all eight neighbours share the block's direction; sums of 1 to 7 average
      // below 1 and are rejected as too weak.
      if (s == 0 || foregroundMask[At(4 * bx, 4 * by, hw)] != 0)
        b.Flag = kBlockNotCandidate;
      else
        b.Flag = s / 8 >= 1 ? kBlockCandidate : kBlockRejected;
    }
}

void SampleSkeletonBlocks(std::int32_t width, std::int32_t height, const std::uint8_t* frame, ReferenceBlocks& blocks) {
  const std::int32_t bw = width / kBlock, bh = height / kBlock;
  for (std::int32_t by = 0; by < bh; ++by)
    for (std::int32_t bx = 0; bx < bw; ++bx) {
      ReferenceBlock& b = blocks[At(bx, by, bw)];
      if (b.Flag != kBlockCandidate) continue;
      const std::int32_t x1 = std::min(width, kBlock * bx + kBlock), y1 = std::min(height, kBlock * by + kBlock);
      std::int32_t count = 0;
      for (std::int32_t y = kBlock * by; y < y1; ++y)
        for (std::int32_t x = kBlock * bx; x < x1; ++x) count += frame[At(x, y, width)] == kLabelRidge;
      if (count < 4 || kBlock * by + 4 >= height || kBlock * bx + 4 >= width) {
        b.Flag = kBlockRejected;
        continue;
      }
      // Rank of the middle ridge pixel, 3 of 6 or 4 of 7. Counted column by column, it lands about
      // midway along a ridge that crosses the block sideways.
      const std::int32_t target = count % 2 == 0 ? count / 2 : (count + 1) / 2;
      std::int32_t seen = 0;
      for (std::int32_t x = kBlock * bx; x < x1 && seen < target; ++x)
        for (std::int32_t y = kBlock * by; y < y1 && seen < target; ++y)
          if (frame[At(x, y, width)] == kLabelRidge && ++seen == target) b.SampleX = x, b.SampleY = y;
    }
}

std::int32_t ReferenceFromBlocks(std::int32_t width, std::int32_t height, const std::uint8_t* frame,
                                 const std::uint8_t* foregroundMask, std::int32_t* refY, std::int32_t* refX,
                                 ReferenceBlocks& blocks) {
  const std::int32_t bw = width / kBlock, bh = height / kBlock, hw = width / 2, hh = height / 2;
  std::int64_t n = 0, sumX = 0, sumY = 0;
  for (std::int32_t y = 0; y < hh; ++y)
    for (std::int32_t x = 0; x < hw; ++x)
      if (foregroundMask[At(x, y, hw)] == 0) ++n, sumX += x, sumY += y;
  if (n == 0) return -1;
  *refY = static_cast<std::int32_t>(2 * sumY / n);
  *refX = static_cast<std::int32_t>(2 * sumX / n);

  std::int32_t farthest = 0;
  for (std::int32_t by = 0; by < bh; ++by)
    for (std::int32_t bx = 0; bx < bw; ++bx) {
      // Background blocks keep Distance 0 and do not stretch the farthest value.
      // MarkDirectionChanges applies the same mask test, so its candidates do get a distance.
      if (kBlock * bx >= width || kBlock * by >= height || foregroundMask[At(4 * bx, 4 * by, hw)] != 0) continue;
      ReferenceBlock& b = blocks[At(bx, by, bw)];
      b.Distance = Dist(std::abs(kBlock * bx - *refX), std::abs(kBlock * by - *refY));
      farthest = std::max(farthest, b.Distance);
    }

  VisitedMap visited(width, height);
  std::int32_t goodArches = 0;
  for (ReferenceBlock& b : blocks) {
    // Only blocks within half the farthest distance are traced. The order of the loop matters,
    // since ridges kept for one block are closed to those after it.
    if (b.Flag != kBlockCandidate || 2 * b.Distance > farthest) continue;
    // Scores are relative to the farthest block; with every block at the centroid
    // there is nothing to weigh them by.
    if (farthest == 0) continue;
    const std::int32_t c = ArchCurvature(width, height, frame, visited, b);
    if (c < kMinCurvature || c > kMaxCurvature) {
      visited.Undo();  // the traces of an unscored block leave no mark
      continue;
    }
    // Falls linearly with distance: farthest 100, Distance 20 and c 192 give 80 * 192 * 10 / 100 =
    // 1536.
    b.Score = (farthest - b.Distance) * c * 10 / farthest;
    if (b.Flag == kBlockCandidate) ++goodArches;
    visited.Keep();  // the traced ridges count as visited for later blocks
  }
  for (ReferenceBlock& b : blocks) {
    // With fewer than five good arches the one-sided ones are let back in, rather than leaving too
    // few to choose from.
    if (goodArches < kMinGoodArches && b.Flag == kBlockExcluded) b.Flag = kBlockCandidate;
    // A scored block has at least half the farthest distance left and c of 100 or more, hence a
    // score of 500 or more. Score 0 therefore means that the block was never scored.
    if (b.Score == 0) b.Flag = kBlockNotCandidate;
  }

  std::int32_t best = kNoValue, bestFallback = kNoValue;
  const ReferenceBlock* fallback = nullptr;
  for (std::int32_t by = 0; by < bh; ++by)
    for (std::int32_t bx = 0; bx < bw; ++bx) {
      const ReferenceBlock& b = blocks[At(bx, by, bw)];
      if (b.Flag != kBlockCandidate) continue;
      std::int32_t around = 0, s = 0;
      // The 9 x 9 window is clipped to the grid and includes the block itself, so around is at
      // least 1. The block's own score counts five times: 1536 with neighbours of 1000 and 800
      // sums to 9480, a mean of 3160 over three blocks and a value of 31600.
      for (std::int32_t y = std::max(0, by - 4); y <= std::min(bh - 1, by + 4); ++y)
        for (std::int32_t x = std::max(0, bx - 4); x <= std::min(bw - 1, bx + 4); ++x) {
          const ReferenceBlock& o = blocks[At(x, y, bw)];
          if (o.Flag != kBlockCandidate) continue;
          ++around;
          s += (x == bx && y == by) ? 5 * o.Score : o.Score;
        }
      // Blocks with too little support are only remembered here; they matter when no block reaches
      // three candidates.
      if ((around == 1 || around == 2) && s > bestFallback) {
        bestFallback = around == 1 ? s : 3 * s / 2;
        fallback = &b;
      } else if (around >= 3 && s != 0) {
        const std::int32_t value = SupportValue(around, s / around);
        if (value > best) best = value, *refX = b.SampleX, *refY = b.SampleY;
      }
    }
  // If there is no fallback either, the outputs still hold the centroid written at the start.
  if (best == kNoValue && fallback != nullptr) *refX = fallback->SampleX, *refY = fallback->SampleY;
  return 0;
}

std::int32_t LocateReferencePoint(const ExtractionGeometry& g, const std::uint8_t* frame,
                                  const std::uint8_t* foregroundMask, const std::uint8_t* blockMap,
                                  const SingularPoints& points, std::int32_t* refY, std::int32_t* refX) {
  if (points.HasCore()) {
    *refX = points.CoreX - g.PadX;
    *refY = points.CoreY - g.PadY;
    return 0;
  }
  // The stages index this vector with PaddedWidth / 8 blocks per row, so BlockColumns must agree
  // with that.
  ReferenceBlocks blocks(static_cast<size_t>(g.BlockColumns) * g.BlockRows);
  MarkDirectionChanges(g.PaddedWidth, g.PaddedHeight, foregroundMask, blockMap, blocks);
  SampleSkeletonBlocks(g.PaddedWidth, g.PaddedHeight, frame, blocks);
  const std::int32_t result =
      ReferenceFromBlocks(g.PaddedWidth, g.PaddedHeight, frame, foregroundMask, refY, refX, blocks);
  *refX -= g.PadX;
  *refY -= g.PadY;
  return result;
}

}  // namespace vexa::algorithm
